// The report as a new reader uses it, run through the tool: each function's
// widths and bucket rows in collapsed tables with as many rows as the JSON
// output has, the neighbouring words' figures, the guide to the figures, ids
// unique across the whole page (charts' gradients included) with every
// reference pointing at one of them, and no negative zero.

#include "hash/hash_functions.h"
#include "tests/support/report_reader.h"
#include "tests/support/tool_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using hashdemo::test::runTool;
using hashdemo::test::ToolRun;

} // namespace

class TestReportReadable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // URL paths and e-mail addresses, alike but for a number: some
        // function's log2 p is a hair below zero, which must read "0.0".
        QFile words(dir_.filePath("keys.txt"));
        QVERIFY(words.open(QIODevice::WriteOnly));
        for (int i = 0; i < 2000; ++i) {
            words.write(i % 2 ? QStringLiteral("user%1@example.com\n").arg(i).toUtf8()
                              : QStringLiteral("/user/%1/profile\n").arg(i).toUtf8());
        }
        words.close();
        const ToolRun report = runTool({"--report", dir_.filePath("report.html"), "--speed",
                                        "--quick", dir_.filePath("keys.txt")});
        QCOMPARE(report.exitCode, 0);
        QFile page(dir_.filePath("report.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        bytes_ = page.readAll();
        page_ = hashdemo::test::readReportPage(bytes_);
        QCOMPARE(page_.error, QString());
        const ToolRun json =
            runTool({"-f", "every", "--quality", "--format", "json", dir_.filePath("keys.txt")});
        QCOMPARE(json.exitCode, 0);
        results_ = QJsonDocument::fromJson(json.out).object()["results"].toArray();
        QCOMPARE(results_.size(), static_cast<qsizetype>(hashdemo::everyHashFunction().size()));
    }

    // Two collapsed tables per function, widths then buckets, each with the
    // rows of its own test: a table filled from the other test, or a row
    // lost at either end, shows in the count.
    void rowTables() {
        QCOMPARE(page_.details.size(), 2 * static_cast<std::size_t>(results_.size()));
        for (qsizetype f = 0; f < results_.size(); ++f) {
            const QJsonObject quality = results_[f].toObject()["quality"].toObject();
            const auto& widths = page_.details[static_cast<std::size_t>(2 * f)];
            const auto& buckets = page_.details[static_cast<std::size_t>(2 * f + 1)];
            QCOMPARE(widths.kind, QStringLiteral("widths"));
            QCOMPARE(buckets.kind, QStringLiteral("buckets"));
            const auto widthRows = quality["widths"].toObject()["rows"].toArray().size();
            const auto bucketRows = quality["buckets"].toObject()["rows"].toArray().size();
            QVERIFY(widthRows != bucketRows); // else the pairing would go unseen
            QCOMPARE(widths.rows, widthRows);
            QCOMPARE(buckets.rows, bucketRows);
            QVERIFY2(widths.summary.contains(QStringLiteral("%1 rows").arg(widthRows)),
                     qPrintable(widths.summary));
            QVERIFY(widths.summary.endsWith(quality["widths"].toObject()["verdict"].toString()));
        }
    }

    // The neighbouring words' average output change, as the JSON has it.
    void neighbouringWords() {
        for (const QJsonValue r : results_) {
            const double bits = r.toObject()["quality"]
                                    .toObject()["consecutive"]
                                    .toObject()["average_output_bits"]
                                    .toDouble();
            QVERIFY(bytes_.contains(
                QStringLiteral("<td>%1</td>").arg(QString::number(bits, 'f', 2)).toUtf8()));
        }
        QCOMPARE(bytes_.count("<h3>Neighbouring words</h3>"), results_.size());
    }

    void readingTheFigures() {
        QVERIFY(page_.ids.contains(QStringLiteral("reading")));
        for (const char* term : {"Unique and distinct", "value @ count", "Low and high bits",
                                 "Widths and bucket rows", "Heat-map cell"}) {
            QVERIFY2(bytes_.contains(QByteArray("<dt>") + term + "</dt>"), term);
        }
    }

    // Each id at most one time in the page: every chart's SVG names its gradient
    // "gradient1", and a browser may paint one chart with another's. Every
    // url(#...) must still find its id.
    void idsUniqueAndResolved() {
        QSet<QString> seen;
        for (const QString& id : page_.ids) {
            QVERIFY2(!seen.contains(id), qPrintable(id));
            seen.insert(id);
        }
        QVERIFY(seen.size() > results_.size()); // the charts' ids are there too
        const QRegularExpression reference(QStringLiteral("url\\(#([^)]+)\\)"));
        int references = 0;
        for (auto it = reference.globalMatch(QString::fromUtf8(bytes_)); it.hasNext();) {
            const QString id = it.next().captured(1);
            QVERIFY2(seen.contains(id), qPrintable(id));
            ++references;
        }
        QVERIFY(references > 0);
    }

    void noNegativeZero() {
        const QRegularExpression negativeZero(QStringLiteral("(>|\"|\\s)-0(\\.0*)?(?![\\d.])"));
        const QString page = QString::fromUtf8(bytes_);
        const QRegularExpressionMatch m = negativeZero.match(page);
        QVERIFY2(!m.hasMatch(),
                 qPrintable(page.mid(std::max<qsizetype>(0, m.capturedStart() - 80), 160)));
    }

private:
    QTemporaryDir dir_;
    QByteArray bytes_;
    hashdemo::test::ReportPage page_;
    QJsonArray results_;
};

QTEST_GUILESS_MAIN(TestReportReadable)
#include "tst_report_readable.moc"
