// The report's figures on fixtures small enough to count by hand: which bin
// a signed hash falls in (the sign bit decides the half), which bucket a
// side keeps, the Poisson expectation, the median time per length, and how a
// word's bytes are split into text and escaped bytes.

#include "report/figures.h"
#include "report/page.h"

#include <QtTest>

#include <climits>

using namespace hashdemo;
using namespace hashdemo::report;

Q_DECLARE_METATYPE(std::vector<std::int32_t>)
Q_DECLARE_METATYPE(std::vector<std::int64_t>)
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(quality::Side)

namespace {

std::int32_t signedOf(std::uint32_t u) {
    return static_cast<std::int32_t>(u);
}

} // namespace

class TestReportFigures : public QObject {
    Q_OBJECT

private slots:
    void distributionBins_data();
    void distributionBins();
    void bucketLoads_data();
    void bucketLoads();
    void poissonLoads();
    void timeByLength();
    void timeByLengthOfLongWords();
    void wordSegments_data();
    void wordSegments();
};

void TestReportFigures::distributionBins_data() {
    QTest::addColumn<std::int32_t>("hash");
    QTest::addColumn<int>("bin");
    // Bin i holds [-2^31 + i * 2^26, -2^31 + (i + 1) * 2^26): the signed
    // order, so a shift of the unsigned value alone would put 0 in bin 0.
    QTest::newRow("smallest") << std::int32_t{INT_MIN} << 0;
    QTest::newRow("last of bin 0") << std::int32_t{INT_MIN + 67108863} << 0;
    QTest::newRow("first of bin 1") << std::int32_t{INT_MIN + 67108864} << 1;
    QTest::newRow("-1") << std::int32_t{-1} << 31;
    QTest::newRow("0") << std::int32_t{0} << 32;
    QTest::newRow("2^26") << std::int32_t{67108864} << 33;
    QTest::newRow("largest") << std::int32_t{INT_MAX} << 63;
}

void TestReportFigures::distributionBins() {
    QFETCH(std::int32_t, hash);
    QFETCH(int, bin);
    const std::vector<std::int32_t> hashes = {hash, hash};
    const auto bins = report::distributionBins(hashes);
    for (int i = 0; i < kDistributionBins; ++i) {
        QCOMPARE(bins[static_cast<std::size_t>(i)], i == bin ? 2 : 0);
    }
}

void TestReportFigures::bucketLoads_data() {
    QTest::addColumn<std::vector<std::int32_t>>("hashes");
    QTest::addColumn<int>("bits");
    QTest::addColumn<quality::Side>("side");
    QTest::addColumn<std::vector<std::int64_t>>("loads");
    // Low 4 bits 0, 1, 0, 0: bucket 0 holds 3, bucket 1 one, 14 are empty.
    // High 4 bits 1, 1, 2, 15: bucket 1 holds 2, two hold one, 13 are empty.
    const std::vector<std::int32_t> four = {0x10000000, 0x10000001, 0x20000000,
                                            signedOf(0xf0000000u)};
    QTest::newRow("low 4 bits") << four << 4 << quality::Side::Low
                                << std::vector<std::int64_t>{14, 1, 0, 1};
    QTest::newRow("high 4 bits") << four << 4 << quality::Side::High
                                 << std::vector<std::int64_t>{13, 2, 1};
    // One bit: the sign bit (high: 1, 1, 0, 0) against the parity (low:
    // 0, 0, 0, 1).
    const std::vector<std::int32_t> signs = {-2, -4, 2, 5};
    QTest::newRow("high 1 bit") << signs << 1 << quality::Side::High
                                << std::vector<std::int64_t>{0, 0, 2};
    QTest::newRow("low 1 bit") << signs << 1 << quality::Side::Low
                               << std::vector<std::int64_t>{0, 1, 0, 1};
}

void TestReportFigures::bucketLoads() {
    QFETCH(std::vector<std::int32_t>, hashes);
    QFETCH(int, bits);
    QFETCH(quality::Side, side);
    QFETCH(std::vector<std::int64_t>, loads);
    QCOMPARE(report::bucketLoads(hashes, bits, side), loads);
}

void TestReportFigures::poissonLoads() {
    // 8 values in 4 buckets: lambda 2, 4 * e^-2 * 2^j / j! (Python).
    const std::vector<double> expected = {0.5413411329464508, 1.0826822658929016,
                                          1.0826822658929016, 0.7217881772619344};
    const std::vector<double> got = report::poissonLoads(8, 2, 4);
    QCOMPARE(got.size(), expected.size());
    for (std::size_t j = 0; j < got.size(); ++j) {
        QVERIFY2(std::abs(got[j] - expected[j]) < 1e-12, qPrintable(QString::number(j)));
    }
}

void TestReportFigures::timeByLength() {
    WordList words;
    words.assign("a\nbb\nc\ndd\neee\nf\n");
    // Length 1: 1, 3, 2 µs -> 2; length 2: 5, 7 -> 6 (the mean of the middle
    // two, not either); length 3: 0.25 -> 0.25. In nanoseconds.
    const std::vector<float> times = {1.0f, 5.0f, 3.0f, 7.0f, 0.25f, 2.0f};
    const std::vector<LengthTime> rows = report::timeByLength(groupByLength(words), times);
    QCOMPARE(rows.size(), std::size_t{3});
    QCOMPARE(rows[0].length, std::size_t{1});
    QCOMPARE(rows[0].words, std::size_t{3});
    QCOMPARE(rows[0].medianNs, 2000.0);
    QCOMPARE(rows[1].length, std::size_t{2});
    QCOMPARE(rows[1].words, std::size_t{2});
    QCOMPARE(rows[1].medianNs, 6000.0);
    QCOMPARE(rows[2].length, std::size_t{3});
    QCOMPARE(rows[2].medianNs, 250.0);
}

// Lengths from the count table's last one up, where the groups come from
// the sorted long words: each keeps its own words' times (a wrong pairing
// of index and length would swap two medians) and the rows stay ascending.
void TestReportFigures::timeByLengthOfLongWords() {
    const std::size_t lengths[] = {70000, 65535, 1, 65536, 70000, 65537, 1, 65536};
    QByteArray bytes;
    for (const std::size_t l : lengths) {
        bytes += QByteArray(static_cast<qsizetype>(l), 'x') + '\n';
    }
    WordList words;
    words.assign(bytes.toStdString());
    const std::vector<float> times = {8.0f, 2.0f, 1.0f, 3.0f, 10.0f, 5.0f, 1.0f, 4.0f};
    const std::vector<LengthTime> rows = report::timeByLength(groupByLength(words), times);
    const std::vector<std::pair<std::size_t, double>> expected = {
        {1, 1000.0}, {65535, 2000.0}, {65536, 3500.0}, {65537, 5000.0}, {70000, 9000.0}};
    QCOMPARE(rows.size(), expected.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        QCOMPARE(rows[r].length, expected[r].first);
        QCOMPARE(rows[r].medianNs, expected[r].second);
    }
    QCOMPARE(rows[2].words, std::size_t{2});
}

void TestReportFigures::wordSegments_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::vector<std::string>>("segments");
    using S = std::vector<std::string>;
    QTest::newRow("plain") << QByteArray("abc") << S{"abc"};
    // Markup characters stay text: the XML writer escapes them.
    QTest::newRow("markup") << QByteArray("<script>&\"'") << S{"<script>&\"'"};
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << S{"a", "\\x00", "b"};
    QTest::newRow("tab and DEL") << QByteArray("\t\x7f") << S{"", "\\x09\\x7f"};
    QTest::newRow("valid two bytes") << QByteArray("caf\xc3\xa9") << S{"caf\xc3\xa9"};
    QTest::newRow("valid four bytes") << QByteArray("\xf0\x9f\x98\x80") << S{"\xf0\x9f\x98\x80"};
    QTest::newRow("lone byte FF") << QByteArray("\xff") << S{"", "\\xff"};
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << S{"", "\\xc0\\xaf"};
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80z") << S{"", "\\xed\\xa0\\x80", "z"};
    QTest::newRow("cut short") << QByteArray("x\xe2\x82") << S{"x", "\\xe2\\x82"};
    QTest::newRow("C1 control") << QByteArray("\xc2\x85") << S{"", "\\xc2\\x85"};
    QTest::newRow("right-to-left override")
        << QByteArray("a\xe2\x80\xae") << S{"a", "\\xe2\\x80\\xae"};
    QTest::newRow("non-character FFFE") << QByteArray("\xef\xbf\xbe") << S{"", "\\xef\\xbf\\xbe"};
    // A backslash is escaped too, so that "\x41" in a word reads apart from
    // an escaped byte.
    QTest::newRow("backslash") << QByteArray("\\x41") << S{"", "\\\\", "x41"};
}

void TestReportFigures::wordSegments() {
    QFETCH(QByteArray, bytes);
    QFETCH(std::vector<std::string>, segments);
    QCOMPARE(report::wordSegments(std::string_view(bytes.constData(), bytes.size())), segments);
}

QTEST_GUILESS_MAIN(TestReportFigures)
#include "tst_report_figures.moc"
