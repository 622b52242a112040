/*
 * Copies one SVG document token by token into the caller's XML writer, leaving out what does not
 * change the drawing. writeCompactSvg() reads the tokens and passes them in document order to a
 * Compactor, which keeps a stack of the open elements. A group's start tag waits until something
 * inside it is written, so an empty group leaves no trace. A rectangle that comes first in its
 * group is held back as well, and if it proves to be alone the two become one element.
 */
#include "report/svg_compact.h"

#include <QPointF>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hashdemo::report {

namespace {

// Both start at 1, SVG's initial value, so an outermost opacity of "1" is dropped. Values are
// compared as text: "1.0" would be kept.
struct Inherited {
    QString fillOpacity = QStringLiteral("1");
    QString strokeOpacity = QStringLiteral("1");
};

struct Open {
    QString name;
    QXmlStreamAttributes attributes; // as they will be written
    Inherited inherited;             // what the element's children inherit
    bool written = false;            // start tag written (groups wait for a child)
    // Child elements started so far, including groups that end up unwritten.
    int children = 0;
    bool heldRect = false; // a rectangle kept back until its group is known to hold nothing else
};

bool isFont(QStringView name) {
    return name == u"font-family" || name == u"font-size" || name == u"font-weight" ||
           name == u"font-style";
}

// The attributes without what the parent already gives; `inherited` becomes
// what the element's own children inherit.
QXmlStreamAttributes clean(const QXmlStreamAttributes& in, bool group, Inherited& inherited) {
    QXmlStreamAttributes out;
    for (const QXmlStreamAttribute& a : in) {
        const QStringView name = a.qualifiedName();
        // Dropping a group's font relies on text elements carrying their own font attributes.
        if (group && isFont(name)) {
            continue;
        }
        if (group && name == u"transform" && a.value() == u"matrix(1,0,0,1,0,0)") {
            continue;
        }
        // An opacity is written only where it changes. Under a parent at 0.5, a group with "1"
        // keeps the attribute and `inherited` becomes "1", so a "1" on its child is then dropped.
        if (name == u"fill-opacity") {
            if (a.value() == inherited.fillOpacity) {
                continue;
            }
            inherited.fillOpacity = a.value().toString();
        } else if (name == u"stroke-opacity") {
            if (a.value() == inherited.strokeOpacity) {
                continue;
            }
            inherited.strokeOpacity = a.value().toString();
        }
        out.append(a);
    }
    return out;
}

// matrix(1,0,0,1,tx,ty) as (tx, ty); nothing for any other transform.
std::optional<QPointF> translation(const QXmlStreamAttributes& attributes) {
    // No transform counts as a zero shift, which also covers the identity matrix clean() removed
    // from a group.
    if (!attributes.hasAttribute(QStringLiteral("transform"))) {
        return QPointF(0, 0);
    }
    const QStringView t = attributes.value(QStringLiteral("transform"));
    const QStringView prefix = u"matrix(1,0,0,1,";
    if (!t.startsWith(prefix) || !t.endsWith(u')')) {
        return std::nullopt;
    }
    // "matrix(1,0,0,1,12.5,3)" leaves "12.5,3", hence two parts. The length cannot go negative: a
    // text with this prefix that ends in ")" is longer than the prefix.
    const QList<QStringView> parts = t.mid(prefix.size(), t.size() - prefix.size() - 1).split(u',');
    bool okX = false;
    bool okY = false;
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const double x = parts[0].toDouble(&okX);
    const double y = parts[1].toDouble(&okY);
    if (!okX || !okY) {
        return std::nullopt;
    }
    return QPointF(x, y);
}

// The attributes with every id and every reference to one ("url(#id)",
// "#id" in an href) given `prefix`: ids must be unique in the whole page,
// or a browser may paint one chart with another's gradient.
QXmlStreamAttributes withPrefixedIds(const QXmlStreamAttributes& in, const QString& prefix) {
    if (prefix.isEmpty()) {
        return in;
    }
    QXmlStreamAttributes out;
    for (const QXmlStreamAttribute& a : in) {
        const QString name = a.qualifiedName().toString();
        QString value = a.value().toString();
        if (name == u"id") {
            value.prepend(prefix);
        } else if ((name == u"href" || name == u"xlink:href") && value.startsWith(u'#')) {
            // The prefix goes behind the "#": with "c2-", "#g1" becomes "#c2-g1", matching the
            // renamed id.
            value.insert(1, prefix);
        } else {
            value.replace(QStringLiteral("url(#"), QStringLiteral("url(#") + prefix);
        }
        out.append(name, value);
    }
    return out;
}

// While held_ is set, the rectangle's group is the innermost open group, so at most one rectangle
// is ever held.
class Compactor {
public:
    Compactor(QXmlStreamWriter& xml, QString idPrefix)
        : xml_(xml), idPrefix_(std::move(idPrefix)) {}

    void start(const QString& name, const QXmlStreamAttributes& given) {
        const QXmlStreamAttributes attributes = withPrefixedIds(given, idPrefix_);
        if (held_) {
            // The group goes on after its rectangle: both are written.
            flush();
            // flush() has to come first so that the group's start tag precedes the rectangle, and
            // both must happen before the new element is pushed, while stack_.back() still gives
            // the opacities the rectangle inherits.
            writeRect(*held_, stack_.back().inherited);
            held_.reset();
        }
        // Points into stack_, so it must not be used after a push_back(), which may move the
        // elements.
        Open* parent = stack_.empty() ? nullptr : &stack_.back();
        Inherited inherited = parent ? parent->inherited : Inherited{};
        if (parent) {
            ++parent->children;
        }
        // Held only as the first child of a group not yet written; a second rectangle finds
        // children at 2 and takes the ordinary way.
        if (name == u"rect" && parent && parent->name == u"g" && !parent->written &&
            parent->children == 1) {
            held_ = attributes;
            // The placeholder gives the rectangle's end tag an entry to pop. The attributes stay
            // uncleaned in held_, because what they inherit depends on whether the group is folded
            // away.
            stack_.push_back({name, {}, inherited, false, 0, true});
            return;
        }
        Open element{name, {}, inherited, false, 0, false};
        if (name == u"svg") {
            element.attributes = svgAttributes(attributes);
        } else {
            // element.inherited goes in with the parent's opacities and comes out with those for
            // the element's own children.
            element.attributes = clean(attributes, name == u"g", element.inherited);
        }
        stack_.push_back(element);
        // Anything but a group is written at once, together with the groups still waiting around
        // it.
        if (name != u"g") {
            flush();
        }
    }

    void end() {
        Open element = stack_.back();
        stack_.pop_back();
        if (element.heldRect) {
            return; // still held: the next token tells whether it is alone
        }
        if (held_) {
            // A group whose one child is the held rectangle.
            const std::optional<QPointF> shift = translation(element.attributes);
            // A rectangle with its own transform cannot be folded: under a scale of 2, adding a
            // group shift of 10 to x would move it by 20.
            if (!element.written && shift && !held_->hasAttribute(QStringLiteral("transform"))) {
                writeFolded(element, *held_, *shift);
                held_.reset();
                return;
            }
            // The group goes back on the stack so that flush() writes its start tag and the
            // rectangle is cleaned against its opacities. The local copy's `written` stays false,
            // so the end tag is written here directly.
            stack_.push_back(element);
            flush();
            writeRect(*held_, stack_.back().inherited);
            held_.reset();
            stack_.pop_back();
            xml_.writeEndElement();
            return;
        }
        // An end tag for an unwritten group would close some outer element instead.
        if (element.written) {
            xml_.writeEndElement();
        }
    }

    void text(QStringView text) {
        // White space between elements is only layout, but directly inside a text element it is
        // part of what is drawn.
        if (text.trimmed().isEmpty() && (stack_.empty() || stack_.back().name != u"text")) {
            return;
        }
        flush();
        xml_.writeCharacters(text.toString());
    }

private:
    static QXmlStreamAttributes svgAttributes(const QXmlStreamAttributes& in) {
        QXmlStreamAttributes out;
        // "0 0 640 400" gives width 640 and height 400. Unless the split at spaces yields four
        // parts, the given width and height stay.
        const QStringList box = in.value(QStringLiteral("viewBox")).toString().split(u' ');
        for (const QXmlStreamAttribute& a : in) {
            const QStringView name = a.qualifiedName();
            if (name == u"baseProfile" ||
                (box.size() == 4 && (name == u"width" || name == u"height"))) {
                continue;
            }
            out.append(a);
        }
        // Pixels, as the page lays charts out, not the generator's millimetres.
        if (box.size() == 4) {
            out.append(QStringLiteral("width"), box[2]);
            out.append(QStringLiteral("height"), box[3]);
        }
        return out;
    }

    void flush() {
        // From the outermost element inwards, so that the tags nest. A held rectangle's
        // placeholder is skipped, as writeRect() or writeFolded() writes it.
        for (Open& open : stack_) {
            if (!open.written && !open.heldRect) {
                xml_.writeStartElement(open.name);
                xml_.writeAttributes(open.attributes);
                open.written = true;
            }
        }
    }

    // `inherited` is a copy because clean() changes it, and later siblings must still see the
    // group's values.
    void writeRect(const QXmlStreamAttributes& attributes, Inherited inherited) {
        xml_.writeEmptyElement(QStringLiteral("rect"));
        xml_.writeAttributes(clean(attributes, false, inherited));
    }

    // The group's attributes moved onto its rectangle, the translation added
    // to the rectangle's corner.
    void writeFolded(const Open& group, const QXmlStreamAttributes& rect, QPointF shift) {
        QXmlStreamAttributes merged;
        for (const QXmlStreamAttribute& a : rect) {
            const QStringView name = a.qualifiedName();
            if (name == u"x") {
                merged.append(a.qualifiedName().toString(),
                              QString::number(a.value().toDouble() + shift.x(), 'g', 7));
            } else if (name == u"y") {
                merged.append(a.qualifiedName().toString(),
                              QString::number(a.value().toDouble() + shift.y(), 'g', 7));
            } else {
                merged.append(a);
            }
        }
        // A missing x or y means 0 in SVG, so the shift alone is the corner.
        if (!rect.hasAttribute(QStringLiteral("x"))) {
            merged.append(QStringLiteral("x"), QString::number(shift.x(), 'g', 7));
        }
        if (!rect.hasAttribute(QStringLiteral("y"))) {
            merged.append(QStringLiteral("y"), QString::number(shift.y(), 'g', 7));
        }
        // The rectangle's own value wins over the group's, as it would by inheritance.
        for (const QXmlStreamAttribute& a : group.attributes) {
            if (a.qualifiedName() != u"transform" &&
                !merged.hasAttribute(a.qualifiedName().toString())) {
                merged.append(a);
            }
        }
        // The group's own opacities were already cleaned against its parent.
        Inherited parent = stack_.empty() ? Inherited{} : stack_.back().inherited;
        xml_.writeEmptyElement(QStringLiteral("rect"));
        // end() has already popped the group, so the comparison is with the element outside it.
        // With 1 outside, 0.5 on the group and "1" on the rectangle, the "1" can go, since the 0.5
        // vanishes with the group.
        xml_.writeAttributes(clean(merged, false, parent));
    }

    QXmlStreamWriter& xml_;
    QString idPrefix_;
    std::vector<Open> stack_;
    std::optional<QXmlStreamAttributes> held_;
};

} // namespace

void writeCompactSvg(QXmlStreamWriter& xml, const QByteArray& svg, const QString& idPrefix) {
    QXmlStreamReader reader(svg);
    // This way xmlns declarations arrive as ordinary attributes and are copied along.
    reader.setNamespaceProcessing(false);
    Compactor compactor(xml, idPrefix);
    // Counting depth keeps an inner end tag from ending the skip: a child within <desc> takes it
    // 1, 2, 1, 0.
    int skipped = 0; // depth inside a <desc>
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (skipped > 0 || reader.name() == u"desc") {
                ++skipped;
            } else {
                compactor.start(reader.name().toString(), reader.attributes());
            }
            break;
        case QXmlStreamReader::EndElement:
            if (skipped > 0) {
                --skipped;
            } else {
                compactor.end();
            }
            break;
        case QXmlStreamReader::Characters:
            if (skipped == 0) {
                compactor.text(reader.text());
            }
            break;
        // Comments, the XML declaration and a DOCTYPE are dropped here, so the result can stand
        // inside another document.
        default:
            break;
        }
    }
    // A parse error also ends the loop. By then part of the chart may be in `xml` with elements
    // left open, so the caller cannot go on with that output.
    if (reader.hasError()) {
        throw std::runtime_error("a chart's SVG does not parse: " +
                                 reader.errorString().toStdString());
    }
}

} // namespace hashdemo::report
