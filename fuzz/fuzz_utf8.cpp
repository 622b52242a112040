// The one UTF-8 decoder (text::decodeUtf8) against a decoder written from
// the table of well-formed byte sequences (The Unicode Standard, table 3-7),
// and the escaped form of outside bytes: valid UTF-8 without a control
// character or a lone backslash, reversible, and the same through the
// tool's shownText().

#include "cli/terminal_text.h"
#include "engine/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Reference {
    std::size_t length = 0;
    std::uint32_t point = 0;
};

// Table 3-7: the lead byte fixes the length and the range of the second
// byte; every later byte is 80..BF.
Reference referenceDecode(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, lead};
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::uint32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    if (s.size() - at < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(i);
        const unsigned char from = i == 1 ? low : 0x80;
        const unsigned char to = i == 1 ? high : 0xBF;
        if (b < from || b > to) {
            return {};
        }
        point = (point << 6) | (b & 0x3Fu);
    }
    return {length, point};
}

bool validUtf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const Reference r = referenceDecode(s, at);
        if (r.length == 0) {
            return false;
        }
        at += r.length;
    }
    return true;
}

// decodeUtf8() at every position against the reference.
void checkDecoder(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const hashdemo::text::Utf8Char got = hashdemo::text::decodeUtf8(bytes, at);
        const Reference want = referenceDecode(bytes, at);
        if (got.length != want.length || (got.length != 0 && got.point != want.point)) {
            std::abort();
        }
    }
}

bool lowerHex(char h) {
    return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f');
}

// The escaped form: no C0 control, DEL or C1 control reaches a terminal, and
// every backslash starts \\ or \xhh.
void checkEscapedCharacters(std::string_view escaped) {
    for (std::size_t at = 0; at < escaped.size();) {
        const Reference c = referenceDecode(escaped, at);
        if (c.point < 0x20 || (c.point >= 0x7F && c.point <= 0x9F)) {
            std::abort();
        }
        if (c.point != '\\') {
            at += c.length;
            continue;
        }
        const std::string_view rest = escaped.substr(at + 1);
        const bool doubled = rest.starts_with('\\');
        const bool hex =
            rest.size() >= 3 && rest[0] == 'x' && lowerHex(rest[1]) && lowerHex(rest[2]);
        if (!doubled && !hex) {
            std::abort();
        }
        at += doubled ? 2 : 4;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    namespace text = hashdemo::text;
    checkDecoder(bytes);
    const std::string escaped = text::escapedBytes(bytes);
    if (!validUtf8(escaped) || text::unescapedBytes(escaped) != bytes) {
        std::abort();
    }
    checkEscapedCharacters(escaped);
    if (hashdemo::cli::shownText(bytes) != escaped) {
        std::abort();
    }
    return 0;
}
