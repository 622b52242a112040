#include "cli/terminal_text.h"

#include "engine/utf8_text.h"

namespace hashdemo::cli {

namespace {

constexpr text::HexCase kHex = text::HexCase::Lower;

} // namespace

std::string escapeInvalidUtf8(std::string_view bytes) {
    return text::escapeInvalidUtf8(bytes, kHex);
}

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const text::Utf8Char c = text::decodeUtf8(text, i);
        if (c.length == 0) {
            // Not UTF-8: kept, as every byte that is no control.
            out += text[i];
            ++i;
            continue;
        }
        if (c.point < 0x20 || c.point == 0x7f) {
            text::appendEscapedByte(out, static_cast<unsigned char>(c.point), kHex);
        } else if (c.point >= 0x80 && c.point <= 0x9f) {
            // The C1 controls as code points, two bytes in UTF-8.
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\u00";
            out += kDigits[c.point >> 4];
            out += kDigits[c.point & 0xf];
        } else {
            out.append(text.substr(i, c.length));
        }
        i += c.length;
    }
    return out;
}

std::string shownText(std::string_view bytes) {
    return escapeControls(escapeInvalidUtf8(bytes));
}

} // namespace hashdemo::cli
