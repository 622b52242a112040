// The pump's run(): a loop on another core or, with none free, on the
// window's own thread gives the same result and leaves the bar on its last
// value; the window's events go on being handled while the loop runs, and
// an exception thrown in the loop reaches the caller.

// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/global_control.h>

#include "ui/progress_pump.h"

#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>

using namespace hashdemo;

namespace {

// The value a bar shows each time it is painted.
class PaintedValues : public QObject {
public:
    explicit PaintedValues(ProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    QList<int> values;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            values << bar_->value();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ProgressBar* bar_;
};

// The rows of a test run with the loop on another core and on this thread.
void addCoreRows() {
    QTest::addColumn<int>("threads");
    QTest::newRow("on another core") << 4;
    QTest::newRow("here") << 1;
}

// With one thread allowed, run() has no other core and runs the loop here.
tbb::global_control limitTo(int threads) {
    return tbb::global_control(tbb::global_control::max_allowed_parallelism,
                               static_cast<std::size_t>(threads));
}

} // namespace

class TestProgressPump : public QObject {
    Q_OBJECT

private slots:
    void lastValueAndResult_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("last");
        // The bar keeps values above its range, and shows them clamped.
        QTest::newRow("on another core, 1000 steps") << 4 << 1000 << 150;
        QTest::newRow("here, 1000 steps") << 1 << 1000 << 150;
        QTest::newRow("on another core, one step") << 4 << 1 << 7;
        QTest::newRow("here, one step") << 1 << 1 << 7;
    }
    void lastValueAndResult() {
        QFETCH(int, threads);
        QFETCH(int, steps);
        QFETCH(int, last);
        const tbb::global_control limit = limitTo(threads);
        ProgressBar bar;
        bar.setLatest(-1);
        ProgressPump pump(&bar);
        const int result = pump.run([&](const Progress& progress) {
            int sum = 0;
            for (int i = 1; i <= steps; ++i) {
                // Ends on `last`: the values need not rise or stay in range.
                progress(i == steps ? last : i % 100);
                sum += i;
            }
            return sum;
        });
        QCOMPARE(result, steps * (steps + 1) / 2);
        QCOMPARE(bar.latest(), last);
        QCOMPARE(bar.value(), std::min(last, 100));
    }

    // The last value is painted with the window's next update: a bar left
    // with its updates off, or never asked to repaint, would show the value
    // of the last frame for good.
    void lastValuePainted_data() { addCoreRows(); }
    void lastValuePainted() {
        QFETCH(int, threads);
        const tbb::global_control limit = limitTo(threads);
        ProgressBar bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        PaintedValues painted(&bar);
        ProgressPump pump(&bar);
        pump.run([](const Progress& progress) {
            progress(10);
            progress(70);
            return 0;
        });
        QTRY_VERIFY(!painted.values.isEmpty() && painted.values.back() == 70);
        QVERIFY(bar.updatesEnabled());
    }

    // A loop that ends only when a timer of the window's thread has fired:
    // it never ends unless that thread handles events while the loop runs.
    void eventsHandledMeanwhile_data() { addCoreRows(); }
    void eventsHandledMeanwhile() {
        QFETCH(int, threads);
        const tbb::global_control limit = limitTo(threads);
        std::atomic<bool> fired{false};
        QTimer::singleShot(20, [&fired] { fired = true; });
        ProgressBar bar;
        ProgressPump pump(&bar);
        const long steps = pump.run([&](const Progress& progress) {
            long n = 0;
            while (!fired.load()) {
                progress(1);
                ++n;
            }
            return n;
        });
        QVERIFY(fired.load());
        QVERIFY(steps > 0);
    }

    // What the window draws for a new phase is drawn while the loop runs on
    // the other core, and before it runs here: a pump that called it after
    // the wait would leave the loop below spinning until its time ran out.
    void startedWhileTheLoopRuns_data() { addCoreRows(); }
    void startedWhileTheLoopRuns() {
        QFETCH(int, threads);
        const tbb::global_control limit = limitTo(threads);
        std::atomic<int> calls{0};
        std::atomic<bool> loopEnded{false};
        ProgressBar bar;
        ProgressPump pump(&bar);
        const bool sawStarted = pump.run(
            [&](const Progress& progress) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (calls.load() == 0 && std::chrono::steady_clock::now() < until) {
                    progress(1);
                }
                loopEnded = true;
                return calls.load() == 1;
            },
            [&] {
                QCOMPARE(QThread::currentThread(), bar.thread());
                QCOMPARE(loopEnded.load(), false);
                ++calls;
            });
        QVERIFY(sawStarted);
        QCOMPARE(calls.load(), 1);
    }

    // The loop refers to the caller's frame: when drawing throws, the loop
    // still ends before the exception leaves run().
    void startedThrows() {
        std::atomic<bool> loopEnded{false};
        ProgressBar bar;
        ProgressPump pump(&bar);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 pump.run(
                                     [&](const Progress& progress) {
                                         for (int i = 0; i < 100000; ++i) {
                                             progress(i % 100);
                                         }
                                         loopEnded = true;
                                         return 0;
                                     },
                                     [] { throw std::runtime_error("paint"); }));
        QVERIFY(loopEnded.load());
    }

    void exceptionReachesTheCaller_data() { addCoreRows(); }
    void exceptionReachesTheCaller() {
        QFETCH(int, threads);
        const tbb::global_control limit = limitTo(threads);
        ProgressBar bar;
        ProgressPump pump(&bar);
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, pump.run([](const Progress& progress) {
            progress(3);
            throw std::bad_alloc();
            return 0;
        }));
    }
};

QTEST_MAIN(TestProgressPump)
#include "tst_progress_pump.moc"
