#pragma once
// The report page as its tests read it: one pass of an XML reader over the
// XHTML, which fails on a page that is not well-formed, gathering the parts
// the tests look at: the sections and their charts, the scripts, the words
// shown as code, the escaped bytes and the summary table.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>
#include <utility>
#include <vector>

namespace hashdemo::test {

struct ReportPage {
    QString error; // the parser's, "line N: message", empty when well-formed
    QString rootNamespace;
    QString title;                // the <title> of <head>, not those of the charts
    QString heading;              // the <h1>'s text, its children's included
    int sections = 0;             // <section class="function">
    std::vector<int> charts;      // the <svg> charts of each function section
    std::vector<int> speedCharts; // the <svg> charts of each <section class="speed">
    int scripts = 0;
    QStringList code;      // every <code>'s text, escaped-byte spans included
    QStringList byteSpans; // the text of every <span class="byte">
    // The summary table: its column headings, and its rows by function,
    // each cell's text and data-value.
    QStringList headings;
    std::map<QString, QStringList> rowTexts;
    std::map<QString, QStringList> rowValues;
    // Every id attribute in the page, charts' included, in page order.
    QStringList ids;
    // Every <details>: its class, its <summary>'s text and the rows of its
    // table's body, in page order.
    struct Details {
        QString kind;
        QString summary;
        int rows = 0;
    };
    std::vector<Details> details;
};

namespace report_reader {

// The reader's place in the page: the parts gathered so far and the open
// elements around the reader, which decide where the next part belongs.
struct Cursor {
    explicit Cursor(const QByteArray& bytes) : xml(bytes) {}

    QXmlStreamReader xml;
    ReportPage page;
    // The open elements' names; an element read whole by readElementText()
    // is never pushed, its end having been read with it.
    QStringList open;
    std::vector<int>* sectionCharts = nullptr; // the open section's count
    qsizetype sectionDepth = -1;
    bool inSummary = false;
    bool inHead = false;
    QString function;
    QString code;
    bool inCode = false;
};

// What a start element's reader did with it: left it to others, kept it
// open, or read it through its end.
enum class Start { Unclaimed, Opened, ReadWhole };

// Records the root's namespace and the element's id, as every element
// counts for both whatever else reads it.
inline void noteRootAndId(Cursor& c, const QXmlStreamAttributes& attributes) {
    if (c.open.isEmpty()) {
        c.page.rootNamespace = c.xml.namespaceUri().toString();
    }
    if (attributes.hasAttribute(QStringLiteral("id"))) {
        c.page.ids << attributes.value(QStringLiteral("id")).toString();
    }
}

// Gathers a <details>, its <summary> and its body's rows; returns true when
// it read the element whole, so that nothing else reads it.
inline bool readDetailsStart(Cursor& c, const QString& name, QStringView kind) {
    if (name == u"details") {
        c.page.details.push_back({kind.toString(), {}, 0});
    } else if (name == u"summary" && c.open.contains(QStringLiteral("details"))) {
        c.page.details.back().summary = c.xml.readElementText();
        return true;
    } else if (name == u"tr" && c.open.contains(QStringLiteral("details")) &&
               c.open.back() == u"tbody") {
        ++c.page.details.back().rows;
    }
    return false;
}

// Gathers the summary table's headings and cells, reading each cell whole
// so that its children count for nothing else.
inline Start readSummaryTableStart(Cursor& c, const QString& name,
                                   const QXmlStreamAttributes& attributes) {
    if (name == u"table" && attributes.value(QStringLiteral("id")) == u"summary-table") {
        c.inSummary = true;
        return Start::Opened;
    }
    if (!c.inSummary) {
        return Start::Unclaimed;
    }
    if (name == u"thead") {
        c.inHead = true;
        return Start::Opened;
    }
    if (c.inHead && name == u"th") {
        c.page.headings << c.xml.readElementText();
        return Start::ReadWhole;
    }
    if (name == u"th") {
        c.function = attributes.value(QStringLiteral("data-value")).toString();
        c.xml.readElementText(QXmlStreamReader::IncludeChildElements);
        return Start::ReadWhole;
    }
    if (name == u"td") {
        c.page.rowValues[c.function] << attributes.value(QStringLiteral("data-value")).toString();
        c.page.rowTexts[c.function] << c.xml.readElementText();
        return Start::ReadWhole;
    }
    return Start::Unclaimed;
}

// Opens a function or speed section, or counts a chart of the open one, so
// that each chart counts for the section around it; returns true when it
// did either, so that the element is kept open and read by nothing else.
inline bool readSectionStart(Cursor& c, const QString& name, QStringView kind) {
    if (name == u"section" && (kind == u"function" || kind == u"speed")) {
        if (kind == u"function") {
            ++c.page.sections;
            c.sectionCharts = &c.page.charts;
        } else {
            c.sectionCharts = &c.page.speedCharts;
        }
        c.sectionCharts->push_back(0);
        c.sectionDepth = c.open.size();
        return true;
    }
    if (name == u"svg" && c.sectionCharts != nullptr) {
        ++c.sectionCharts->back();
        return true;
    }
    return false;
}

// Gathers the scripts, the code, the escaped bytes, the title and the
// heading; returns true when it read the element whole.
inline bool readTextStart(Cursor& c, const QString& name, QStringView kind) {
    if (name == u"script") {
        ++c.page.scripts;
    } else if (name == u"code") {
        c.inCode = true;
        c.code.clear();
    } else if (name == u"span" && kind == u"byte") {
        c.page.byteSpans << c.xml.readElementText();
        if (c.inCode) {
            c.code += c.page.byteSpans.back();
        }
        return true;
    } else if (name == u"title" && !c.open.isEmpty() && c.open.back() == u"head") {
        c.page.title = c.xml.readElementText();
        return true;
    } else if (name == u"h1") {
        c.page.heading = c.xml.readElementText(QXmlStreamReader::IncludeChildElements);
        return true;
    }
    return false;
}

// Reads a start element into the page and keeps it open unless one of the
// readers read it whole.
inline void readStartElement(Cursor& c) {
    const QString name = c.xml.name().toString();
    const auto attributes = c.xml.attributes();
    const QStringView kind = attributes.value(QStringLiteral("class"));
    noteRootAndId(c, attributes);
    if (readDetailsStart(c, name, kind)) {
        return;
    }
    const Start table = readSummaryTableStart(c, name, attributes);
    if (table == Start::ReadWhole) {
        return;
    }
    if (table == Start::Unclaimed && !readSectionStart(c, name, kind) &&
        readTextStart(c, name, kind)) {
        return;
    }
    c.open << name;
}

// Closes the open element and whatever part of the page it held.
inline void readEndElement(Cursor& c) {
    c.open.removeLast();
    if (c.open.size() == c.sectionDepth) {
        c.sectionCharts = nullptr;
        c.sectionDepth = -1;
    }
    if (c.xml.name() == u"table") {
        c.inSummary = false;
    } else if (c.xml.name() == u"thead") {
        c.inHead = false;
    } else if (c.xml.name() == u"code") {
        c.inCode = false;
        c.page.code << c.code;
    }
}

} // namespace report_reader

inline ReportPage readReportPage(const QByteArray& bytes) {
    report_reader::Cursor c(bytes);
    while (!c.xml.atEnd()) {
        c.xml.readNext();
        if (c.xml.isStartElement()) {
            report_reader::readStartElement(c);
        } else if (c.xml.isEndElement() && !c.open.isEmpty()) {
            report_reader::readEndElement(c);
        } else if (c.xml.isCharacters() && c.inCode) {
            c.code += c.xml.text();
        }
    }
    if (c.xml.hasError()) {
        c.page.error =
            QStringLiteral("line %1: %2").arg(c.xml.lineNumber()).arg(c.xml.errorString());
    }
    return std::move(c.page);
}

} // namespace hashdemo::test
