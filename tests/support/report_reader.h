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

inline ReportPage readReportPage(const QByteArray& bytes) {
    ReportPage page;
    QXmlStreamReader xml(bytes);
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
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            const auto attributes = xml.attributes();
            const QStringView kind = attributes.value(QStringLiteral("class"));
            if (open.isEmpty()) {
                page.rootNamespace = xml.namespaceUri().toString();
            }
            if (attributes.hasAttribute(QStringLiteral("id"))) {
                page.ids << attributes.value(QStringLiteral("id")).toString();
            }
            if (name == u"details") {
                page.details.push_back({kind.toString(), {}, 0});
            } else if (name == u"summary" && open.contains(QStringLiteral("details"))) {
                page.details.back().summary = xml.readElementText();
                continue;
            } else if (name == u"tr" && open.contains(QStringLiteral("details")) &&
                       open.back() == u"tbody") {
                ++page.details.back().rows;
            }
            if (name == u"table" && attributes.value(QStringLiteral("id")) == u"summary-table") {
                inSummary = true;
            } else if (inSummary && name == u"thead") {
                inHead = true;
            } else if (inSummary && inHead && name == u"th") {
                page.headings << xml.readElementText();
                continue;
            } else if (inSummary && name == u"th") {
                function = attributes.value(QStringLiteral("data-value")).toString();
                xml.readElementText(QXmlStreamReader::IncludeChildElements);
                continue;
            } else if (inSummary && name == u"td") {
                page.rowValues[function]
                    << attributes.value(QStringLiteral("data-value")).toString();
                page.rowTexts[function] << xml.readElementText();
                continue;
            } else if (name == u"section" && (kind == u"function" || kind == u"speed")) {
                if (kind == u"function") {
                    ++page.sections;
                    sectionCharts = &page.charts;
                } else {
                    sectionCharts = &page.speedCharts;
                }
                sectionCharts->push_back(0);
                sectionDepth = open.size();
            } else if (name == u"svg" && sectionCharts != nullptr) {
                ++sectionCharts->back();
            } else if (name == u"script") {
                ++page.scripts;
            } else if (name == u"code") {
                inCode = true;
                code.clear();
            } else if (name == u"span" && kind == u"byte") {
                page.byteSpans << xml.readElementText();
                if (inCode) {
                    code += page.byteSpans.back();
                }
                continue;
            } else if (name == u"title" && !open.isEmpty() && open.back() == u"head") {
                page.title = xml.readElementText();
                continue;
            } else if (name == u"h1") {
                page.heading = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                continue;
            }
            open << name;
        } else if (xml.isEndElement() && !open.isEmpty()) {
            open.removeLast();
            if (open.size() == sectionDepth) {
                sectionCharts = nullptr;
                sectionDepth = -1;
            }
            if (xml.name() == u"table") {
                inSummary = false;
            } else if (xml.name() == u"thead") {
                inHead = false;
            } else if (xml.name() == u"code") {
                inCode = false;
                page.code << code;
            }
        } else if (xml.isCharacters() && inCode) {
            code += xml.text();
        }
    }
    if (xml.hasError()) {
        page.error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    }
    return page;
}

} // namespace hashdemo::test
