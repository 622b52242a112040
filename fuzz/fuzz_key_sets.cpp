// --keys FAMILY (parseKeySet): any text is either refused with a reason
// (which may quote the text's own bytes: every output escapes it), or gives
// a set of at most kMaxWords keys, written as the text itself. A set
// small enough to build here is generated, and its keys are the count and
// the bytes the parser promised for it.

#include "run/key_sets.h"
#include "run/word_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Sets generated in full, so that each input stays quick.
constexpr std::uint64_t kMostKeys = 1u << 16;
constexpr std::uint64_t kMostBytes = 1u << 22;

void check(std::string_view text) {
    const hashdemo::KeySetParse parsed = hashdemo::parseKeySet(text);
    if (!parsed.set) {
        if (parsed.error.empty()) {
            std::abort();
        }
        return;
    }
    const hashdemo::KeySet& set = *parsed.set;
    if (set.text != text || set.keys > static_cast<std::uint64_t>(hashdemo::kMaxWords)) {
        std::abort();
    }
    if (set.keys > kMostKeys || set.keyBytes > kMostBytes || set.bufferBytes > kMostBytes) {
        return;
    }
    hashdemo::WordList words;
    const std::int64_t count = hashdemo::generateKeys(set, words);
    if (count < 0 || static_cast<std::uint64_t>(count) != set.keys || words.size() != set.keys) {
        std::abort();
    }
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        bytes += words[i].size();
    }
    if (bytes != set.keyBytes) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
