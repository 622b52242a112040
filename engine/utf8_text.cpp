/*
 * Decodes UTF-8 one sequence at a time and builds on that a reversible printable form of arbitrary
 * bytes. escapedBytes() advances by the length decodeUtf8() reports and lets shownAsIs() choose
 * between copying and escaping; unescapedBytes() turns the result back in one pass without
 * decoding. No state is kept between calls.
 */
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
    // Leads 0xc0 and 0xc1 could only begin overlong forms of ASCII, so they fall through to the
    // final else, as do stray continuation bytes.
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
    // Must precede the loop, as byte() does no bounds check. With at < s.size() the subtraction
    // cannot wrap.
    if (s.size() - at < length) {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xbf)) {
            return {};
        }
        // Each continuation byte adds six bits: c3 a9 starts as 0x03 and becomes 0x03 << 6 | 0x29
        // = 0xe9.
        point = point << 6 | (b & 0x3fu);
    }
    return {length, point};
}

bool shownAsIs(const Utf8Char& c) {
    const std::uint32_t cp = c.point;
    // The last test ignores the plane, so it catches U+1FFFE as well as U+FFFE and U+FFFF.
    return c.length > 0 && cp >= 0x20 && cp != 0x7f && cp != '\\' && !(cp >= 0x80 && cp <= 0x9f) &&
           !(cp >= 0x202a && cp <= 0x202e) && !(cp >= 0x2066 && cp <= 0x2069) &&
           !(cp >= 0xfdd0 && cp <= 0xfdef) && (cp & 0xfffeu) != 0xfffeu;
}

void appendEscapedByte(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

std::string escapedBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Char c = decodeUtf8(bytes, i);
        if (shownAsIs(c)) {
            out.append(bytes.substr(i, c.length));
            i += c.length;
            continue;
        }
        // A character not shown is written byte by byte, each byte on its own.
        const std::size_t n = c.length > 0 ? c.length : 1;
        // An invalid byte advances by one only, so a valid character after it is still found: ff
        // 41 gives \xffA.
        for (std::size_t k = i; k < i + n; ++k) {
            if (bytes[k] == '\\') {
                out += "\\\\";
            } else {
                appendEscapedByte(out, static_cast<unsigned char>(bytes[k]));
            }
        }
        i += n;
    }
    return out;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

std::string unescapedBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both backslashes are consumed together; otherwise the second could pair with a following
        // x41 and yield A.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                   hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace hashdemo::text
