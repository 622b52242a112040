#pragma once
// The one decoder of UTF-8 that every output showing outside bytes uses: the
// tool's terminal text and the report's words. Each output chooses what it
// shows as is and how it writes an escaped byte; the decoding, which decides
// what a valid sequence is, is the same for all.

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

// Hex digits of an escaped byte: the tool writes \xff, the report \xFF.
enum class HexCase { Lower, Upper };

// "\x" and the byte's two hex digits.
void appendEscapedByte(std::string& out, unsigned char byte, HexCase digits);

// Valid UTF-8 kept as it is; every byte that is not part of a valid sequence
// written as \xHH. The result is valid UTF-8.
std::string escapeInvalidUtf8(std::string_view bytes, HexCase digits);

} // namespace hashdemo::text
