#pragma once
// The real dialogs behind the window's seams.

class QFileDialog;
class QString;
class QWidget;

namespace hashdemo {

// Points Qt's user-scope settings files where nothing can be written, for
// the rest of the process.
void keepUserSettingsUntouched();

// Sets up the open dialog for a word file, the user's settings untouched
// (keepUserSettingsUntouched) once it is destroyed: "Load" and "Cancel", the title
// "Choose File", the prompt beside the file name (Qt's own dialog shows it;
// a native one may not), the folder that holds the program as the start, no
// file-type filter, and modal to its window only (a sheet on macOS).
void prepareWordFileDialog(QFileDialog& dialog);

// Shows the dialog; the chosen file, or an empty path when cancelled.
QString chooseWordFile(QWidget* parent);

// A modal message box; returns when the user has dismissed it.
void showModalMessage(QWidget* parent, const QString& text);

} // namespace hashdemo
