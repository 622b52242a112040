// The real dialogs, beep and quit behind the window's seams.

#include "ui/wind_demo.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// A window-modal open dialog (a sheet on macOS), starting in the folder that
// holds the program, with no file-type filter. Qt's own dialog shows the
// prompt beside the file name; a native dialog may leave it out.
QString chooseWordFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Choose File"),
                       QCoreApplication::applicationDirPath());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Load"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancel"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Choose a word file for hashing:"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

void showModalMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Demonstrating Hash"), text,
                    QMessageBox::Ok, parent && parent->isVisible() ? parent : nullptr);
    box.exec();
}

} // namespace

wind_demo::Seams wind_demo::defaultSeams() {
    Seams seams;
    seams.makeGenerator = [] { return std::make_unique<mxc_hashGene>(); };
    seams.showMessage = showModalMessage;
    seams.chooseFile = chooseWordFile;
    seams.beep = [] { QApplication::beep(); };
    seams.requestQuit = [](int exitCode) { QCoreApplication::exit(exitCode); };
    return seams;
}
