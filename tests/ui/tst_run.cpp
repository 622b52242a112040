// Loading a word file and the test run, through the window's handlers.

#include "hash/hash_functions.h"
#include "run/timing_test.h"
#include "tests/support/test_support.h"
#include "tests/support/window_probe.h"
#include "ui/dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace hashdemo;

namespace {

// Copies each view into a byte array that owns its bytes, so QCOMPARE can compare the whole list
// with the expected one and the result no longer depends on the word list's storage.
QList<QByteArray> words(const WordList& list) {
    QList<QByteArray> out;
    for (std::string_view w : list) {
        // The length is passed explicitly because a word may hold a NUL byte: "a\0b" must stay
        // three bytes, not stop after the first.
        out << QByteArray(w.data(), static_cast<qsizetype>(w.size()));
    }
    return out;
}

// What the run's controls look like each time the status label is painted.
struct Frame {
    QString status;
    bool barShown, popupEnabled, fileEnabled, runEnabled;
    // Compares the text and all four flags, so a change in any one of them makes a new frame.
    bool operator==(const Frame&) const = default;
};

// Watches the status label's paint events and keeps the sequence of distinct states. It holds a
// plain pointer to the window, so it must be gone before the window is; the test that uses it
// makes it a local, destroyed before cleanup() runs.
class FrameRecorder : public QObject {
public:
    explicit FrameRecorder(WindowProbe* w) : w_(w) { w->status()->installEventFilter(this); }
    QList<Frame> frames;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sampling at paint time records only what reached the screen. A status text that is set
        // and replaced without a repaint in between leaves no frame, so a run that forgets to
        // repaint is noticed.
        if (event->type() == QEvent::Paint) {
            const Frame f{w_->status()->text(), w_->bar()->isVisible(), w_->popup()->isEnabled(),
                          w_->fileButton()->isEnabled(), w_->runButton()->isEnabled()};
            // The label may be painted several times in one state, so a repeat of the last frame
            // is dropped. Only the last one is compared: a state that comes back later is recorded
            // again.
            if (frames.isEmpty() || !(frames.back() == f)) {
                frames << f;
            }
        }
        // The base class returns false, which lets the event go on to the label; returning true
        // would keep it from being painted.
        return QObject::eventFilter(watched, event);
    }

private:
    WindowProbe* w_;
};

} // namespace

// Each test gets a new recorder, directory and window from init(), so no list, result or beep
// count carries over from one test or data row to the next.
class TestRun : public QObject {
    Q_OBJECT

private:
    // The window's seams report back to this object, for instance by counting beeps, so it is
    // declared before the window and outlives it.
    Recorder rec;
    std::unique_ptr<WindowProbe> w;
    std::unique_ptr<QTemporaryDir> dir;

    QString fixture(const QString& name, const QByteArray& bytes) {
        return writeFixture(*dir, name, bytes);
    }
    // An empty path stands for a cancelled dialog. On return the status timer has had its effect,
    // so callers can check the Run Test button at once; a bare click on the file button does not
    // give that.
    void load(const QString& path) { loadThroughChooser(*w, rec, path); }

private slots:
    void init() {
        // The recorder is reset before its seams are handed to the new window, so the counts start
        // at zero for this test.
        rec = Recorder();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        w = std::make_unique<WindowProbe>(rec.seams());
    }
    void cleanup() {
        // The window goes first, while the directory its files came from still exists.
        w.reset();
        dir.reset();
    }

    void loading_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("expectedWords");
        // The count is the number of line feeds plus one, not the number of words kept:
        // "alpha\nbeta\n" has two line feeds and reports 3 for two words. An empty file reports a
        // blank count instead of 1.
        QTest::addColumn<QString>("count");

        QTest::newRow("final line feed") << "words.txt" << QByteArray("alpha\nbeta\n")
                                         << QList<QByteArray>{"alpha", "beta"} << "3";
        QTest::newRow("empty lines counted, not kept")
            << "gaps.txt" << QByteArray("a\n\n\nb") << QList<QByteArray>{"a", "b"} << "4";
        QTest::newRow("CRLF keeps the CR") << "dos.txt" << QByteArray("a\r\nb\r\n\r\n")
                                           << QList<QByteArray>{"a\r", "b\r", "\r"} << "4";
        QTest::newRow("CR alone separates nothing")
            << "mac.txt" << QByteArray("a\rb\r") << QList<QByteArray>{"a\rb\r"} << "1";
        QTest::newRow("duplicates kept")
            << "dup.txt" << QByteArray("x\ny\nx") << QList<QByteArray>{"x", "y", "x"} << "3";
        // The literal holds a NUL, so its length of 8 is given by hand; without it the array would
        // end after "a". The high bytes are not valid UTF-8, so a detour through QString would
        // change them.
        QTest::newRow("NUL and high bytes unchanged")
            << "bytes.bin" << QByteArray("a\0b\n\xff\x80\xc3\n", 8)
            << QList<QByteArray>{QByteArray("a\0b", 3), QByteArray("\xff\x80\xc3")} << "3";
        QTest::newRow("empty file") << "empty.txt" << QByteArray() << QList<QByteArray>{} << "";
        QTest::newRow("name that looks like markup")
            << "<b>bold &amp; <br>.txt" << QByteArray("w") << QList<QByteArray>{"w"} << "1";
        // A report built by replacing placeholders one after the other could replace text inside
        // the inserted name; the name has to come out as it is.
        QTest::newRow("name holding the placeholders")
            << "%CNT% %NOM%.txt" << QByteArray("w\nv") << QList<QByteArray>{"w", "v"} << "2";
    }
    void loading() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, expectedWords);
        QFETCH(QString, count);
        load(fixture(name, bytes));
        QCOMPARE(rec.chooserCalls, 1);
        QCOMPARE(words(w->pBuf), expectedWords);
        QCOMPARE(w->fileInfo()->text(), fileReport(name, count));
        // The button follows the words kept, not the reported count.
        QCOMPARE(w->runButton()->isEnabled(), !expectedWords.isEmpty());
        // Loading leaves the results alone.
        QVERIFY(w->pHsh.empty());
        QCOMPARE(w->fieldTexts("fld_stat"), QStringList(6, QStringLiteral("0")));
    }

    // A file that cannot be read: no exception leaves the handler, the list
    // is empty and the label shows the name and a blank count (the status
    // label's reason is tested with the other refused files).
    void unreadable_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing file") << 0;
        QTest::newRow("a directory") << 1;
        QTest::newRow("no permission") << 2;
    }
    void unreadable() {
        QFETCH(int, kind);
        // A good file is loaded first, so the empty list at the end shows that the failed load
        // cleared it, not that it was empty all along.
        load(fixture(QStringLiteral("before.txt"), "one\ntwo\n"));
        QCOMPARE(w->pBuf.size(), std::size_t{2});
        QString path;
        if (kind == 0) {
            path = dir->filePath(QStringLiteral("missing.txt"));
        } else if (kind == 1) {
            path = dir->filePath(QStringLiteral("folder"));
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder")));
        } else {
            if (::geteuid() == 0) {
                QSKIP("root reads every file: no permission cannot be made here");
            }
            path = fixture(QStringLiteral("locked.txt"), "secret\n");
            // Only the owner's write permission is left, so opening the file for reading fails.
            // The directory stays writable, so the file can still be removed with it.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        load(path);
        QVERIFY(w->pBuf.empty());
        QCOMPARE(w->fileInfo()->text(), fileReport(QFileInfo(path).fileName(), QString()));
        QVERIFY(!w->runButton()->isEnabled());
    }

    // The real chooser, set up but never shown.
    void wordFileDialog() {
        QFileDialog dialog;
        // Taken before the dialog is prepared: the defaults come from Qt, so they are compared
        // with themselves instead of with a fixed text.
        const QStringList defaultFilters = dialog.nameFilters();
        prepareWordFileDialog(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose File"));
        QCOMPARE(dialog.labelText(QFileDialog::Accept), QStringLiteral("Load"));
        QCOMPARE(dialog.labelText(QFileDialog::Reject), QStringLiteral("Cancel"));
        QCOMPARE(dialog.labelText(QFileDialog::FileName),
                 QStringLiteral("Choose a word file for hashing:"));
        QCOMPARE(dialog.directory().absolutePath(),
                 QDir(QCoreApplication::applicationDirPath()).absolutePath());
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog.nameFilters(), defaultFilters); // no filter of ours
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    }

    // Cancelling empties the list but leaves the label alone, so the label still names the earlier
    // file while Run Test is disabled.
    void cancelAfterLoad() {
        load(fixture(QStringLiteral("words.txt"), "alpha\nbeta\n"));
        QVERIFY(w->runButton()->isEnabled());
        const QString label = w->fileInfo()->text();
        load(QString()); // the user cancels the dialog
        QCOMPARE(rec.chooserCalls, 2);
        QVERIFY(w->pBuf.empty());
        QCOMPARE(w->fileInfo()->text(), label);
        QVERIFY(!w->runButton()->isEnabled());
    }

    // An exception from the chooser must not leave the handler. It is treated much like a
    // cancelled dialog: the list is emptied, the label is untouched and the status timer is
    // started.
    void chooserThrows() {
        load(fixture(QStringLiteral("words.txt"), "alpha\n"));
        w.reset();
        wind_demo::Seams seams = rec.seams();
        // The return type is spelled out because the body only throws; it would otherwise be
        // deduced as void and not fit a seam that returns a path.
        seams.chooseFile = [](QWidget*) -> QString { throw std::runtime_error("no dialog"); };
        w = std::make_unique<WindowProbe>(seams);
        // The words are put in directly, since this window's chooser cannot deliver a file. They
        // make the later check for an empty list meaningful.
        w->pBuf.assign("left over\n");
        // Stopped beforehand so that an active timer afterwards can only come from the handler.
        w->timer()->stop();
        w->btn_file_Action();
        QVERIFY(w->pBuf.empty());
        QVERIFY(w->timer()->isActive());
        QCOMPARE(w->fileInfo()->text(), QStringLiteral("no file selected"));
    }

    // The whole road: choose the file, wait for the timer, press Run Test.
    void endToEnd() {
        w->show();
        // A window that is not exposed gets no paint events, and the frame recorder would then see
        // nothing.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        load(fixture(QStringLiteral("additive.txt"), test::kAdditiveCollisions));
        QVERIFY(w->runButton()->isEnabled());
        // The hash values expected below hold for this function code, the one a new window starts
        // with.
        QCOMPARE(w->code(), 1);

        // Installed after the load, so that the frames cover the run and not the choosing of the
        // file.
        FrameRecorder recorder(w.get());
        // The click runs the handler to its end before it returns, so the results can be checked
        // without waiting.
        QTest::mouseClick(w->runButton(), Qt::LeftButton);

        QCOMPARE(w->pHsh, (std::vector<std::int32_t>{5, 7, 5, 9, 5, 7, 11}));
        QCOMPARE(w->pSec.size(), std::size_t{7});
        for (float t : w->pSec) {
            QVERIFY(t >= 0.0f);
        }
        // Smallest, largest, mean, median and the two spreads. The sum is 49, so the mean is 49 /
        // 7 = 7.00. The squared deviations add up to 32, and the root of 32 / 7 is 2.13809, with
        // division by n, not n - 1. The last field is 2.13809 / 7 = .30544.
        QCOMPARE(w->fieldTexts("fld_stat"),
                 (QStringList{"5", "11", "7.00", "7.00", "+/- 2.13809", "+/- .30544"}));
        // Two values occur once (9 and 11) and two are repeated (5 and 7). The next two fields
        // pair a value with its number of occurrences: 5 three times, 7 twice.
        QCOMPARE(w->fieldTexts("fld_coll"),
                 (QStringList{"2", "2", "5 @ 3", "7 @ 2", "1 per 2 words", "5"}));
        // The durations are measured, so the Timing page is checked against
        // the texts of the lists the window holds.
        const auto timing = timeTexts(timeTest(w->pBuf, w->pSec));
        QCOMPARE(w->fieldTexts("fld_time"),
                 (QStringList{QString::fromStdString(timing[0]), QString::fromStdString(timing[1]),
                              QString::fromStdString(timing[2])}));
        // The run leaves this page alone, so it still shows its initial zeros.
        QCOMPARE(w->fieldTexts("fld_casc"), QStringList(6, QStringLiteral("0")));

        // Idle again, on the page it started on, with one beep.
        QCOMPARE(w->status()->text(), QString());
        QVERIFY(w->bar()->isHidden());
        QVERIFY(w->popup()->isEnabled());
        QVERIFY(w->fileButton()->isEnabled());
        QVERIFY(w->runButton()->isEnabled());
        QCOMPARE(w->pages()->currentIndex(), 0);
        QCOMPARE(rec.beeps, 1);
        // The timing test's last step: 7 words done, divided by the last index 6.
        QCOMPARE(w->bar()->latest(), 116);

        const bool running = true;
        const QList<Frame> expected{
            {"Generating the hash table...", running, false, false, false},
            {"Running the statistics test...", running, false, false, false},
            {"Running the collisions test...", running, false, false, false},
            {"Running the timing test...", running, false, false, false},
            {"", !running, true, true, true},
        };
        // QCOMPARE leaves the test on a mismatch, so the loop below cannot index past the recorded
        // frames.
        QCOMPARE(recorder.frames.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Compared on its own first because a failure then prints both texts; the whole-frame
            // check can only name the expected status.
            QCOMPARE(recorder.frames[i].status, expected[i].status);
            QVERIFY2(recorder.frames[i] == expected[i], qPrintable(expected[i].status));
        }
    }

    // A second run must replace the hashes and durations, not append to them: both lists stay at
    // seven entries while the beeps go up to 2.
    void secondRunSameHashes() {
        load(fixture(QStringLiteral("additive.txt"), test::kAdditiveCollisions));
        w->runButton()->click();
        const std::vector<std::int32_t> first = w->pHsh;
        w->runButton()->click();
        QCOMPARE(w->pHsh, first);
        QCOMPARE(w->pSec.size(), first.size());
        QCOMPARE(rec.beeps, 2);
    }

    // Changing the function and running again rehashes the same words.
    void runUsesTheSelectedFunction_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("code");
        QTest::newRow("Rotating") << "Rotating" << 2;
        QTest::newRow("Murmur") << "Murmur" << 8;
        QTest::newRow("Orvane") << "Orvane" << 10;
    }
    void runUsesTheSelectedFunction() {
        QFETCH(QString, entry);
        QFETCH(int, code);
        load(fixture(QStringLiteral("words.txt"), "alpha\nbeta\ngamma\n"));
        w->runButton()->click();
        w->popup()->setCurrentIndex(w->popup()->findText(entry));
        // The button's state is settled when the timer fires, and click() does nothing on a
        // disabled button, so the wait comes before the second run.
        QTRY_VERIFY(!w->timer()->isActive());
        w->runButton()->click();
        // The expected hashes come from calling the function directly, which ties the popup entry
        // to its code without fixed hash values.
        const HashFn fn = hashFunctionFor(code);
        QCOMPARE(w->pHsh, (std::vector<std::int32_t>{fn("alpha"), fn("beta"), fn("gamma")}));
    }

    // A run with no words runs no test: every page keeps what it shows, the
    // window is idle again and nothing beeps.
    void emptyRun_data() {
        QTest::addColumn<bool>("afterARun");
        QTest::newRow("fresh window") << false;
        QTest::newRow("after a run and a cancelled load") << true;
    }
    void emptyRun() {
        QFETCH(bool, afterARun);
        if (afterARun) {
            load(fixture(QStringLiteral("additive.txt"), test::kAdditiveCollisions));
            w->runButton()->click();
            QCOMPARE(rec.beeps, 1);
            // With an empty path the chooser answers as if cancelled. The button is clicked
            // directly here, without load(), to reach the moment before the timer disables Run
            // Test.
            rec.nextFile.clear();
            w->fileButton()->click(); // cancelled: the list is empty, Run Test still enabled
            QVERIFY(w->runButton()->isEnabled());
        }
        // Empty in a fresh window, seven hashes after a run; either way the empty run must leave
        // them as they are.
        const std::vector<std::int32_t> hashes = w->pHsh;
        QStringList before;
        for (const char* name : {"fld_stat", "fld_coll", "fld_time"}) {
            before << w->fieldTexts(name);
        }
        const int beeps = rec.beeps;

        // The handler is called directly because a click would not reach it while Run Test is
        // disabled.
        w->btn_demo_Action();

        QStringList after;
        for (const char* name : {"fld_stat", "fld_coll", "fld_time"}) {
            after << w->fieldTexts(name);
        }
        QCOMPARE(after, before);
        QCOMPARE(w->pHsh, hashes);
        QCOMPARE(rec.beeps, beeps);
        QCOMPARE(w->status()->text(), QString());
        QVERIFY(w->bar()->isHidden());
        QVERIFY(w->popup()->isEnabled());
        QVERIFY(w->fileButton()->isEnabled());
        // Run Test follows the (empty) list once the timer fires.
        QVERIFY(w->timer()->isActive());
        QTRY_VERIFY(!w->timer()->isActive());
        QVERIFY(!w->runButton()->isEnabled());
    }

    // Each test method writes its own page's fields in order.
    void pageTexts_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<int>>("hashes");
        QTest::addColumn<QStringList>("texts");
        // The input is unsorted on purpose. Mean 16 / 4 = 4.00, median (2 + 3) / 2 = 2.50; the
        // squared deviations add up to 50, the root of 50 / 4 is 3.53553, and a quarter of that is
        // .88388.
        QTest::newRow("statistics of 1, 2, 3, 10")
            << "stat" << QList<int>{10, 2, 1, 3}
            << QStringList{"1", "10", "4.00", "2.50", "+/- 3.53553", "+/- .88388"};
        // One value is its own minimum, maximum, mean and median, and has no spread. Numbers below
        // one are written without the leading zero.
        QTest::newRow("statistics of -7")
            << "stat" << QList<int>{-7}
            << QStringList{"-7", "-7", "-7.00", "-7.00", "+/- .00", "+/- .00"};
        // No value occurs once and one is repeated, so both pairs name the same value.
        QTest::newRow("collisions of -3, -3, -3")
            << "coll" << QList<int>{-3, -3, -3}
            << QStringList{"0", "1", "-3 @ 3", "-3 @ 3", "1 per 1 words", "4"};
    }
    void pageTexts() {
        QFETCH(QString, method);
        QFETCH(QList<int>, hashes);
        QFETCH(QStringList, texts);
        const std::vector<std::int32_t> list(hashes.begin(), hashes.end());
        if (method == QLatin1String("stat")) {
            w->demo_stat(list, w->bar());
            QCOMPARE(w->fieldTexts("fld_stat"), texts);
        } else {
            w->demo_coll(list, w->bar());
            QCOMPARE(w->fieldTexts("fld_coll"), texts);
        }
    }

    void timingTexts_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<float>>("times");
        QTest::addColumn<QStringList>("texts");
        // The total is 1.5 + 2.5 = 4, which gives 4 / 2 words = 2.00 and 4 / 5 bytes = .80. The
        // line feed is not counted as a byte.
        QTest::newRow("two words, five bytes")
            << QByteArray("ab\ncde") << QList<float>{1.5f, 2.5f} << QStringList{"4", "2.00", ".80"};
        // The accented letter takes two bytes, so the word has six and 3 / 6 = .50; counting five
        // characters would give .60.
        QTest::newRow("non-ASCII word counts bytes")
            << QByteArray("h\xc3\xa9llo") << QList<float>{3.0f} << QStringList{"3", "3.00", ".50"};
    }
    void timingTexts() {
        QFETCH(QByteArray, file);
        QFETCH(QList<float>, times);
        QFETCH(QStringList, texts);
        WordList list;
        list.assign(file.toStdString());
        const std::vector<float> t(times.begin(), times.end());
        w->demo_time(list, t, w->bar());
        QCOMPARE(w->fieldTexts("fld_time"), texts);
    }

    // The bar keeps every value the loops compute, also those above 100.
    void progressValues_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("last");
        // With one value the last index is 0 and cannot serve as a divisor; the bar is expected to
        // get 0.
        QTest::newRow("statistics, one value") << "stat" << 1 << 0;
        // Three done over the last index 2 gives 3 * 100 / 2 = 150.
        QTest::newRow("statistics, three values") << "stat" << 3 << 150;
        QTest::newRow("collisions, the 7-value example") << "coll" << 7 << 91;
        QTest::newRow("timing, two words") << "time" << 2 << 200;
        // 101 * 100 / 100 = 101, just past the end of the bar.
        QTest::newRow("timing, 101 words") << "time" << 101 << 101;
        QTest::newRow("hash table, one word") << "hash" << 1 << 0;
        QTest::newRow("hash table, 201 words") << "hash" << 201 << 100;
    }
    void progressValues() {
        QFETCH(QString, method);
        QFETCH(int, items);
        QFETCH(int, last);
        const std::vector<std::int32_t> example{5, 7, 5, 9, 5, 7, 11};
        std::vector<std::int32_t> hashes;
        std::string bytes;
        for (int i = 0; i < items; ++i) {
            // The collision rows take their values from the example, so they may ask for at most
            // seven items; the other methods get distinct values.
            hashes.push_back(method == QLatin1String("coll") ? example[std::size_t(i)] : i);
            // The final line feed adds no word, so the list holds exactly as many words as there
            // are items.
            bytes += "w\n";
        }
        WordList list;
        list.assign(bytes);
        const std::vector<float> times(std::size_t(items), 1.0f);
        // A value no row expects, so that an expected 0 shows the bar was really written to.
        w->bar()->setLatest(-1);
        if (method == QLatin1String("stat")) {
            w->demo_stat(hashes, w->bar());
        } else if (method == QLatin1String("coll")) {
            w->demo_coll(hashes, w->bar());
        } else if (method == QLatin1String("time")) {
            w->demo_time(list, times, w->bar());
        } else {
            w->demo_hash(list, w->pHsh, w->pSec, w->bar());
            QCOMPARE(w->pHsh.size(), std::size_t(items));
        }
        QCOMPARE(w->bar()->latest(), last);
        // The displayed value stops at 100 while the latest one is kept as computed: for 150 the
        // bar shows 100.
        QCOMPARE(w->bar()->value(), std::min(last, 100));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestRun)
#include "tst_run.moc"
