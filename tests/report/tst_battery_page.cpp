// The battery's page (--keys standard --report): well-formed XHTML with the
// summary in ranking order, each test not passed with its set, and no chart.

#include "engine/battery.h"
#include "engine/functions.h"
#include "report/battery_page.h"

#include <QtTest>

#include <QXmlStreamReader>

#include <array>
#include <string_view>

using namespace hashdemo;

class TestBatteryPage : public QObject {
    Q_OBJECT

private slots:
    void page();
};

namespace {

// Each row of the page's tables as its cells' texts, table by table.
QList<QList<QStringList>> tables(const QByteArray& page, bool& wellFormed, bool& chart) {
    QList<QList<QStringList>> out;
    QXmlStreamReader xml(page);
    QStringList row;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            chart = chart || name == QLatin1String("svg");
            if (name == QLatin1String("table")) {
                out.append(QList<QStringList>());
            } else if (name == QLatin1String("tr")) {
                row.clear();
            } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
                row << xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("tr")) {
            out.back().append(row);
        }
    }
    wellFormed = !xml.hasError();
    return out;
}

} // namespace

void TestBatteryPage::page() {
    static constexpr std::array<std::string_view, 2> kSets = {"zeroes:64", "twobytes:2"};
    const std::vector<engine::FunctionChoice> functions =
        engine::chooseFunctionList(QStringLiteral("additive,xxh3"), {}).functions;
    const engine::BatteryResult battery = engine::runBattery(kSets, functions);
    const QByteArray page = report::batteryPage(battery, {"2027-01-05T00:00:00", "1.0.0", 8});
    bool wellFormed = false;
    bool chart = false;
    const QList<QList<QStringList>> t = tables(page, wellFormed, chart);
    QVERIFY(wellFormed);
    QVERIFY(!chart);
    QCOMPARE(t.size(), 3); // summary, tests not passed, sets
    // The summary: heading row, then the ranking, XXH3 before Additive.
    QCOMPARE(t[0].size(), 3);
    QCOMPARE(t[0][1].mid(0, 2), QStringList({"1", "XXH3"}));
    QCOMPARE(t[0][2].mid(0, 2), QStringList({"2", "Additive"}));
    const engine::BatteryFunction& additive = battery.functions[0];
    QCOMPARE(t[0][2][2], QString::number(additive.testsPassed));
    QCOMPARE(t[0][2][3], QString::number(additive.testsRun));
    QCOMPARE(t[0][2][6], QStringLiteral("fail"));
    // Every test not passed, under its set.
    QVERIFY(t[1].contains(QStringList({"Additive", "twobytes:2", "Collisions", "fail"})));
    QVERIFY(!t[1].contains(QStringList({"Additive", "zeroes:64", "Collisions", "fail"})));
    QCOMPARE(t[2].size(), 3);
    QCOMPARE(t[2][1], QStringList({"zeroes:64", "64", "2016"}));
}

QTEST_GUILESS_MAIN(TestBatteryPage)
#include "tst_battery_page.moc"
