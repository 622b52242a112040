#pragma once
// The window's one font: the system font at the layout's pixel size, or at
// the largest smaller size at which every fixed text of the layout fits its
// box. Chosen once for the whole window; nothing is drawn smaller later.

#include <QFont>

namespace hashdemo {

// Whether every fixed text of the layout table (labels, the fields' initial
// "0", the button captions), in its row's style, fits its box in `font`.
bool fixedTextsFit(const QFont& font);

// `base` (the system font) at kWindow.fontPixels, or smaller where a fixed
// text needs it; never below a readable 8 pixels.
QFont layoutFont(QFont base);

} // namespace hashdemo
