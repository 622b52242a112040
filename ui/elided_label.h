#pragma once
// A static text in a fixed box, in the window's one font. A text that does
// not fit is cut with "…" where the box ends, and shows in full as the
// label's tooltip; it is never drawn smaller. Multi-line texts wrap at word
// boundaries, and inside a word only when the word alone is wider than the
// box (long file names); the last line that fits takes the "…". The text is
// always plain, never markup.

#include <QLabel>
#include <QStringList>

namespace hashdemo {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The lines as drawn, "…" included where the text is cut.
    QStringList shownLines() const;
    // Whether the text had to be cut to fit.
    bool isElided() const;
    // A note the tooltip always shows (why a file was refused, beside its
    // report), after the whole text when that is cut; empty: none.
    void setNote(const QString& note);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList layoutLines(bool& cut) const;
    // The tooltip follows the text: the whole text while it is cut, none
    // otherwise, and the note after it.
    void updateToolTip();

    QString note_;
};

} // namespace hashdemo
