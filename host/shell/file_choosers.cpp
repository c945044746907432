/*
 * Asks for a file path and passes it to a callback, with nullopt standing for no choice. The
 * native chooser builds a GTK dialog and hands it to `run`, which returns at once; the "response"
 * handler later calls the callback and drops the dialog. The scripted chooser, in automation
 * builds, reads the path from a file instead but keeps the same order: the callback runs from the
 * main loop, after the choosing method has returned.
 */
#include "shell/file_choosers.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace quarrow {
namespace {

// Any response but accept, such as cancel or closing the dialog, leaves `path` empty, so the
// callback is always told something.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Null when the choice has no local path, which then counts as no choice. The string is the
    // caller's to free.
    if (gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = filename;
      g_free(filename);
    }
  }
  (*static_cast<ChosenPath*>(data))(std::move(path));
  // Drops the reference the chooser's constructor function returned. It comes last because the
  // dialog's signal connection owns the callback used above.
  g_object_unref(dialog);
}

// Shows `dialog` and hands its answer to `done`; the dialog frees itself after answering.
void run(GtkFileChooserNative* dialog, ChosenPath done) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The closure owns the callback and deletes it when the connection goes, so it needs no other
  // cleanup, even if no response arrives.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new ChosenPath(std::move(done)),
                        [](gpointer data, GClosure*) { delete static_cast<ChosenPath*>(data); }, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

class NativeFileChooser final : public FileChooser {
 public:
  explicit NativeFileChooser(GtkWindow* parent) : parent_(parent) {}

  void choose_save_path(std::string_view suggested_name, ChosenPath done) override {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Save", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    // Code that writes to the chosen path may rely on this question having been asked: the
    // download handler turns overwriting on.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), std::string(suggested_name).c_str());
    run(dialog, std::move(done));
  }

  void choose_image(ChosenPath done) override {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Choose image", parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    GtkFileFilter* images = gtk_file_filter_new();
    gtk_file_filter_set_name(images, "Images");
    gtk_file_filter_add_mime_type(images, "image/*");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), images);  // takes the floating reference
    run(dialog, std::move(done));
  }

 private:
  GtkWindow* parent_;
};

}  // namespace

std::unique_ptr<FileChooser> native_file_chooser(GtkWindow* parent) {
  return std::make_unique<NativeFileChooser>(parent);
}

#ifdef QUARROW_AUTOMATION
namespace {

class ScriptedFileChooser final : public FileChooser {
 public:
  explicit ScriptedFileChooser(std::string answer_file) : answer_file_(std::move(answer_file)) {}

  void choose_save_path(std::string_view suggested_name, ChosenPath done) override {
    answer("save " + std::string(suggested_name), std::move(done));
  }

  void choose_image(ChosenPath done) override { answer("image", std::move(done)); }

 private:
  // Answers from the main loop, as a dialog would.
  void answer(const std::string& question, ChosenPath done) {
    std::ofstream(answer_file_ + ".asked", std::ios::app) << question << '\n';
    std::ifstream in(answer_file_);
    // The whole file is the path, less trailing line ends: "/tmp/a.csv" followed by a newline
    // gives "/tmp/a.csv", and a lone newline gives an empty path, hence a cancel.
    std::string path{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    // The answer is fixed now, so a later change to the file affects only the next question.
    auto* pending = new std::pair<ChosenPath, std::optional<std::string>>(
        std::move(done), path.empty() ? std::nullopt : std::optional<std::string>(path));
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* answer = static_cast<std::pair<ChosenPath, std::optional<std::string>>*>(data);
          answer->first(std::move(answer->second));
          delete answer;
          // Runs once; the pair has just been deleted, so a second call would use freed memory.
          return G_SOURCE_REMOVE;
        },
        pending);
  }

  std::string answer_file_;
};

}  // namespace

std::unique_ptr<FileChooser> scripted_file_chooser_from_environment() {
  const char* answer_file = g_getenv("QUARROW_TEST_FILE_CHOOSER");
  if (answer_file == nullptr || *answer_file == '\0') return nullptr;
  return std::make_unique<ScriptedFileChooser>(answer_file);
}
#endif

}  // namespace quarrow
