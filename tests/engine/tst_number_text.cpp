// The one home of a number's text: each policy's spelling of a value that
// is not finite, the same for every kind of figure that policy writes; the
// shortest form that reads back to the same value (where %g or 17 digits go
// wrong one way or the other); and the sign of a figure rounded to zero.

#include "engine/number_text.h"

#include <QtTest>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using namespace hashdemo::text;

Q_DECLARE_METATYPE(hashdemo::text::NonFinite)

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void nonFinite_data();
    void nonFinite();
    void shortest_data();
    void shortest();
    void shortestFloat_data();
    void shortestFloat();
    void figures_data();
    void figures();
    void negativeZero_data();
    void negativeZero();
};

// A policy that names what another one hides, or a kind of figure that
// spells a value otherwise than its policy, gives two spellings in one output.
void TestNumberText::nonFinite_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<NonFinite>("policy");
    QTest::addColumn<QString>("text");

    QTest::newRow("table, inf") << kInf << NonFinite::Named << "inf";
    QTest::newRow("table, -inf") << -kInf << NonFinite::Named << "-inf";
    QTest::newRow("table, NaN") << kNan << NonFinite::Named << "n/a";
    QTest::newRow("quality, inf") << kInf << NonFinite::Unavailable << "n/a";
    QTest::newRow("quality, -inf") << -kInf << NonFinite::Unavailable << "n/a";
    QTest::newRow("quality, NaN") << kNan << NonFinite::Unavailable << "n/a";
    QTest::newRow("raw, inf") << kInf << NonFinite::Raw << "inf";
    QTest::newRow("raw, -inf") << -kInf << NonFinite::Raw << "-inf";
    QTest::newRow("raw, NaN") << kNan << NonFinite::Raw << "nan";
}

void TestNumberText::nonFinite() {
    QFETCH(double, value);
    QFETCH(NonFinite, policy);
    QFETCH(QString, text);
    QCOMPARE(q(nonFiniteText(value, policy)), text);
    QCOMPARE(q(fixedText(value, 1, policy)), text);
    QCOMPARE(q(significantText(value, 6, policy)), text);
    if (policy == NonFinite::Raw) {
        QCOMPARE(q(shortestText(value)), text);
        QCOMPARE(q(shortestFloatText(static_cast<float>(value))), text);
    }
}

void TestNumberText::shortest_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("-0 reads 0") << -0.0 << "0";
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("an integer, no point") << 42.0 << "42";
    QTest::newRow("2^53, every digit") << 9007199254740992.0 << "9007199254740992";
    QTest::newRow("0.1, not 17 digits") << 0.1 << "0.1";
    QTest::newRow("1/3, not 6 digits") << 1.0 / 3 << "0.3333333333333333";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("1e-300") << 1e-300 << "1e-300";
    QTest::newRow("the least subnormal") << 5e-324 << "5e-324";
    QTest::newRow("1e21") << 1e21 << "1e+21";
}

void TestNumberText::shortest() {
    QFETCH(double, value);
    QFETCH(QString, text);
    const std::string written = shortestText(value);
    QCOMPARE(q(written), text);
    double back = 1;
    std::from_chars(written.data(), written.data() + written.size(), back);
    QCOMPARE(back, value + 0.0);
}

// A float's shortest form is its own: widened to a double first, 0.1f would
// read 0.10000000149011612.
void TestNumberText::shortestFloat_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("0.1f") << 0.1f << "0.1";
    QTest::newRow("-0f reads 0") << -0.0f << "0";
    QTest::newRow("2^24") << 16777216.0f << "16777216";
    QTest::newRow("1e-30f") << 1e-30f << "1e-30";
}

void TestNumberText::shortestFloat() {
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(q(shortestFloatText(value)), text);
}

// Figures rounded to a number of decimals or of significant digits, in the
// C locale's form whatever the user's: no group separator, a point.
void TestNumberText::figures_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");

    QTest::newRow("-0 in one decimal") << q(fixedText(-0.0, 1, NonFinite::Named)) << "0.0";
    QTest::newRow("-0.004 in two decimals") << q(fixedText(-0.004, 2, NonFinite::Named)) << "0.00";
    QTest::newRow("-0.006 keeps its sign") << q(fixedText(-0.006, 2, NonFinite::Named)) << "-0.01";
    QTest::newRow("no group separator")
        << q(fixedText(1234567.891, 2, NonFinite::Unavailable)) << "1234567.89";
    QTest::newRow("-0 in significant digits")
        << q(significantText(-0.0, 6, NonFinite::Unavailable)) << "0";
    QTest::newRow("significant digits, exponent")
        << q(significantText(123456789, 4, NonFinite::Named)) << "1.235e+08";
    QTest::newRow("1e-300 in significant digits")
        << q(significantText(1e-300, 4, NonFinite::Unavailable)) << "1e-300";
    QTest::newRow("an integer in significant digits")
        << q(significantText(42, 6, NonFinite::Named)) << "42";
}

void TestNumberText::figures() {
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
}

// Only a zero loses its sign: not -0.01, not -10, not -0.5.
void TestNumberText::negativeZero_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("-0") << "-0"
                        << "0";
    QTest::newRow("-0.00") << "-0.00"
                           << "0.00";
    QTest::newRow("-0.01") << "-0.01"
                           << "-0.01";
    QTest::newRow("-10") << "-10"
                         << "-10";
    QTest::newRow("-0.5") << "-0.5"
                          << "-0.5";
    QTest::newRow("a lone minus") << "-"
                                  << "-";
    QTest::newRow("0") << "0"
                       << "0";
}

void TestNumberText::negativeZero() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(q(withoutNegativeZero(text.toStdString())), expected);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
