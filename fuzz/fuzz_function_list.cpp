// -f's list (engine::chooseFunctionList): any text is either refused with
// the item that is unknown, or gives functions that each have a function
// and appear once. An item written as a type code (an optional '-' and
// decimal digits) is taken exactly when its value fits signed 32 bits, and
// keeps that value, against a reading of the digits done apart.

#include "engine/functions.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The value of "-?[0-9]+", or nothing for any other text or a value past
// 64 bits' worth of digits; leading zeros allowed.
std::optional<std::int64_t> codeValue(const QString& item) {
    const qsizetype first = item.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (item.size() == first) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (qsizetype i = first; i < item.size(); ++i) {
        const QChar c = item[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        // Past 2^32 the exact value no longer matters, only that it is out.
        value = std::min<std::int64_t>(value * 10 + (c.unicode() - '0'), std::int64_t{1} << 40);
    }
    return first == 1 ? -value : value;
}

// A list is refused with one of its own items, or gives functions that
// each have a function and a row, none twice.
void checkList(const QString& argument, const hashdemo::engine::FunctionList& list) {
    if (list.unknownItem) {
        if (!list.functions.empty() ||
            !argument.split(QLatin1Char(',')).contains(*list.unknownItem)) {
            std::abort();
        }
        return;
    }
    if (list.functions.empty()) {
        std::abort();
    }
    for (std::size_t i = 0; i < list.functions.size(); ++i) {
        if (list.functions[i].fn == nullptr || list.functions[i].info == nullptr) {
            std::abort();
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (list.functions[j].fn == list.functions[i].fn) {
                std::abort();
            }
        }
    }
}

// A single item that reads as a type code is taken exactly when it fits
// signed 32 bits, with its value.
void checkCode(const QString& argument, const hashdemo::engine::FunctionList& list) {
    const std::optional<std::int64_t> code =
        argument.contains(QLatin1Char(',')) ? std::nullopt : codeValue(argument);
    if (!code) {
        return;
    }
    const bool fits = *code >= INT32_MIN && *code <= INT32_MAX;
    if (fits == list.unknownItem.has_value()) {
        std::abort();
    }
    if (fits && (list.functions.size() != 1 || list.functions[0].code != *code)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString argument =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const hashdemo::engine::FunctionList list = hashdemo::engine::chooseFunctionList(argument);
    checkList(argument, list);
    checkCode(argument, list);
    return 0;
}
