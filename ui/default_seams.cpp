// The real dialogs, beep and quit behind the window's seams.

#include "ui/dialogs.h"
#include "ui/wind_demo.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

namespace hashdemo {

void keepUserSettingsUntouched() {
    // Qt's own dialog saves its history, last folder and view state in the
    // user's settings ("QtProject") when it is destroyed. The program keeps
    // no state: the user-scope settings files move to a folder that cannot
    // exist, so the write fails quietly and nothing reaches the disk.
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

void prepareWordFileDialog(QFileDialog& dialog) {
    keepUserSettingsUntouched();
    dialog.setWindowTitle(QStringLiteral("Choose File"));
    dialog.setDirectory(QCoreApplication::applicationDirPath());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Load"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancel"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Choose a word file for hashing:"));
    dialog.setWindowModality(Qt::WindowModal);
}

QString chooseWordFile(QWidget* parent) {
    QFileDialog dialog(parent);
    prepareWordFileDialog(dialog);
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

} // namespace hashdemo

wind_demo::Seams wind_demo::defaultSeams() {
    return withDefaults({});
}

wind_demo::Seams wind_demo::withDefaults(Seams given) {
    const auto fill = [](auto& seam, auto fallback) {
        if (!seam) {
            seam = std::move(fallback);
        }
    };
    fill(given.makeGenerator, [] { return std::make_unique<mxc_hashGene>(); });
    fill(given.showMessage, hashdemo::showModalMessage);
    fill(given.chooseFile, hashdemo::chooseWordFile);
    fill(given.beep, [] { QApplication::beep(); });
    fill(given.requestQuit, [](int exitCode) { QCoreApplication::exit(exitCode); });
    fill(given.testStarting, [](const char* /*test*/) {});
    return given;
}
