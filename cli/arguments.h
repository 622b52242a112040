#pragma once
// The command line's bytes as the QStrings that the parser reads, and back.
// An argument may hold any bytes but NUL; a path that is not UTF-8 must reach
// open() unchanged, and a message must show its bytes as \xhh. Valid UTF-8 is
// decoded; every other byte b becomes the lone surrogate U+DC00 + b, which no
// decoded UTF-8 can give, so that argumentBytes() restores every argument.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace hashdemo::cli {

QString argumentText(std::string_view bytes);

// The bytes argumentText() read `text` from; any other text as UTF-8 (a
// lone surrogate of another origin as U+FFFD).
std::string argumentBytes(const QString& text);

// Every argument through argumentText(), the program's name first.
QStringList argumentTexts(const std::vector<std::string>& arguments);

} // namespace hashdemo::cli
