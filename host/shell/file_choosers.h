#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "bridge/desktop_requests.h"

namespace quarrow {

// The desktop's own file dialogs, modal over `parent` (through the desktop portal where there is one).
std::unique_ptr<FileChooser> native_file_chooser(GtkWindow* parent);

#ifdef QUARROW_AUTOMATION
// Test builds only: when QUARROW_TEST_FILE_CHOOSER names a file, a chooser that answers every question
// with the path written in that file at the time (a cancel when it is empty or missing) and appends the
// question ("save <suggested name>" or "image") as a line to the file named by adding ".asked".
// Nothing when the variable is not set. (Under WebDriver the web view hands a file field's dialog to
// the driver instead, so only the save dialog reaches this chooser there.)
std::unique_ptr<FileChooser> scripted_file_chooser_from_environment();
#endif

}  // namespace quarrow
