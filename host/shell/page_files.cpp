/*
 * Routes the page's downloads and file fields through DesktopRequests, which receives the page's
 * address and answers with a path or nullopt. A download is first matched to this web view, then
 * asks for its destination; a file field asks for an image. Both handlers return before the answer
 * need arrive, so each holds a reference to its WebKit object until the callback has used it.
 */
#include "shell/page_files.h"

#include <optional>
#include <string>

namespace quarrow {
namespace {

struct PageFiles {
  WebKitWebView* web_view;
  DesktopRequests* requests;
};

std::string page_uri(WebKitWebView* web_view) {
  const gchar* uri = webkit_web_view_get_uri(web_view);
  return uri == nullptr ? std::string() : std::string(uri);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
  auto* files = static_cast<PageFiles*>(data);
  const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // Released at the end of the callback, on both the chosen and the refused path; the callback
  // must run for the reference to be returned.
  g_object_ref(download);
  files->requests->save_download(uri == nullptr ? "" : uri, page_uri(files->web_view),
                                 suggested_name == nullptr ? "" : suggested_name,
                                 [download](std::optional<std::string> path) {
                                   if (path) {
                                     // The dialog has asked before replacing a file.
                                     webkit_download_set_allow_overwrite(download, TRUE);
                                     webkit_download_set_destination(download, path->c_str());
                                   } else {
                                     webkit_download_cancel(download);
                                   }
                                   g_object_unref(download);
                                 });
  // TRUE says the destination is being decided here, so WebKit does not choose one itself.
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* files = static_cast<PageFiles*>(data);
  // The signal belongs to the context, which other web views may share; a download from one of
  // them, or from none, is cancelled.
  if (webkit_download_get_web_view(download) != files->web_view) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), files);
}

gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* files = static_cast<PageFiles*>(data);
  g_object_ref(request);
  files->requests->open_image(page_uri(files->web_view), [request](std::optional<std::string> path) {
    if (path) {
      // WebKit expects a null-terminated array, here with a single entry.
      const gchar* chosen[] = {path->c_str(), nullptr};
      webkit_file_chooser_request_select_files(request, chosen);
    } else {
      // Without a path the request must still be ended, or the page's file field would be left
      // waiting.
      webkit_file_chooser_request_cancel(request);
    }
    g_object_unref(request);
  });
  // TRUE keeps WebKit from opening its own file dialog as well.
  return TRUE;
}

}  // namespace

void connect_page_files(WebKitWebContext* context, WebKitWebView* web_view, DesktopRequests& requests) {
  auto* files = new PageFiles{web_view, &requests};
  auto free_files = [](gpointer data, GClosure*) { delete static_cast<PageFiles*>(data); };
  // Both connections use `files`, but only this one frees it; a second destroy function below
  // would delete it twice.
  g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started), files, free_files,
                        GConnectFlags{});
  g_signal_connect(web_view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), files);
}

}  // namespace quarrow
