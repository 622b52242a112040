/*
 * Checks the text that Format makes from a number and a mask of '#', '0', '.' and '-'.
 * format_data() fills a table of number, mask and expected text, and Qt Test then runs format()
 * once for each row, comparing the whole string exactly. The rows are grouped by mask, and within
 * a group they probe zero, rounding, carries, sign and numbers longer than the mask. The last
 * groups take unusual masks, the largest double, infinities and NaN.
 */
#include "analysis/format.h"

#include <QTest>

#include <limits>

using hashdemo::Format;

class tst_Format : public QObject {
    Q_OBJECT

private slots:
    void format_data();
    void format();
};

void tst_Format::format_data() {
    // The names and types here must match the QFETCH lines in format(), and the order must match
    // the values streamed in by the row helper.
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The double parameter turns whole literals such as -42 into doubles before they are streamed;
    // an int streamed straight into a double column would fail Qt Test's type check.
    auto row = [](const char* name, double number, const char* mask, const char* expected) {
        QTest::newRow(name) << number << QString::fromLatin1(mask) << QString::fromLatin1(expected);
    };

    // Signed whole numbers (minimum, maximum, collision hash values).
    row("signed int: -42", -42, "-##########", "-42");
    row("signed int: 42", 42, "-##########", "42");
    row("signed int: 0 is blank", 0, "-##########", "");
    row("signed int: int32 min", -2147483648.0, "-##########", "-2147483648");
    row("signed int: int32 max", 2147483647.0, "-##########", "2147483647");
    // The sign follows the rounded value, not the input: -0.4 rounds to zero and prints nothing,
    // while -0.6 in the next row rounds to -1 and keeps its dash.
    row("signed int: -0.4 rounds to blank, no sign", -0.4, "-##########", "");
    row("signed int: -0.6 rounds to -1", -0.6, "-##########", "-1");

    // Signed, two to five decimals (mean, median).
    row("mean: -12.5", -12.5, "-##########.00###", "-12.50");
    // The mask asks for two decimals and allows three more, so the number is rounded to five
    // places: 3.14159265 becomes 3.14159.
    row("mean: 3.14159265", 3.14159265, "-##########.00###", "3.14159");
    row("mean: 7.1234", 7.1234, "-##########.00###", "7.1234");
    row("mean: 1.10203 keeps inner zero", 1.10203, "-##########.00###", "1.10203");
    // Rounding to five places gives 10.00000; the three optional zeros are dropped and the two
    // required ones stay.
    row("mean: 9.999999 carries", 9.999999, "-##########.00###", "10.00");
    row("mean: 0.25 no integer digit", 0.25, "-##########.00###", ".25");
    row("mean: -0.75", -0.75, "-##########.00###", "-.75");
    row("mean: 0", 0, "-##########.00###", ".00");
    row("mean: -7", -7, "-##########.00###", "-7.00");
    row("mean: 2147483647", 2147483647.0, "-##########.00###", "2147483647.00");
    row("mean: -0.000001 rounds to zero, no sign", -0.000001, "-##########.00###", ".00");
    row("mean: 1.000004 rounds down", 1.000004, "-##########.00###", "1.00");
    row("mean: 1.000006 rounds up", 1.000006, "-##########.00###", "1.00001");

    // Unsigned, two to five decimals (deviation, coefficient).
    row("deviation: 1.5", 1.5, "##########.00###", "1.50");
    // A mask without a leading dash drops the sign and prints the magnitude.
    row("deviation: -1.5 loses sign", -1.5, "##########.00###", "1.50");
    row("deviation: 0.0123456", 0.0123456, "##########.00###", ".01235");
    row("deviation: 0", 0, "##########.00###", ".00");
    row("deviation: -0.5 loses sign", -0.5, "##########.00###", ".50");
    row("deviation: 3.5355339", 3.5355339059, "##########.00###", "3.53553");
    row("deviation: 0.88388", 0.8838834765, "##########.00###", ".88388");

    // Whole numbers with zero shown (unique, colliding).
    row("count0: 0", 0, "#########0", "0");
    row("count0: 0.3", 0.3, "#########0", "0");
    row("count0: 0.25", 0.25, "#########0", "0");
    row("count0: 17", 17, "#########0", "17");
    row("count0: -17 loses sign", -17, "#########0", "17");

    // Whole numbers with zero blank (counts, rate, chi-squared).
    row("count: 0", 0, "##########", "");
    row("count: 0.4", 0.4, "##########", "");
    row("count: 2", 2, "##########", "2");
    row("count: 17.6", 17.6, "##########", "18");
    // The mask has ten places, yet all eleven digits are expected: a mask never cuts off the
    // integer part.
    row("count: eleven digits", 12345678901.0, "##########", "12345678901");
    row("count: chi-squared 2499899904", 2499899904.0, "##########", "2499899904");
    row("count: 1e15", 1e15, "##########", "1000000000000000");

    // Total time.
    row("total: 152.75", 152.75, "############", "153");
    row("total: 0", 0, "############", "");

    // Averages, exactly two decimals.
    row("average: 0.456", 0.456, "##########.00", ".46");
    row("average: 3", 3, "##########.00", "3.00");
    row("average: 12.345678", 12.345678, "##########.00", "12.35");
    row("average: 0", 0, "##########.00", ".00");
    row("average: 0.996 carries", 0.996, "##########.00", "1.00");
    row("average: 0.004 rounds to zero", 0.004, "##########.00", ".00");

    // Word count.
    row("words: 235", 235, "########", "235");
    row("words: 0", 0, "########", "");
    row("words: nine digits", 123456789, "########", "123456789");

    // Masks beyond the program's own, built from the same characters.
    row("other: 0 before point shows zero", 0.25, "#0.##", "0.25");
    row("other: all-# fraction drops every zero", 2.5, "##.###", "2.5");
    // The point stays even when every optional decimal is dropped.
    row("other: all-# fraction of a whole number", 2, "##.###", "2.");
    // A '0' makes the '#' before it in the fraction required too, so 1.5 keeps both places.
    row("other: 0 after # in fraction", 1.5, "#.#0", "1.50");
    row("other: many required decimals", 1.0 / 3.0, "0.0000000000", "0.3333333333");
    row("other: empty mask", 42.4, "", "42");
    row("other: empty mask, zero", 0, "", "");
    // No decimal places follow the point, so 0.6 rounds to 1 and the point is still printed.
    row("other: point only", 0.6, ".", "1.");
    row("other: sign alone", -3, "-", "-3");
    row("other: inner dash is no sign", -3, "#-#", "3");
    // All 309 digits must come out exactly, so the length of the result cannot be bounded by the
    // length of the mask.
    row("other: largest double", std::numeric_limits<double>::max(), "##########",
        "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058"
        "95586327668781715404589535143824642343213268894641827684675467035375169860499105765512"
        "82076245490090389328944075868508455133942304583236903222948165808559332123348274797826"
        "204144723168738177180919299881250404026184124858368");

    // Non-finite numbers.
    row("inf, signed mask", inf, "-##########.00###", "inf");
    row("-inf, signed mask", -inf, "-##########.00###", "-inf");
    // Infinity follows the same sign rule as finite numbers, whereas NaN below shows no sign under
    // either kind of mask.
    row("-inf, unsigned mask", -inf, "##########.00###", "inf");
    row("nan, signed mask", nan, "-##########.00###", "nan");
    row("nan, unsigned mask", nan, "##########.00###", "nan");
    row("-nan, signed mask", -nan, "-##########", "nan");
}

void tst_Format::format() {
    QFETCH(double, number);
    QFETCH(QString, mask);
    QFETCH(QString, expected);

    QCOMPARE(QString::fromStdString(Format(number, mask.toStdString())), expected);
}

QTEST_GUILESS_MAIN(tst_Format)
#include "tst_format.moc"
