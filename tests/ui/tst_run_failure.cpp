// The window against bad files and failing runs: files that are not regular
// are refused without waiting, and a run whose test fails changes no page,
// ends as any run ends and says why until the next action.

#include "tests/support/socket_file.h"
#include "tests/support/test_support.h"
#include "tests/support/window_probe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
