/*
 * Renders one battery result as a complete XHTML page in memory. batteryPage owns the buffer and
 * the stream writer, and the section writers append to that one writer in reading order: facts,
 * ranking, tests not passed, key sets. They share no state but the writer's stack of open
 * elements, so each must close exactly what it opens or the sections after it nest wrongly. The
 * ranking and the failures refer to functions, sets and tests by index, and those indices are
 * resolved here as the rows are written.
 */
#include "report/battery_page.h"

#include "engine/number_text.h"
#include "quality/test_table.h"
#include "report/page.h"

#include <QXmlStreamWriter>

#include <cstdint>

namespace hashdemo::report {

namespace {

// The element name is read as Latin-1; the writer escapes the text, so a name holding "<" or "&"
// cannot break the markup.
void writeText(QXmlStreamWriter& xml, const char* element, const QString& text) {
    xml.writeTextElement(QLatin1String(element), text);
}

// A cell, its class naming a verdict where it shows one.
void writeCell(QXmlStreamWriter& xml, const QString& text, const QString& cssClass = {}) {
    // Opened by hand, not through writeText, because writeTextElement has no place for an
    // attribute.
    xml.writeStartElement(QStringLiteral("td"));
    if (!cssClass.isEmpty()) {
        // Attributes must come before any text: once characters are written the start tag is
        // closed.
        xml.writeAttribute(QStringLiteral("class"), cssClass);
    }
    xml.writeCharacters(text);
    xml.writeEndElement();
}

// Takes the headings in column order; nothing ties their number to the cells, so a column added to
// a table needs both its heading here and its cell in the row loop.
void writeHeadings(QXmlStreamWriter& xml, std::initializer_list<const char*> headings) {
    xml.writeStartElement(QStringLiteral("thead"));
    xml.writeStartElement(QStringLiteral("tr"));
    for (const char* h : headings) {
        writeText(xml, "th", QLatin1String(h));
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

QString keysText(const std::string& keys) {
    return QString::fromStdString(keys);
}

// The totals are summed from the same per-set figures that writeSets prints, so the header agrees
// with the sum of that table's columns: sets of 1000 and 500 keys show 1500.
void writeHeader(QXmlStreamWriter& xml, const engine::BatteryResult& b, const BatteryFacts& f) {
    xml.writeStartElement(QStringLiteral("header"));
    writeText(xml, "h1", QStringLiteral("Hash functions on the battery of generated keys"));
    xml.writeStartElement(QStringLiteral("dl"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("facts"));
    std::int64_t keys = 0;
    std::int64_t bytes = 0;
    for (const engine::BatterySet& set : b.sets) {
        keys += static_cast<std::int64_t>(set.file.words);
        bytes += set.file.bytes;
    }
    // Writes one dt/dd pair, so it may be called only while the dl is open; the order of the calls
    // is the order on the page.
    const auto fact = [&](const char* term, const QString& value) {
        writeText(xml, "dt", QLatin1String(term));
        writeText(xml, "dd", value);
    };
    fact("Keys", QStringLiteral("standard (--keys standard)"));
    fact("Key sets", QString::number(b.sets.size()));
    fact("Keys generated", QString::number(keys));
    fact("Bytes in keys", QString::number(bytes));
    fact("Date", f.date);
    fact("Program version", f.version);
    fact("Cores", QString::number(f.cores));
    xml.writeEndElement(); // dl
    xml.writeEndElement(); // header
}

void writeSets(QXmlStreamWriter& xml, const engine::BatteryResult& b) {
    writeText(xml, "h2", QStringLiteral("Key sets"));
    xml.writeStartElement(QStringLiteral("table"));
    writeHeadings(xml, {"Keys", "Keys generated", "Bytes in keys"});
    xml.writeStartElement(QStringLiteral("tbody"));
    for (const engine::BatterySet& set : b.sets) {
        xml.writeStartElement(QStringLiteral("tr"));
        writeText(xml, "th", keysText(set.keys));
        writeCell(xml, QString::number(set.file.words));
        writeCell(xml, QString::number(set.file.bytes));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // tbody
    xml.writeEndElement(); // table
}

void writeSummary(QXmlStreamWriter& xml, const engine::BatteryResult& b) {
    writeText(xml, "h2", QStringLiteral("Summary"));
    writeText(xml, "p",
              QStringLiteral("The quality tests on every set; the functions ranked by their "
                             "verdicts over every set, then by their clock-free time per key "
                             "(each set weighed by its keys), as a word file's ranking."));
    xml.writeStartElement(QStringLiteral("table"));
    writeHeadings(xml, {"Rank", "Function", "Tests passed", "Tests run", "Fails", "Warns",
                        "Worst verdict", "ns/key"});
    xml.writeStartElement(QStringLiteral("tbody"));
    // ranking holds indices into functions, best first: with {2, 0, 1}, functions[2] gets the row
    // of rank 1. The place counts from 0, hence the + 1 below.
    for (std::size_t place = 0; place < b.ranking.size(); ++place) {
        const engine::BatteryFunction& f = b.functions[b.ranking[place]];
        const QString worst = QLatin1String(quality::verdictName(f.worst));
        xml.writeStartElement(QStringLiteral("tr"));
        writeCell(xml, QString::number(place + 1));
        writeText(xml, "th", f.function.name);
        writeCell(xml, QString::number(f.testsPassed));
        writeCell(xml, QString::number(f.testsRun));
        writeCell(xml, QString::number(f.fails));
        writeCell(xml, QString::number(f.warns));
        // The verdict's name is both the text and the CSS class, so renaming a verdict also
        // changes what a style rule must select.
        writeCell(xml, worst, worst);
        writeCell(xml,
                  QString::fromStdString(text::fixedText(f.nsPerKey, 1, text::NonFinite::Named)));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // tbody
    xml.writeEndElement(); // table
}

void writeFailures(QXmlStreamWriter& xml, const engine::BatteryResult& b) {
    writeText(xml, "h2", QStringLiteral("Tests not passed"));
    // Looks through every function first, so that a battery without failures gets a sentence
    // instead of a table with headings and no rows.
    bool any = false;
    for (const engine::BatteryFunction& f : b.functions) {
        any = any || !f.failures.empty();
    }
    if (!any) {
        writeText(xml, "p", QStringLiteral("Every function passes every test on every set."));
        return;
    }
    xml.writeStartElement(QStringLiteral("table"));
    writeHeadings(xml, {"Function", "Keys", "Test", "Verdict"});
    xml.writeStartElement(QStringLiteral("tbody"));
    // Rows follow the ranking, not the order of functions, so both tables list functions alike;
    // one with three failures takes three rows, its name repeated in each.
    for (const std::size_t i : b.ranking) {
        const engine::BatteryFunction& f = b.functions[i];
        for (const engine::BatteryFailure& failure : f.failures) {
            const QString verdict = QLatin1String(quality::verdictName(failure.verdict));
            xml.writeStartElement(QStringLiteral("tr"));
            writeText(xml, "th", f.function.name);
            // set and test are positions in b.sets and kQualityTests, used without a range check:
            // the result must come with the same sets and test table it was made from.
            writeCell(xml, keysText(b.sets[failure.set].keys));
            writeCell(xml, QLatin1String(quality::kQualityTests[failure.test].column));
            writeCell(xml, verdict, verdict);
            xml.writeEndElement();
        }
    }
    xml.writeEndElement(); // tbody
    xml.writeEndElement(); // table
}

} // namespace

QByteArray batteryPage(const engine::BatteryResult& battery, const BatteryFacts& facts) {
    QByteArray page;
    QXmlStreamWriter xml(&page);
    // No indentation or line breaks are added between elements, which keeps the page small and its
    // text free of stray whitespace.
    xml.setAutoFormatting(false);
    // Leaves html and head open: the title and style below go into that head, and both elements
    // are closed in this function.
    startPage(xml);
    writeText(xml, "title", QStringLiteral("Hash report: keys standard"));
    writeText(xml, "style", QLatin1String(pageStyle()));
    xml.writeEndElement(); // head
    xml.writeStartElement(QStringLiteral("body"));
    writeHeader(xml, battery, facts);
    writeSummary(xml, battery);
    writeFailures(xml, battery);
    writeSets(xml, battery);
    xml.writeEndElement(); // body
    xml.writeEndElement(); // html
    // Ends the document; the writer would also close here any element still open, which can hide a
    // missing end in a section.
    xml.writeEndDocument();
    return page;
}

} // namespace hashdemo::report
