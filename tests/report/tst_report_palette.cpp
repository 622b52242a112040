// The colours of a chart with one line per function: the first ten are the
// palette the report has always drawn (so that no page changes), and every
// later index gets a colour of its own, for any size of the registry.

#include "hash/hash_functions.h"
#include "report/charts.h"

#include <QColor>
#include <QSet>
#include <QTest>

using namespace hashdemo;
using namespace hashdemo::report;

class TestReportPalette : public QObject {
    Q_OBJECT

private slots:
    void firstTen_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("colour");
        const char* const table[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                     "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
        for (int i = 0; i < 10; ++i)
            QTest::addRow("line %d", i) << i << QString::fromLatin1(table[i]);
    }
    void firstTen() {
        QFETCH(int, index);
        QFETCH(QString, colour);
        QCOMPARE(seriesColour(static_cast<std::size_t>(index)).name(), colour);
    }

    void distinctForMany_data() {
        QTest::addColumn<int>("count");
        // The registry's own size, one past the fixed palette (where a rule
        // that wraps around would repeat the first colour), and far more
        // than any report draws (where rounding to 8 bits could merge two).
        QTest::newRow("the registry") << static_cast<int>(hashFunctions().size());
        QTest::newRow("11 lines") << 11;
        QTest::newRow("1500 lines") << 1500;
    }
    void distinctForMany() {
        QFETCH(int, count);
        QSet<QString> seen;
        for (int i = 0; i < count; ++i) {
            const QColor c = seriesColour(static_cast<std::size_t>(i));
            QVERIFY(c.isValid());
            QVERIFY2(!seen.contains(c.name()),
                     qPrintable(QStringLiteral("line %1 repeats %2").arg(i).arg(c.name())));
            seen.insert(c.name());
        }
    }
};

QTEST_GUILESS_MAIN(TestReportPalette)
#include "tst_report_palette.moc"
