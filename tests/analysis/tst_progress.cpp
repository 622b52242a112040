// The step counter behind the progress bar keeps its value as a quotient and
// a remainder instead of dividing at every step; these rows check that it
// still reports exactly (100 * steps) / divisor, truncated.
#include "analysis/progress.h"

#include <QTest>

#include <atomic>
#include <cstdint>

using hashdemo::Progress;
using hashdemo::ProgressSteps;

class tst_Progress : public QObject {
    Q_OBJECT

private slots:
    void everyStep_data();
    void everyStep();
    void longList_data();
    void longList();
    void latestValue_data();
    void latestValue();
    void latestLongList_data();
    void latestLongList();
    void severalSteps_data();
    void severalSteps();
    void reportBeforeAdvance();
    void noFunctionNoCalls();
};

void tst_Progress::everyStep_data() {
    QTest::addColumn<qint64>("divisor");
    QTest::addColumn<QList<int>>("expected"); // one value per step

    // Expected values from Python: [100*k//d for k in range(1, n+1)].
    // A divisor below 100 moves the value by more than one divisor's worth
    // at a step: the remainder must be reduced fully, not by one divisor.
    QTest::newRow("divisor 3: jumps of 33 and 34")
        << qint64{3} << QList<int>{33, 66, 100, 133, 166};
    QTest::newRow("divisor 7: past 100 at the end of a short list")
        << qint64{7} << QList<int>{14, 28, 42, 57, 71, 85, 100, 114};
    QTest::newRow("divisor 1: 100 a step") << qint64{1} << QList<int>{100, 200, 300};
    // Above 100 the value stays put for a few steps, then moves by one.
    QTest::newRow("divisor 250: every 2.5 steps") << qint64{250} << QList<int>{0, 0, 1, 1, 2};
    QTest::newRow("divisor 100: exact at every step") << qint64{100} << QList<int>{1, 2, 3, 4};
    QTest::newRow("divisor 0: always 0") << qint64{0} << QList<int>{0, 0, 0};
    // Truncated towards zero, as the formula is.
    QTest::newRow("divisor -3: negative") << qint64{-3} << QList<int>{-33, -66, -100};
}

void tst_Progress::everyStep() {
    QFETCH(qint64, divisor);
    QFETCH(QList<int>, expected);

    QList<int> values;
    const Progress progress = [&values](std::int32_t value) { values.append(value); };
    ProgressSteps steps(progress, divisor);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        steps.step();
    }
    QCOMPARE(values, expected);
}

void tst_Progress::longList_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");

    // Divisor 199998 (the statistics loops' 2 * (n - 1) for n = 100000);
    // from Python: 100*k//199998. The value turns at 2000, not 1999.
    QTest::newRow("step 1999") << 1999 << 0;
    QTest::newRow("step 2000") << 2000 << 1;
    QTest::newRow("step 3999") << 3999 << 1;
    QTest::newRow("step 4000") << 4000 << 2;
    QTest::newRow("step 199997") << 199997 << 99;
    QTest::newRow("step 199998") << 199998 << 100;
    QTest::newRow("step 199999") << 199999 << 100;
}

void tst_Progress::longList() {
    QFETCH(int, step);
    QFETCH(int, expected);

    std::int32_t latest = -1;
    qint64 calls = 0;
    const Progress progress = [&](std::int32_t value) {
        latest = value;
        ++calls;
    };
    ProgressSteps steps(progress, 199998);
    for (int i = 0; i < step; ++i) {
        steps.step();
    }
    QCOMPARE(latest, expected);
    QCOMPARE(calls, qint64{step});
}

void tst_Progress::latestValue_data() {
    everyStep_data();
}

void tst_Progress::latestValue() {
    // The window's loops hand their values over through LatestProgress,
    // which the counter writes itself instead of calling: after every step
    // the atomic must hold that step's value, for every kind of divisor.
    QFETCH(qint64, divisor);
    QFETCH(QList<int>, expected);

    std::atomic<std::int32_t> latest{-12345};
    const Progress progress = hashdemo::LatestProgress{&latest};
    ProgressSteps steps(progress, divisor);
    for (const int value : expected) {
        steps.step();
        QCOMPARE(latest.load(), value);
    }
    // Reporting again does not move it.
    steps.report();
    QCOMPARE(latest.load(), expected.last());
}

void tst_Progress::latestLongList_data() {
    longList_data();
}

void tst_Progress::latestLongList() {
    // LatestProgress stores only when the value changes, at a step worked
    // out ahead: a step early or late there shows at the turns of a long list.
    QFETCH(int, step);
    QFETCH(int, expected);

    std::atomic<std::int32_t> latest{-1};
    const Progress progress = hashdemo::LatestProgress{&latest};
    ProgressSteps steps(progress, 199998);
    for (int i = 0; i < step; ++i) {
        steps.step();
    }
    QCOMPARE(latest.load(), expected);
}

void tst_Progress::severalSteps_data() {
    QTest::addColumn<qint64>("divisor");
    QTest::addColumn<QList<int>>("counts");      // steps taken at once, in turn
    QTest::addColumn<QList<int>>("everyValue");  // what a function of every value gets
    QTest::addColumn<QList<int>>("latestAfter"); // the atomic after each call

    // From Python: [100*k//d for k in range(1, n+1)], and the value at each
    // running total of the counts.
    QTest::newRow("divisor 7: 3, none, 5")
        << qint64{7} << QList<int>{3, 0, 5} << QList<int>{14, 28, 42, 57, 71, 85, 100, 114}
        << QList<int>{42, 42, 114};
    QTest::newRow("divisor 199998: up to a turn, then over it")
        << qint64{199998} << QList<int>{1999, 1, 197997, 1} << QList<int>{}
        << QList<int>{0, 1, 99, 100};
    QTest::newRow("divisor 0: always 0")
        << qint64{0} << QList<int>{2, 1} << QList<int>{0, 0, 0} << QList<int>{0, 0};
}

void tst_Progress::severalSteps() {
    // Work done on other cores reports its steps afterwards, several at a
    // time: the values must be those of as many single steps.
    QFETCH(qint64, divisor);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, everyValue);
    QFETCH(QList<int>, latestAfter);

    QList<int> values;
    const Progress progress = [&values](std::int32_t value) { values.append(value); };
    ProgressSteps every(progress, divisor);
    qint64 total = 0;
    for (const int count : counts) {
        every.steps(count);
        total += count;
    }
    QCOMPARE(values.size(), total);
    if (!everyValue.isEmpty())
        QCOMPARE(values, everyValue);
    QCOMPARE(values.last(), latestAfter.last());

    std::atomic<std::int32_t> latest{-1};
    const Progress handOver = hashdemo::LatestProgress{&latest};
    ProgressSteps shared(handOver, divisor);
    QList<int> seen;
    for (const int count : counts) {
        shared.steps(count);
        seen.append(latest.load());
    }
    QCOMPARE(seen, latestAfter);
    // Single steps after several still turn where they should.
    shared.step();
    QCOMPARE(latest.load(), static_cast<int>(divisor == 0 ? 0 : 100 * (total + 1) / divisor));
}

void tst_Progress::reportBeforeAdvance() {
    // The hash table's loop: word i shows (100 * i) / last, starting at 0,
    // then advances silently. Last index 4: 0, 25, 50, 75, 100.
    QList<int> values;
    const Progress progress = [&values](std::int32_t value) { values.append(value); };
    ProgressSteps steps(progress, 4);
    for (int i = 0; i < 5; ++i) {
        steps.report();
        steps.advance();
    }
    QCOMPARE(values, (QList<int>{0, 25, 50, 75, 100}));

    // The same through LatestProgress: the value shows at report(), not at
    // advance(), so the last word leaves 100, not 125.
    std::atomic<std::int32_t> latest{-1};
    const Progress handOver = hashdemo::LatestProgress{&latest};
    ProgressSteps shared(handOver, 4);
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        shared.report();
        seen.append(latest.load());
        shared.advance();
    }
    QCOMPARE(seen, (QList<int>{0, 25, 50, 75, 100}));
    QCOMPARE(latest.load(), 100);
}

void tst_Progress::noFunctionNoCalls() {
    // An empty function is allowed and means the loop reports nothing;
    // calling it would throw std::bad_function_call.
    const Progress none;
    ProgressSteps steps(none, 3);
    QVERIFY_THROWS_NO_EXCEPTION(steps.report());
    QVERIFY_THROWS_NO_EXCEPTION(steps.step());
    QVERIFY_THROWS_NO_EXCEPTION(steps.advance());
}

QTEST_APPLESS_MAIN(tst_Progress)
#include "tst_progress.moc"
