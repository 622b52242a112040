// The smallest departure from an ideal hash that a file could have shown,
// against figures computed by hand from the tests' fail line, 2^-20 after
// scaling: 1 - (1 - p)^T <= 2^-20.

#include "quality/detectable.h"
#include "quality/tails.h"

#include <QtTest>

#include <cmath>
#include <optional>

using namespace hashdemo::quality;

class TestDetectable : public QObject {
    Q_OBJECT

private slots:
    void countRatio_data();
    void countRatio();
    void collisionsOfMWords();
    void chiSquaredRatio_data();
    void chiSquaredRatio();
    void bias_data();
    void bias();
    void perTest();
    void avalancheUpperMiddleOfAnEvenCount_data();
    void avalancheUpperMiddleOfAnEvenCount();
    void weakness_data();
    void weakness();
};

// The smallest count c reaching the fail line, over the expectation. For a
// mean of 2, P(X >= c) = 1 - sum_{k<c} e^-2 2^k / k!:
//   P(X >= 12) = 1.3646e-6 > 2^-20 = 9.537e-7 >= P(X >= 13) = 2.0735e-7,
// so one sub-test fails from 13 (the likely mistake, P(X > c), gives 12).
// Fifty sub-tests need p <= 1 - (1 - 2^-20)^(1/50) = 1.9073e-8:
//   P(X >= 14) = 2.9306e-8 > 1.9073e-8 >= P(X >= 15) = 3.8712e-9: 15.
// A mean of 0.5, by the terms e^-0.5 0.5^k / k!:
//   P(X >= 7) = 1.0024e-6 > 2^-20 >= P(X >= 8) = 6.2197e-8: 8.
void TestDetectable::countRatio_data() {
    QTest::addColumn<double>("expected");
    QTest::addColumn<qint64>("subTests");
    QTest::addColumn<double>("ratio");
    QTest::newRow("mean 2, one sub-test: 13 / 2") << 2.0 << qint64{1} << 6.5;
    QTest::newRow("mean 2, fifty sub-tests: 15 / 2") << 2.0 << qint64{50} << 7.5;
    QTest::newRow("mean 0.5, one sub-test: 8 / 0.5") << 0.5 << qint64{1} << 16.0;
}

void TestDetectable::countRatio() {
    QFETCH(double, expected);
    QFETCH(qint64, subTests);
    QFETCH(double, ratio);
    const std::optional<double> r = detectableCountRatio(expected, subTests);
    QVERIFY(r);
    QCOMPARE(*r, ratio);
    // The count found is the first that fails as the test judges it, and the
    // one below it does not.
    const auto c = static_cast<std::int64_t>(std::lround(*r * expected));
    QVERIFY(log2Scaled(poissonUpperTail(c, expected).log2p, subTests) <= kFailLog2p);
    QVERIFY(log2Scaled(poissonUpperTail(c - 1, expected).log2p, subTests) > kFailLog2p);
}

// m = 2^17 distinct words: m^2 / 2^33 = 2 collisions expected on 32 bits
// (1.99996 by the exact formula), so 13 of them reach the fail line as for
// the mean of 2 above.
void TestDetectable::collisionsOfMWords() {
    QualityResult q;
    q.distinctWords = std::size_t{1} << 17;
    q.collisions.expected = expectedCollisions(q.distinctWords, 32);
    QVERIFY(std::fabs(q.collisions.expected - 2) < 1e-4);
    const std::optional<Detectable> d = detectable("collisions", q);
    QVERIFY(d && d->figure);
    QCOMPARE(d->kind, DetectableKind::Ratio);
    QCOMPARE(*d->figure, 13 / q.collisions.expected);
    QVERIFY(!detectableCountRatio(0, 1)); // fewer than two words: nothing can collide
}

// One degree of freedom: P(chi2 >= x) = erfc(sqrt(x / 2)), so the ratio x
// that fails solves erfc(sqrt(x / 2)) = 2^-20 (about 23.9); two degrees:
// P = e^(-x/2), x = 40 ln 2, a ratio of 20 ln 2.
void TestDetectable::chiSquaredRatio_data() {
    QTest::addColumn<qint64>("df");
    QTest::addColumn<qint64>("subTests");
    QTest::addColumn<double>("p"); // of one sub-test at the ratio
    QTest::newRow("df 1, one sub-test") << qint64{1} << qint64{1} << std::exp2(-20.0);
    QTest::newRow("df 1, four sub-tests")
        << qint64{1} << qint64{4} << -std::expm1(std::log1p(-std::exp2(-20.0)) / 4);
}

void TestDetectable::chiSquaredRatio() {
    QFETCH(qint64, df);
    QFETCH(qint64, subTests);
    QFETCH(double, p);
    const std::optional<double> r = detectableChiSquaredRatio(df, subTests);
    QVERIFY(r);
    QVERIFY(std::fabs(std::erfc(std::sqrt(*r / 2)) / p - 1) < 1e-9);
    const std::optional<double> two = detectableChiSquaredRatio(2, 1);
    QVERIFY(two && std::fabs(*two / (20 * std::log(2.0)) - 1) < 1e-12);
}

// Two-sided binomial p = 2 P(X <= j), X ~ Binomial(n, 1/2), j = min(f, n - f).
// n = 30: 2 sum_{i<=j} C(30, i) / 2^30 <= 2^-20 means sum <= 2^9 = 512;
// 1 + 30 + 435 = 466 fits, + 4060 does not: j = 2, bias (30 - 4) / 30.
// n = 21: 2 / 2^21 = 2^-20 only for j = 0: bias 1. n = 20: even j = 0 gives
// 2^-19, above the line: no bias this few trials can show. With 32 cells
// of 30 trials the sum must stay <= 2^9 (1 - (1 - 2^-20)^(1/32)) 2^20, just
// over 16: only j = 0 (1) fits, j = 1 (31) does not: bias 1.
void TestDetectable::bias_data() {
    QTest::addColumn<qint64>("trials");
    QTest::addColumn<qint64>("subTests");
    QTest::addColumn<double>("bias"); // NaN: nothing
    QTest::newRow("30 trials, one cell") << qint64{30} << qint64{1} << 26.0 / 30;
    QTest::newRow("21 trials: all or nothing") << qint64{21} << qint64{1} << 1.0;
    QTest::newRow("20 trials: too few") << qint64{20} << qint64{1} << qQNaN();
    QTest::newRow("30 trials, 32 cells") << qint64{30} << qint64{32} << 1.0;
}

void TestDetectable::bias() {
    QFETCH(qint64, trials);
    QFETCH(qint64, subTests);
    QFETCH(double, bias);
    const std::optional<double> b = detectableBias(trials, subTests);
    if (std::isnan(bias)) {
        QVERIFY(!b);
        return;
    }
    QVERIFY(b);
    QCOMPARE(*b, bias);
}

// Each test reads its own figures: the widths take the most sensitive row
// (the largest expectation), the avalanche the median trials of its tested
// input bits, scaled for all their cells.
void TestDetectable::perTest() {
    QualityResult q;
    q.widths.rows = {{20, Side::Low, 0, 0.5, 1, 0}, {16, Side::Low, 0, 2.0, 1, 0}};
    const std::optional<Detectable> w = detectable("widths", q);
    QVERIFY(w && w->figure);
    QCOMPARE(*w->figure, *detectableCountRatio(2.0, 2)); // not the 0.5 row's, nor one sub-test's
    QVERIFY(*w->figure < *detectableCountRatio(0.5, 2));

    q.buckets.rows = {{1, Side::Low, 0, 1, 1, 0, 0}, {2, Side::Low, 0, 3, 1, 0, 0}};
    const std::optional<Detectable> b = detectable("buckets", q);
    QVERIFY(b && b->figure);
    QCOMPARE(*b->figure, *detectableChiSquaredRatio(3, 2));

    // Three input bits with 10, 1000 and 50 trials: the median is 50, over
    // 3 x 32 cells.
    q.avalanche.cells.assign(std::size_t{kAvalancheInputBits} * kAvalancheOutputBits, {});
    q.avalanche.inputRows = 3;
    const std::int64_t trials[] = {10, 1000, 50};
    for (int in = 0; in < 3; ++in) {
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            q.avalanche.cells[(static_cast<std::size_t>(in) * kAvalancheOutputBits) + out].trials =
                trials[in];
        }
    }
    const std::optional<Detectable> a = detectable("avalanche", q);
    QVERIFY(a && a->figure);
    QCOMPARE(a->kind, DetectableKind::Bias);
    QCOMPARE(*a->figure, *detectableBias(50, std::int64_t{3} * kAvalancheOutputBits));

    QVERIFY(!detectable("consecutive", q)); // no verdict, no figure
    QualityResult empty;
    const std::optional<Detectable> none = detectable("widths", empty);
    QVERIFY(none && !none->figure); // a test without a row shows nothing
}

// A real run tests eight input bits a byte, an even count: the typical
// cell's trials are the upper of the two middle values. Mistakes: the lower
// one, their mean, or the input bits without a trial counted.
void TestDetectable::avalancheUpperMiddleOfAnEvenCount_data() {
    QTest::addColumn<QList<qint64>>("trials"); // per input bit, 0: not tested
    QTest::addColumn<qint64>("median");
    QTest::newRow("four bits") << QList<qint64>{10, 1000, 50, 200} << qint64(200);
    QTest::newRow("eight bits, one byte's")
        << QList<qint64>{800, 800, 800, 800, 300, 300, 300, 300} << qint64(800);
    QTest::newRow("eight bits, words of several lengths")
        << QList<qint64>{90, 10, 70, 30, 80, 20, 60, 40} << qint64(60);
    QTest::newRow("a bit without a trial left out")
        << QList<qint64>{10, 0, 30, 20, 40} << qint64(30);
}

void TestDetectable::avalancheUpperMiddleOfAnEvenCount() {
    QFETCH(QList<qint64>, trials);
    QFETCH(qint64, median);
    QualityResult q;
    q.avalanche.cells.assign(std::size_t{kAvalancheInputBits} * kAvalancheOutputBits, {});
    q.avalanche.inputRows = static_cast<int>(trials.size());
    std::int64_t tested = 0;
    for (int in = 0; in < q.avalanche.inputRows; ++in) {
        tested += trials[in] > 0 ? 1 : 0;
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            q.avalanche.cells[(static_cast<std::size_t>(in) * kAvalancheOutputBits) + out].trials =
                trials[in];
        }
    }
    const std::optional<Detectable> a = detectable("avalanche", q);
    QVERIFY(a && a->figure);
    QCOMPARE(*a->figure, *detectableBias(median, tested * kAvalancheOutputBits));
}

// Weak: a departure above 10 %, or none that the file can show. The
// boundary itself is not weak.
void TestDetectable::weakness_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("figure"); // NaN: none
    QTest::addColumn<bool>("weak");
    QTest::newRow("ratio 1.05") << int(DetectableKind::Ratio) << 1.05 << false;
    QTest::newRow("ratio 1.5") << int(DetectableKind::Ratio) << 1.5 << true;
    QTest::newRow("bias 0.05") << int(DetectableKind::Bias) << 0.05 << false;
    QTest::newRow("bias 0.14") << int(DetectableKind::Bias) << 0.14 << true;
    QTest::newRow("bias 0.1 exactly") << int(DetectableKind::Bias) << 0.1 << false;
    QTest::newRow("nothing to show") << int(DetectableKind::Bias) << qQNaN() << true;
}

void TestDetectable::weakness() {
    QFETCH(int, kind);
    QFETCH(double, figure);
    QFETCH(bool, weak);
    Detectable d;
    d.kind = static_cast<DetectableKind>(kind);
    if (!std::isnan(figure)) {
        d.figure = figure;
    }
    QCOMPARE(d.weak(), weak);
}

QTEST_GUILESS_MAIN(TestDetectable)
#include "tst_detectable.moc"
