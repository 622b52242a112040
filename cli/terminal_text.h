#pragma once
// How the batch tool shows bytes that came from outside (file names, option
// values, words) in its text output: never a byte that is not UTF-8, never a
// control character that a terminal would act on. Every text output goes
// through these two; JSON and CSV quote by their own rules.

#include <string>
#include <string_view>

namespace hashdemo::cli {

// Valid UTF-8 kept as it is; every byte that is not part of a valid sequence
// written as \xHH (lowercase hex). The result is valid UTF-8.
std::string escapeInvalidUtf8(std::string_view bytes);

// UTF-8 text with its control characters written out: C0 bytes and DEL as
// \xHH, the C1 controls U+0080 to U+009F as \u0080 to \u009f. Everything
// else, backslashes included, is kept.
std::string escapeControls(std::string_view text);

// Both: any bytes, ready for a terminal line.
std::string shownText(std::string_view bytes);

} // namespace hashdemo::cli
