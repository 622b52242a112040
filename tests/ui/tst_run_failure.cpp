// The window against bad files and failing runs: files that are not regular
// are refused without waiting and say why until the next action, and a run
// whose test fails changes no page, ends as any run ends and says why until
// the next action.

#include "tests/support/socket_file.h"
#include "tests/support/test_support.h"
#include "tests/support/window_probe.h"
#include "ui/elided_label.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace hashdemo;

namespace {

// Under Additive: 5, 7, 5, 9, 5, 7, 11.
const QByteArray& kFirstFile = test::kAdditiveCollisions;
// "alpha" hashes to 5 + 518 = 523, "beta" to 4 + 412 = 416.
const QByteArray kSecondFile("alpha\nbeta\n");

QStringList pages(const WindowProbe& w) {
    QStringList texts;
    for (const char* name : {"fld_stat", "fld_coll", "fld_time"}) {
        texts << w.fieldTexts(name);
    }
    return texts;
}

} // namespace

class TestRunFailure : public QObject {
    Q_OBJECT

private:
    Recorder rec;
    std::unique_ptr<WindowProbe> w;
    std::unique_ptr<QTemporaryDir> dir;
    QString failIn; // the test that throws; empty for none
    bool badAlloc = true;

    QString fixture(const QString& name, const QByteArray& bytes) {
        return writeFixture(*dir, name, bytes);
    }
    void load(const QString& path) { loadThroughChooser(*w, rec, path); }

private slots:
    void init() {
        rec = Recorder();
        failIn.clear();
        badAlloc = true;
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        wind_demo::Seams seams = rec.seams();
        seams.testStarting = [this](const char* test) {
            if (failIn == QLatin1String(test)) {
                if (badAlloc) {
                    throw std::bad_alloc();
                }
                throw std::runtime_error("the disk is on fire");
            }
        };
        w = std::make_unique<WindowProbe>(seams);
    }
    void cleanup() {
        w.reset();
        dir.reset();
    }

    // Each of these would block open() or read() for good, or fill memory:
    // they are refused as an unreadable file is, and the last list is gone.
    void notRegularFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe without a writer") << "fifo";
        QTest::newRow("/dev/zero") << "zero";
        QTest::newRow("link to /dev/zero") << "link";
        QTest::newRow("socket") << "socket";
    }
    void notRegularFiles() {
        QFETCH(QString, kind);
        load(fixture(QStringLiteral("before.txt"), "one\ntwo\n"));
        QCOMPARE(w->pBuf.size(), std::size_t{2});
        QVERIFY(w->runButton()->isEnabled());

        QString path = dir->filePath(QStringLiteral("special"));
        const QByteArray name = QFile::encodeName(path);
        if (kind == "fifo") {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        } else if (kind == "zero") {
            path = QStringLiteral("/dev/zero");
        } else if (kind == "link") {
            QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
        } else {
            QVERIFY(test::makeSocketFile(name));
        }
        load(path);
        QVERIFY(w->pBuf.empty());
        QCOMPARE(w->fileInfo()->text(), fileReport(QFileInfo(path).fileName(), QString()));
        QVERIFY(!w->runButton()->isEnabled());
        QVERIFY(w->fileButton()->isEnabled());
    }

    // A refused or unreadable file and an empty file both report a blank
    // count; the status label tells them apart, with the loader's reason.
    // The mistakes: no reason, a reason for the empty file (no words taken
    // for a failure), or one kind of file named as another.
    void refusedFileSaysWhy_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: none shown
        QTest::newRow("named pipe") << "fifo"
                                    << "a pipe, not a regular file";
        QTest::newRow("a directory")
            << "directory" << QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::newRow("/dev/zero, a character device") << "zero"
                                                       << "a character device, not a word file";
        QTest::newRow("socket") << "socket"
                                << "a socket, not a word file";
        QTest::newRow("missing file") << "missing" << QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("no permission") << "locked" << QString::fromLocal8Bit(std::strerror(EACCES));
        QTest::newRow("empty file: no reason") << "empty" << QString();
        QTest::newRow("only line feeds: no reason") << "feeds" << QString();
    }
    void refusedFileSaysWhy() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path = dir->filePath(QStringLiteral("special"));
        const QByteArray name = QFile::encodeName(path);
        if (kind == "fifo") {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        } else if (kind == "directory") {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("special")));
        } else if (kind == "zero") {
            path = QStringLiteral("/dev/zero");
        } else if (kind == "socket") {
            QVERIFY(test::makeSocketFile(name));
        } else if (kind == "locked") {
            if (::geteuid() == 0) {
                QSKIP("root reads every file: no permission cannot be made here");
            }
            path = fixture(QStringLiteral("special"), "secret\n");
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else if (kind == "empty") {
            path = fixture(QStringLiteral("special"), QByteArray());
        } else if (kind == "feeds") {
            path = fixture(QStringLiteral("special"), "\n\n");
        }
        load(path);
        QVERIFY(w->pBuf.empty());
        QVERIFY(!w->runButton()->isEnabled());
        const QString expected =
            reason.isEmpty() ? QString()
                             : QStringLiteral("The file could not be read: %1.").arg(reason);
        QCOMPARE(w->status()->text(), expected);
        // The file report is the one of any file: the name and the count.
        QVERIFY(w->fileInfo()->text().startsWith(
            QStringLiteral("File name:  %1\n").arg(QFileInfo(path).fileName())));
        // The whole reason stays readable where the status line cuts it: the
        // status line's tooltip when it is cut, and the file report's
        // tooltip always.
        auto* status = qobject_cast<ElidedLabel*>(w->status());
        auto* report = qobject_cast<ElidedLabel*>(w->fileInfo());
        QVERIFY(status && report);
        for (QLabel* label : {static_cast<QLabel*>(status), static_cast<QLabel*>(report)}) {
            QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(label, &help);
        }
        QCOMPARE(status->toolTip(), status->isElided() ? expected : QString());
        QVERIFY2(report->toolTip().endsWith(expected), qPrintable(report->toolTip()));
        if (expected.isEmpty()) {
            QVERIFY(!report->isElided() && report->toolTip().isEmpty());
        }
    }

    // The reason stays until the next action, whichever it is; a load that
    // succeeds leaves no reason of the file before.
    void refusedFileReasonClearedByTheNextAction_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("choosing a file, cancelled") << "cancel";
        QTest::newRow("choosing a readable file") << "load";
        QTest::newRow("choosing another refused file") << "refused";
        QTest::newRow("another function") << "function";
        QTest::newRow("a test run") << "run";
    }
    void refusedFileReasonClearedByTheNextAction() {
        QFETCH(QString, action);
        const QString fifo = dir->filePath(QStringLiteral("words.fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString refused =
            QStringLiteral("The file could not be read: a pipe, not a regular file.");
        load(fifo);
        QCOMPARE(w->status()->text(), refused);
        // Browsing the pages is no new action: the reason stays.
        w->list()->setCurrentRow(1);
        QCOMPARE(w->status()->text(), refused);

        QString after;
        if (action == "cancel") {
            rec.nextFile.clear();
            w->fileButton()->click();
        } else if (action == "load") {
            load(fixture(QStringLiteral("second.txt"), kSecondFile));
        } else if (action == "refused") {
            load(QStringLiteral("/dev/zero"));
            after =
                QStringLiteral("The file could not be read: a character device, not a word file.");
        } else if (action == "function") {
            w->popup()->setCurrentIndex(w->popup()->findText(QStringLiteral("Murmur")));
        } else {
            // "Run Test" is disabled with no words; the run itself clears it.
            w->runButton()->setEnabled(true);
            w->runButton()->click();
        }
        QCOMPARE(w->status()->text(), after);
    }

    // A test that fails in the second run: every page still shows the first
    // run, the run ends as usual without a beep, and the status label says
    // why. A window that writes each page as its test ends shows the second
    // file's statistics beside the first file's collisions.
    void failedRunKeepsEveryPage_data() {
        QTest::addColumn<QString>("test");
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<QString>("status");
        const QString memory = QStringLiteral("The test run failed: not enough memory.");
        QTest::newRow("statistics, memory") << "statistics" << true << memory;
        QTest::newRow("collisions, memory") << "collisions" << true << memory;
        QTest::newRow("timing, memory") << "timing" << true << memory;
        QTest::newRow("collisions, another reason")
            << "collisions" << false << "The test run failed: the disk is on fire.";
    }
    void failedRunKeepsEveryPage() {
        QFETCH(QString, test);
        QFETCH(bool, outOfMemory);
        QFETCH(QString, status);

        load(fixture(QStringLiteral("first.txt"), kFirstFile));
        w->runButton()->click();
        QCOMPARE(rec.beeps, 1);
        const QStringList firstRun = pages(*w);
        QCOMPARE(w->fieldTexts("fld_stat").mid(0, 2), (QStringList{"5", "11"}));

        load(fixture(QStringLiteral("second.txt"), kSecondFile));
        failIn = test;
        badAlloc = outOfMemory;
        w->runButton()->click();

        QCOMPARE(pages(*w), firstRun);
        QCOMPARE(rec.beeps, 1);
        QCOMPARE(w->status()->text(), status);
        QVERIFY(w->bar()->isHidden());
        QVERIFY(w->popup()->isEnabled());
        QVERIFY(w->fileButton()->isEnabled());
        QVERIFY(w->runButton()->isEnabled());
        // The status timer runs out; the reason stays.
        QTRY_VERIFY(!w->timer()->isActive());
        QVERIFY(w->runButton()->isEnabled());
        QCOMPARE(w->status()->text(), status);

        // Once the test no longer fails, the second file's results appear.
        failIn.clear();
        w->runButton()->click();
        QCOMPARE(rec.beeps, 2);
        QCOMPARE(w->status()->text(), QString());
        QCOMPARE(w->fieldTexts("fld_stat").mid(0, 2), (QStringList{"416", "523"}));
        QCOMPARE(w->fieldTexts("fld_coll").mid(0, 2), (QStringList{"2", "0"}));
    }

    // The reason is shown until the user does something else.
    void failureShownUntilTheNextAction_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("choosing a file, cancelled") << "cancel";
        QTest::newRow("choosing a file") << "load";
        QTest::newRow("another function") << "function";
    }
    void failureShownUntilTheNextAction() {
        QFETCH(QString, action);
        load(fixture(QStringLiteral("first.txt"), kFirstFile));
        failIn = QStringLiteral("timing");
        w->runButton()->click();
        QCOMPARE(w->status()->text(), QStringLiteral("The test run failed: not enough memory."));
        // Browsing the result pages is no new action: the reason stays.
        w->list()->setCurrentRow(2);
        QCOMPARE(w->status()->text(), QStringLiteral("The test run failed: not enough memory."));

        if (action == "cancel") {
            rec.nextFile.clear();
            w->fileButton()->click();
        } else if (action == "load") {
            load(fixture(QStringLiteral("second.txt"), kSecondFile));
        } else {
            w->popup()->setCurrentIndex(w->popup()->findText(QStringLiteral("Murmur")));
        }
        QCOMPARE(w->status()->text(), QString());
    }
};

QTEST_MAIN(TestRunFailure)
#include "tst_run_failure.moc"
