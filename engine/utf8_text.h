#pragma once
// The one decoder of UTF-8 and the one escaped form of outside bytes (file
// names, words, option values) that every output writes: the tool's text,
// JSON and CSV, its messages, and the report. The form is the same in all,
// so that a word reads alike wherever it appears, and it is reversible.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hashdemo::text {

struct Utf8Char {
    std::size_t length = 0;  // bytes of the sequence; 0 when none starts here
    std::uint32_t point = 0; // the code point, when length > 0
};

// The valid UTF-8 sequence that starts at `at` (< s.size()): overlong forms,
// surrogates, values past U+10FFFF and truncated sequences are none.
Utf8Char decodeUtf8(std::string_view s, std::size_t at);

// Whether a decoded character is written as it is. Not: no sequence at all,
// C0 controls, DEL and C1 controls (a terminal acts on them), the direction
// overrides and isolates (they reorder the text around them), the
// non-characters (an XML document cannot hold some of them) and the
// backslash (it starts every escape).
bool shownAsIs(const Utf8Char& c);

// "\x" and the byte's two lowercase hex digits.
void appendEscapedByte(std::string& out, unsigned char byte);

// The escaped form: every character shownAsIs() kept as it is, a backslash
// written as \\, and every other byte as \xhh. The result is valid UTF-8
// without a control character, and unescapedBytes() gives the bytes back.
std::string escapedBytes(std::string_view bytes);

// The bytes that escapedBytes() wrote `text` from. A backslash that starts
// neither escape stays as it is.
std::string unescapedBytes(std::string_view text);

} // namespace hashdemo::text
