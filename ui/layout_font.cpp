/*
 * Finds the window's font size by trial: layoutFont steps down through whole pixel sizes and asks
 * fixedTextsFit about each. That check measures the table's texts with Qt's font metrics, and the
 * first one that overflows rejects the size.
 */
#include "ui/layout_font.h"

#include "ui/layout.h"

#include <QFontMetricsF>
#include <QString>

namespace hashdemo {

namespace {

constexpr int kSmallestPixels = 8;
// A push button's frame and padding take this much of its width.
constexpr qreal kButtonPadding = 12;

} // namespace

bool fixedTextsFit(const QFont& font) {
    using namespace layout;
    for (const ControlRecord& r : kControls) {
        if (r.text.empty()) {
            continue;
        }
        const QString text =
            QString::fromUtf8(r.text.data(), static_cast<qsizetype>(r.text.size()));
        QFont styled = font;
        styled.setBold(r.style == Style::Bold);
        styled.setUnderline(r.style == Style::Underlined);
        const QFontMetricsF metrics(styled);
        qreal width = r.width;
        int flags = Qt::TextSingleLine;
        if (r.kind == Kind::BevelButton || r.kind == Kind::PushButton) {
            width -= kButtonPadding;
        } else if (r.kind != Kind::Label && r.kind != Kind::Field) {
            continue;
        } else if (r.lines == Lines::Multi) {
            flags = Qt::TextWordWrap; // a fixed text breaks between words only
        }
        // The box is a million pixels high so that the result is the height the text really needs.
        // The 0.01 below absorbs floating-point rounding.
        const QRectF needed = metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text);
        if (needed.width() > width + 0.01 || needed.height() > r.height + 0.01) {
            return false;
        }
    }
    return true;
}

QFont layoutFont(QFont base) {
    for (int pixels = layout::kWindow.fontPixels; pixels > kSmallestPixels; --pixels) {
        base.setPixelSize(pixels);
        if (fixedTextsFit(base)) {
            return base;
        }
    }
    // This last size is returned without a check, so at 8 pixels a text may still overflow its
    // box.
    base.setPixelSize(kSmallestPixels);
    return base;
}

} // namespace hashdemo
