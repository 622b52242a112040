// A plugin's name (cli::checkPluginName), as hashdemo_name() or the file's
// base name gives it: the input is an earlier plugin's name, a zero byte,
// and the next plugin's. A name is shown in the escaped form; a printable
// ASCII name is refused exactly when it is empty, begins or ends with a
// space, holds a comma, is a type code, or equals a registry row's, a
// group's or the earlier plugin's in any letter case; a control byte is
// always refused; a name taken once is refused the second time.

#include "cli/plugins.h"
#include "engine/utf8_text.h"
#include "hash/hash_functions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace cli = hashdemo::cli;
namespace engine = hashdemo::engine;

// Whether an ASCII name matches a taken one: ASCII letters folded alone,
// as any letter-case comparison must fold them.
bool asciiTaken(std::string_view name, const std::vector<engine::FunctionChoice>& before) {
    const auto same = [name](std::string_view other) {
        if (other.size() != name.size()) {
            return false;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto lower = [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            };
            if (lower(name[i]) != lower(other[i])) {
                return false;
            }
        }
        return true;
    };
    for (const hashdemo::HashFunctionInfo& row : hashdemo::everyHashFunction()) {
        if (same(row.name)) {
            return true;
        }
    }
    for (const char* group : {"all", "modern", "every"}) {
        if (same(group)) {
            return true;
        }
    }
    for (const engine::FunctionChoice& plugin : before) {
        if (same(plugin.name.toStdString())) {
            return true;
        }
    }
    return false;
}

// The shapes of a printable ASCII name that -f could not choose or tell
// apart: empty, a space at an end, a comma, a type code.
bool asciiShapeRefused(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ' ||
        name.find(',') != std::string_view::npos) {
        return true;
    }
    const std::size_t first = name.front() == '-' ? 1 : 0;
    return name.size() > first &&
           name.find_first_not_of("0123456789", first) == std::string_view::npos;
}

bool hasControlByte(std::string_view s) {
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

bool printableAscii(std::string_view s) {
    for (const char c : s) {
        if (c < 0x20 || c > 0x7E || c == '\\') {
            return false;
        }
    }
    return true;
}

// One name checked against `before`; aborts on a broken promise, and adds
// an accepted name to `before`.
void check(std::string_view raw, std::vector<engine::FunctionChoice>& before) {
    const cli::PluginName got = cli::checkPluginName(raw, before);
    if (got.shown != hashdemo::text::escapedBytes(raw) ||
        got.name != QString::fromStdString(got.shown)) {
        std::abort();
    }
    if (hasControlByte(raw) && !got.refusal) {
        std::abort();
    }
    if (printableAscii(raw) &&
        (asciiShapeRefused(raw) || asciiTaken(raw, before)) != got.refusal.has_value()) {
        std::abort();
    }
    if (got.refusal) {
        return;
    }
    engine::FunctionChoice choice;
    choice.code = hashdemo::kNoCode;
    choice.name = got.name;
    choice.group = engine::FunctionGroup::Plugin;
    before.push_back(choice);
    if (!cli::checkPluginName(raw, before).refusal) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    std::vector<engine::FunctionChoice> before;
    if (zero == std::string_view::npos) {
        check(input, before);
        return 0;
    }
    check(input.substr(0, zero), before);
    check(input.substr(zero + 1), before);
    return 0;
}
