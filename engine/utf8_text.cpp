#include "engine/utf8_text.h"

namespace hashdemo::text {

Utf8Char decodeUtf8(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, lead};
    }
    std::size_t length = 0;
    std::uint32_t point = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        point = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        point = lead & 0x0fu;
        low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong form
        high = lead == 0xed ? 0x9f : 0xbf; // no surrogate
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        point = lead & 0x07u;
        low = lead == 0xf0 ? 0x90 : 0x80;  // no overlong form
        high = lead == 0xf4 ? 0x8f : 0xbf; // nothing past U+10FFFF
    } else {
        return {};
    }
    if (s.size() - at < length) {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xbf)) {
            return {};
        }
        point = point << 6 | (b & 0x3fu);
    }
    return {length, point};
}

void appendEscapedByte(std::string& out, unsigned char byte, HexCase digits) {
    const char* hex = digits == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xf];
}

std::string escapeInvalidUtf8(std::string_view bytes, HexCase digits) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = decodeUtf8(bytes, i).length;
        if (n == 0) {
            appendEscapedByte(out, static_cast<unsigned char>(bytes[i]), digits);
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

} // namespace hashdemo::text
