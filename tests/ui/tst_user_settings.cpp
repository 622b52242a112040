// The program keeps no state: a load through Qt's real file dialog leaves the
// user's configuration folder as it was. The folder is a temporary one, set
// through XDG_CONFIG_HOME before Qt reads any setting; the dialog is driven by
// a timer (its file chosen, then accepted), so nothing waits on a person.

#include "tests/support/window_probe.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// Every file below `root` with its bytes.
std::map<QString, QByteArray> snapshot(const QString& root) {
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    return files;
}

} // namespace

class TestUserSettings : public QObject {
    Q_OBJECT

public:
    explicit TestUserSettings(QString configHome) : configHome_(std::move(configHome)) {}

private slots:
    void loadLeavesTheConfigurationFolder() {
        // A setting of another program's, which must stay as it is.
        QFile other(configHome_ + QStringLiteral("/QtProject.conf"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[FileDialog]\nhistory=file:///elsewhere\n");
        other.close();
        const auto before = snapshot(configHome_);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeFixture(dir, QStringLiteral("words.txt"), "alpha\nbeta\n");

        Recorder rec;
        wind_demo::Seams seams = rec.seams();
        int dialogs = 0;
        seams.chooseFile = [&](QWidget* parent) {
            ++dialogs;
            return hashdemo::chooseWordFile(parent);
        };
        WindowProbe w(seams);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Answers the dialog once it is up; gives up after ten seconds.
        QElapsedTimer waited;
        waited.start();
        QTimer driver;
        bool answered = false;
        connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog && dialog->isVisible() && !answered) {
                // Typed into the file name box, as a user would.
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    name->setText(path);
                }
                QMetaObject::invokeMethod(dialog, "accept"); // a protected slot
                answered = true;
            } else if (modal && waited.elapsed() > 10000) {
                modal->close();
            }
        });
        driver.start(20);
        w.fileButton()->click();
        driver.stop();

        QVERIFY(answered);
        QCOMPARE(dialogs, 1);
        QCOMPARE(w.pBuf.size(), std::size_t{2});
        QCOMPARE(snapshot(configHome_), before);
    }

private:
    QString configHome_;
};

int main(int argc, char** argv) {
    // Before the application exists, so that Qt takes this folder for the
    // user's configuration from the start.
    QTemporaryDir configHome;
    if (!configHome.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication app(argc, argv);
    TestUserSettings test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_user_settings.moc"
