// The window and the batch tool show the same texts for the same file and
// function. The window runs as a user runs it, so this test runs with a
// QApplication (offscreen).

#include "cli/batch_output.h"
#include "cli/batch_run.h"
#include "tests/support/tool_process.h"
#include "tests/support/window_probe.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace hashdemo;
using namespace hashdemo::cli;

namespace {

template <std::size_t N> QStringList qStrings(const std::array<std::string, N>& texts) {
    QStringList list;
    for (const std::string& t : texts) {
        list << QString::fromStdString(t);
    }
    return list;
}

template <std::size_t N>
QStringList jsonTexts(const QJsonObject& page, const std::array<const char*, N>& labels) {
    QStringList list;
    for (const char* label : labels) {
        list << page[QString::fromLatin1(label)].toString(QStringLiteral("(missing)"));
    }
    return list;
}

} // namespace

class TestWindowAgreement : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAndToolAgree_data();
    void windowAndToolAgree();

private:
    test::FixtureDir dir_;
};

void TestWindowAgreement::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(dir_.write("collisions.txt", test::kAdditiveCollisions));
    QVERIFY(dir_.write("anagrams.txt", test::kAnagramBytes));
    QVERIFY(dir_.write("binary.bin", test::kBinaryBytes));
    QVERIFY(dir_.write("many.txt", test::manyWords()));
}

void TestWindowAgreement::windowAndToolAgree_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");

    QTest::newRow("collision example, Additive") << "collisions.txt" << 1;
    QTest::newRow("anagrams, Murmur") << "anagrams.txt" << 8;
    QTest::newRow("any bytes, Orvane") << "binary.bin" << 10;
    QTest::newRow("20000 words, Fowler-Noll-Vo") << "many.txt" << 7;
    QTest::newRow("20000 words, One-at-a-Time") << "many.txt" << 3;
}

// The window runs as a user runs it (choose the function, load, wait for
// "Run Test", click); the tool loads and hashes the same file on its own.
// Statistics and collisions must match text for text. Times are measured
// anew by each, so the tool's Timing texts are checked on the window's own
// time list: the same numbers must give the same texts.
void TestWindowAgreement::windowAndToolAgree() {
    QFETCH(QString, file);
    QFETCH(int, code);
    const QString path = dir_.path(file);

    int beeps = 0;
    QStringList messages;
    wind_demo::Seams seams;
    seams.chooseFile = [&](QWidget*) { return QString(path); };
    seams.beep = [&] { ++beeps; };
    seams.showMessage = [&](QWidget*, const QString& text) { messages << text; };
    seams.requestQuit = [](int) {};
    WindowProbe window(seams);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* popup = window.find<QComboBox>("pop_hash");
    const int row = popup->findData(QVariant::fromValue<std::int32_t>(code));
    QVERIFY(row >= 0);
    popup->setCurrentIndex(row);
    window.find<QPushButton>("btn_file")->click();
    auto* run = window.find<QPushButton>("btn_demo");
    QTRY_VERIFY_WITH_TIMEOUT(run->isEnabled(), 5000);
    run->click();
    QCOMPARE(beeps, 1);
    QCOMPARE(messages, QStringList());

    const auto shown = [&](const char* name, int count) {
        QStringList texts;
        for (int i = 0; i < count; ++i) {
            texts << window.find<QLabel>(name, i)->text();
        }
        return texts;
    };
    const QStringList windowStat = shown("fld_stat", 6);
    const QStringList windowColl = shown("fld_coll", 6);
    const QStringList windowTime = shown("fld_time", 3);

    WordList words;
    const LoadResult loaded = loadWordFile(path, words);
    QVERIFY(loaded.ok);
    const FunctionChoice function = cli::chooseFunctions(QString::number(code))->front();
    const HashLists own = hashWords(words, code);
    const FileSummary summary =
        summarise(QFileInfo(path).fileName(), loaded.fields, words, own.hashes);
    QVERIFY(own.hashes == window.pHsh);

    const FunctionResults tool = analyse(function, words, summary, own);
    QCOMPARE(qStrings(tool.statTexts), windowStat);
    QCOMPARE(qStrings(tool.collTexts), windowColl);
    const FunctionResults onWindowTimes =
        analyse(function, words, summary, HashLists{window.pHsh, window.pSec});
    QCOMPARE(qStrings(onWindowTimes.timeTexts), windowTime);

    // The file report: the window's label, line for line.
    const QStringList report = QString::fromStdString(fileText(summary)).split('\n');
    const QStringList label =
        window.find<QLabel>("lbl_demo", layout::kFileInfoLabel)->text().split('\n');
    QCOMPARE(report.mid(0, 2), label.mid(0, 2));

    // And the executable itself.
    const test::ToolRun process =
        test::runTool({"--format", "json", "-f", QString::number(code), path});
    QCOMPARE(process.exitCode, 0);
    const QJsonObject result =
        QJsonDocument::fromJson(process.out).object()["results"].toArray().at(0).toObject();
    QCOMPARE(jsonTexts(result["statistics"].toObject(), kStatLabels), windowStat);
    QCOMPARE(jsonTexts(result["collisions"].toObject(), kCollLabels), windowColl);
    QCOMPARE(result["function"].toString(), popup->currentText());
}

QTEST_MAIN(TestWindowAgreement)
#include "tst_window_agreement.moc"
