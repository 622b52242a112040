#pragma once
// QSvgGenerator writes a group with the painter's whole state for every
// item it draws, and most of those groups are empty: a chart of thousands
// of items comes out at megabytes. This rewrites such a document, element by
// element, into an XML writer, with the same drawing: no declaration or
// description, no empty group, no font attributes on groups (every <text>
// carries its own), no opacity a parent already gives, and a group around a
// single rectangle folded into the rectangle.

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

namespace hashdemo::report {

// Writes the document's <svg> element into `xml` (sized in pixels by its
// viewBox), every id in it and every reference to one prefixed with
// `idPrefix`: give each chart of a page its own. Throws std::runtime_error
// when `svg` does not parse.
void writeCompactSvg(QXmlStreamWriter& xml, const QByteArray& svg, const QString& idPrefix = {});

} // namespace hashdemo::report
