#include "cli/hash_listing.h"

#include "cli/batch_output.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace hashdemo::cli {

namespace {

template <typename T> void appendNumber(std::string& buf, T v) {
    char num[64];
    buf.append(num, std::to_chars(num, num + sizeof num, v).ptr);
}

// Fixed notation, as the text listing writes it: 100000, not 1e+05.
void appendTime(std::string& buf, float v, bool json) {
    if (json && !std::isfinite(v)) {
        buf += "null";
        return;
    }
    char num[64];
    buf.append(num, std::to_chars(num, num + sizeof num, v, std::chars_format::fixed).ptr);
}

// The hash's 32 bits as eight lower-case hex digits, leading zeros kept: the
// same figure for every function however its library writes its result.
void appendHex(std::string& buf, std::int32_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto bits = static_cast<std::uint32_t>(v);
    for (int shift = 28; shift >= 0; shift -= 4) {
        buf += kDigits[(bits >> shift) & 0xFu];
    }
}

// The name as a JSON string, quotes included.
std::string jsonString(const std::string& name) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(name)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

// The name as one CSV cell, quoted where needed.
std::string csvCell(const std::string& name) {
    std::string line = csvRecord({name});
    line.pop_back(); // the record's line feed
    return line;
}

} // namespace

HashListing::HashListing(Format format, const Sink& out, bool several)
    : format_(format), out_(out), several_(several) {}

void HashListing::begin() {
    if (format_ == Format::Json) {
        out_("[");
    } else if (format_ == Format::Csv) {
        out_("function,code,index,hash,microseconds\n");
    }
}

void HashListing::add(const FunctionChoice& function, const HashLists& lists) {
    const std::string name = function.name.toStdString();
    const std::string code = std::to_string(function.code);
    if (format_ == Format::Text) {
        if (several_) {
            out_(concat({"# ", name, " (", engine::originText(function), ")\n"}));
        }
        writeHashLines(lists, out_);
        return;
    }
    // A plugin's name may hold a character that JSON or CSV quotes.
    const std::string head =
        format_ == Format::Json
            ? concat({"{\"function\": ", jsonString(name), ", \"code\": ", code, ", \"index\": "})
            : concat({csvCell(name), ",", code, ","});
    constexpr std::size_t kChunk = 1 << 16;
    std::string buf;
    buf.reserve(kChunk + 256);
    const bool json = format_ == Format::Json;
    const std::size_t n = std::min(lists.hashes.size(), lists.times.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (json) {
            buf += first_ ? "\n  " : ",\n  ";
            first_ = false;
        }
        buf += head;
        appendNumber(buf, i);
        buf += json ? ", \"hash\": " : ",";
        appendNumber(buf, lists.hashes[i]);
        if (json) {
            buf += ", \"hash_hex\": \"";
            appendHex(buf, lists.hashes[i]);
            buf += '"';
        }
        buf += json ? ", \"microseconds\": " : ",";
        appendTime(buf, lists.times[i], json);
        buf += json ? "}" : "\n";
        if (buf.size() >= kChunk) {
            out_(buf);
            buf.clear();
        }
    }
    if (!buf.empty()) {
        out_(buf);
    }
}

void HashListing::end() {
    if (format_ == Format::Json) {
        out_(first_ ? "]\n" : "\n]\n");
    }
}

} // namespace hashdemo::cli
