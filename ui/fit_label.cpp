#include "ui/fit_label.h"

#include <QFontMetricsF>
#include <QPainter>

namespace hashdemo {

namespace {

// Below this share of the original size the text would be hard to read; a
// text that still does not fit is clipped rather than shrunk further.
constexpr double kSmallestScale = 0.6;
constexpr double kStep = 0.25; // points

} // namespace

FitLabel::FitLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

int FitLabel::drawFlags(const QFont& font) const {
    const int align = static_cast<int>(alignment());
    if (!wordWrap()) {
        return align | Qt::TextSingleLine;
    }
    // Word by word; a single word wider than the box (a long file name) is
    // broken wherever it has to be.
    const QRectF box = contentsRect();
    const QRectF byWords = QFontMetricsF(font).boundingRect(QRectF(0, 0, box.width(), 1e6),
                                                            align | Qt::TextWordWrap, text());
    return align | (byWords.width() > box.width() ? Qt::TextWrapAnywhere : Qt::TextWordWrap);
}

bool FitLabel::fits(const QFont& font) const {
    const QRectF box = contentsRect();
    const QRectF needed =
        QFontMetricsF(font).boundingRect(QRectF(0, 0, box.width(), 1e6), drawFlags(font), text());
    return needed.width() <= box.width() + 0.01 && needed.height() <= box.height() + 0.01;
}

QFont FitLabel::shownFont() const {
    QFont shown = font();
    const double original = shown.pointSizeF();
    if (original <= 0 || fits(shown)) {
        return shown; // fits, or a pixel-sized font, which is left as it is
    }
    for (double size = original - kStep; size > original * kSmallestScale; size -= kStep) {
        shown.setPointSizeF(size);
        if (fits(shown)) {
            return shown;
        }
    }
    shown.setPointSizeF(original * kSmallestScale);
    return shown;
}

void FitLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    drawFrame(&painter);
    const QFont shown = shownFont();
    painter.setFont(shown);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(QRectF(contentsRect()), drawFlags(shown), text());
}

} // namespace hashdemo
