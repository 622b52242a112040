#pragma once
// What --help prints after the options: the output formats, the speed
// figures' JSON keys, "Reading the figures" (report::readingGuide(), the
// report's section too), the exit statuses and examples. The manual page is made from --help, so
// this text is the tool's manual too; help2man turns "Heading:" lines followed by an indented one
// into sub-sections and "Examples:" into its own section.

#include <QString>

namespace hashdemo::cli {

QString helpEpilog();

// --keys's own help: generated keys in place of the word file.
QString keysOptionHelp();

} // namespace hashdemo::cli
