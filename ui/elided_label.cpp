/*
 * Lays out a label's text line by line, cuts it with "…" where its box ends, and paints the result
 * itself instead of leaving that to QLabel. Drawing, the tooltip and the public queries all go
 * through layoutLines, which caches nothing, so they agree on the current text, font and box. The
 * tooltip is refreshed before each painting and before Qt shows it, so setText needs no override.
 */
#include "ui/elided_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace hashdemo {

namespace {
const QChar kEllipsis(0x2026); // "…"
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QStringList ElidedLabel::shownLines() const {
    bool cut = false;
    return layoutLines(cut);
}

bool ElidedLabel::isElided() const {
    bool cut = false;
    layoutLines(cut);
    return cut;
}

QStringList ElidedLabel::layoutLines(bool& cut) const {
    cut = false;
    const QRectF box = contentsRect();
    const QFontMetricsF metrics(font());
    const QString full = text();
    if (!wordWrap()) {
        // elidedText returns a text that fits unchanged, so any difference means a cut.
        const QString shown = metrics.elidedText(full, Qt::ElideRight, box.width());
        cut = shown != full;
        return {shown};
    }

    // Line by line down the box; a line that would end below it is not
    // drawn, and the one above it takes the rest of its paragraph, cut.
    const qreal lineHeight = metrics.lineSpacing();
    // A box 75 high with lines of 15 holds 5; the 0.01 keeps rounding from making that 4. A box
    // lower than one line still gets one.
    const int fitting = std::max(1, static_cast<int>((box.height() + 0.01) / lineHeight));
    QStringList lines;
    const QStringList paragraphs = full.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> pieces; // start, length
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text this line takes, so it must be set before the next
            // createLine.
            line.setLineWidth(box.width());
            pieces.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        if (pieces.isEmpty()) {
            pieces.append({0, 0}); // an empty paragraph is an empty line
        }
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const bool last = lines.size() + 1 == fitting;
            // A trailing line break counts as well: "x\n" in a box of one line shows as "x…".
            const bool more = i + 1 < pieces.size() || p + 1 < paragraphs.size();
            if (last && more) {
                // The rest of this paragraph, and a mark that text follows.
                const QString rest = paragraph.mid(pieces[i].first);
                // With room for two lines, "a\nb\nc" gives "a" and "b…". The mark is added first
                // because "b" alone fits and would come back without one; if the rest is too wide,
                // the added mark is cut off with the tail.
                lines << metrics.elidedText(rest + kEllipsis, Qt::ElideRight, box.width());
                cut = true;
                return lines;
            }
            lines << paragraph.mid(pieces[i].first, pieces[i].second);
            if (last) {
                return lines;
            }
        }
    }
    return lines;
}

void ElidedLabel::setNote(const QString& note) {
    note_ = note;
    updateToolTip();
}

void ElidedLabel::updateToolTip() {
    QString tip = isElided() ? text() : QString();
    if (!note_.isEmpty()) {
        tip = tip.isEmpty() ? note_ : tip + QLatin1Char('\n') + note_;
    }
    // Setting a tooltip sends a change event, so an unchanged one is not set again on each
    // painting.
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        updateToolTip();
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    updateToolTip();
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRectF box = contentsRect();
    const Qt::Alignment align = alignment();
    if (!wordWrap()) {
        // A single line keeps the label's vertical alignment; wrapped lines below start at the top
        // and keep only the horizontal part.
        painter.drawText(box, static_cast<int>(align) | Qt::TextSingleLine, shownLines().value(0));
        return;
    }
    const qreal lineHeight = QFontMetricsF(font()).lineSpacing();
    qreal top = box.top();
    for (const QString& line : shownLines()) {
        painter.drawText(QRectF(box.left(), top, box.width(), lineHeight),
                         static_cast<int>(align & Qt::AlignHorizontal_Mask) | Qt::AlignTop |
                             Qt::TextSingleLine,
                         line);
        top += lineHeight;
    }
}

} // namespace hashdemo
