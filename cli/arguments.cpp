/*
 * Turns argument bytes into a QString and back without losing any. Decoding walks the bytes one
 * UTF-8 character at a time and escapes what does not decode; encoding walks the UTF-16 units and
 * undoes those escapes. Both directions share one escape base, so a change to it or to the range
 * tested on the way back must keep the two in step.
 */
#include "cli/arguments.h"

#include "engine/utf8_text.h"

namespace hashdemo::cli {

namespace {

constexpr char16_t kEscapeBase = 0xdc00;

void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xc0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xe0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (point & 0x3f));
    }
}

} // namespace

QString argumentText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        const text::Utf8Char c = text::decodeUtf8(bytes, at);
        if (c.length == 0) {
            // Only bytes from 0x80 up can fail to decode, so the escapes lie in U+DC80 to U+DCFF:
            // byte 0xff becomes U+DCFF.
            text +=
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            // One byte only, so that a valid character right after a bad byte is still decoded.
            ++at;
            continue;
        }
        const char32_t point = c.point;
        text += QString::fromUcs4(&point, 1);
        at += c.length;
    }
    return text;
}

std::string argumentBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Pairs go first, because a low half can look like an escape: U+1F480 is D83D DC80, and
        // its second unit alone would come out as byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xff) {
            bytes += static_cast<char>(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, 0xfffd);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QStringList argumentTexts(const std::vector<std::string>& arguments) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(arguments.size()));
    for (const std::string& argument : arguments) {
        texts << argumentText(argument);
    }
    return texts;
}

} // namespace hashdemo::cli
