// The worker threads made at the start of the program: as many as the system
// can make, up to one per core, the room of one kept when it cannot make them
// all, and the calling thread alone when it cannot make any. The trial that
// finds how many can be made is replaced here, so that each shortage is
// shown without a real limit.
#include "analysis/every_core.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <QStringList>
#include <QTest>

#include <mutex>
#include <new>
#include <set>
#include <thread>

using hashdemo::everyCoreThreads;
using hashdemo::onEveryCore;
using hashdemo::startWorkerThreads;
using hashdemo::workersFor;

namespace {

// The threads that ran some of many small pieces of work on every core.
std::set<std::thread::id> threadsThatWorked() {
    std::mutex mutex;
    std::set<std::thread::id> seen;
    onEveryCore([&] {
        tbb::parallel_for(0, 20000, [&](int) {
            volatile int spin = 0;
            for (int i = 0; i < 200; ++i) {
                spin = spin + i;
            }
            const std::lock_guard<std::mutex> lock(mutex);
            seen.insert(std::this_thread::get_id());
        });
    });
    return seen;
}

std::size_t allMade(std::size_t wanted) {
    return wanted;
}

} // namespace

class tst_EveryCore : public QObject {
    Q_OBJECT

private:
    std::size_t cores_ = 0;

private slots:
    void initTestCase() {
        startWorkerThreads(allMade);
        cores_ = everyCoreThreads();
        QVERIFY(cores_ >= 1);
    }
    // Every test leaves the program as it starts: every core.
    void cleanup() { QCOMPARE(startWorkerThreads(allMade), cores_); }

    // Mistakes: counting the calling thread as a worker (one too many), no
    // room kept when a trial fails (the last worker fails in oneTBB, where
    // it aborts), a wrap-around below zero when none is made.
    void workers_data() {
        QTest::addColumn<qulonglong>("cores");
        QTest::addColumn<qulonglong>("tried");
        QTest::addColumn<qulonglong>("made");
        QTest::addColumn<qulonglong>("workers");
        QTest::newRow("every trial made: a worker beside the caller per core")
            << 8ULL << 8ULL << 8ULL << 7ULL;
        QTest::newRow("one short: the room of one kept") << 8ULL << 8ULL << 7ULL << 6ULL;
        QTest::newRow("three of eight") << 8ULL << 8ULL << 3ULL << 2ULL;
        QTest::newRow("one made: the caller alone") << 8ULL << 8ULL << 1ULL << 0ULL;
        QTest::newRow("none made: the caller alone, no wrap-around")
            << 8ULL << 8ULL << 0ULL << 0ULL;
        QTest::newRow("one core") << 1ULL << 1ULL << 1ULL << 0ULL;
        QTest::newRow("no core reported") << 0ULL << 0ULL << 0ULL << 0ULL;
    }
    void workers() {
        QFETCH(qulonglong, cores);
        QFETCH(qulonglong, tried);
        QFETCH(qulonglong, made);
        QFETCH(qulonglong, workers);
        QCOMPARE(static_cast<qulonglong>(workersFor(cores, tried, made)), workers);
    }

    // The trial is asked for one thread per core: the workers wanted and
    // one more, the room kept.
    void trialAskedForEveryCore() {
        std::size_t asked = 0;
        startWorkerThreads([&](std::size_t wanted) {
            asked = wanted;
            return wanted;
        });
        QCOMPARE(asked, cores_);
    }

    // No thread to be had: the work still runs, all of it on the calling
    // thread, and every figure is the same.
    void noThreadRunsOnTheCaller_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("no trial thread made") << false;
        QTest::newRow("the trial out of memory") << true;
    }
    void noThreadRunsOnTheCaller() {
        QFETCH(bool, throws);
        const std::size_t threads = startWorkerThreads([throws](std::size_t) -> std::size_t {
            if (throws) {
                throw std::bad_alloc();
            }
            return 0;
        });
        QCOMPARE(threads, std::size_t{1});
        QCOMPARE(everyCoreThreads(), std::size_t{1});
        // oneTBB itself admits no worker beside the caller. (Which threads
        // take the next tasks is not asked: workers made by an earlier row
        // leave the pool only as they finish what they hold, so that a
        // thread id seen here would race with their leaving.)
        QCOMPARE(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
                 std::size_t{1});
        // The work still runs to its end.
        QVERIFY(!threadsThatWorked().empty());
    }

    // Some threads to be had: the work spreads over no more than were kept.
    void fewerThreadsThanCores() {
        if (cores_ < 4) {
            QSKIP("needs four cores to show a shortage of three");
        }
        const std::size_t threads =
            startWorkerThreads([](std::size_t wanted) { return wanted - 1; });
        QCOMPARE(threads, cores_ - 1);
        QCOMPARE(everyCoreThreads(), cores_ - 1);
        QVERIFY(threadsThatWorked().size() <= cores_ - 1);
    }

    // A phase cut into slices covers its range once, in order, and each
    // slice runs where the widening says as it starts: in the caller's arena
    // of two until widened, on every core after.
    void slicesRunWhereTheyStart_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("slice");
        QTest::addColumn<int>("widenAfter");   // slices run before widening; -1 never
        QTest::addColumn<QString>("expected"); // each slice's range, n(arrow) or w(ide)
        QTest::newRow("widened during the first slice") << 10 << 3 << 1 << "0-3n 3-6w 6-9w 9-10w";
        QTest::newRow("widened during the last slice") << 9 << 3 << 3 << "0-3n 3-6n 6-9n";
        QTest::newRow("never widened, a short last slice") << 7 << 3 << -1 << "0-3n 3-6n 6-7n";
        QTest::newRow("wide from the start: one phase") << 10 << 3 << 0 << "0-10w";
        QTest::newRow("one slice") << 2 << 5 << -1 << "0-2n";
        QTest::newRow("nothing to do") << 0 << 3 << -1 << "";
    }
    void slicesRunWhereTheyStart() {
        QFETCH(int, count);
        QFETCH(int, slice);
        QFETCH(int, widenAfter);
        QFETCH(QString, expected);
        if (cores_ <= 2) {
            QSKIP("needs more than two cores to tell every core from two");
        }
        hashdemo::Widening widening;
        if (widenAfter == 0) {
            widening.widen();
        }
        QStringList ran;
        tbb::task_arena two(2);
        two.execute([&] {
            hashdemo::runPhaseInSlices(
                &widening, static_cast<std::size_t>(count), static_cast<std::size_t>(slice),
                [&](std::size_t begin, std::size_t end) {
                    const bool wide =
                        static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()) == cores_;
                    ran << QStringLiteral("%1-%2%3").arg(begin).arg(end).arg(wide ? 'w' : 'n');
                    if (ran.size() == widenAfter) {
                        widening.widen();
                    }
                });
        });
        QCOMPARE(ran.join(' '), expected);
    }

    // Without a limit on this process every trial thread is made.
    void realTrial() {
        QCOMPARE(hashdemo::trialThreads(0), std::size_t{0});
        QCOMPARE(hashdemo::trialThreads(4), std::size_t{4});
    }
};

QTEST_GUILESS_MAIN(tst_EveryCore)
#include "tst_every_core.moc"
