#pragma once
// A static text that always shows all of its text inside its fixed box. The
// layout's boxes were sized for an 11-pixel system font; Qt's standard font
// is larger on most Linux desktops, and a result such as "-1289375629 @ 3"
// would be cut off. When the text does not fit, it is drawn in a smaller
// size of the same font. Multi-line texts wrap at word boundaries, and inside
// a word only when the word alone is wider than the box (long file names).
// The text is always plain, never markup.

#include <QLabel>

namespace hashdemo {

class FitLabel : public QLabel {
    Q_OBJECT
public:
    explicit FitLabel(QWidget* parent = nullptr);

    // The font the text is drawn in: the label's own, or a smaller size of
    // it when the text would not fit.
    QFont shownFont() const;
    // Whether the text, drawn in `font`, fits the label's contents box.
    bool fits(const QFont& font) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Alignment and wrapping for drawing the text in `font`.
    int drawFlags(const QFont& font) const;
};

} // namespace hashdemo
