// WordList::assign() against the plainest split of the same bytes: the
// fields between line feeds, empty ones counted but not kept. The list is
// indexed piece by piece on several cores, so inputs past a piece (64 KiB)
// are worth their time; the seed corpus holds one.

#include "run/word_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> expected;
    std::int64_t fields = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size() && !bytes.empty(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n') {
            ++fields;
            if (i > start) {
                expected.emplace_back(bytes.data() + start, i - start);
            }
            start = i + 1;
        }
    }

    hashdemo::WordList list;
    const std::int64_t got = list.assign(bytes);
    if (got != fields || list.size() != expected.size() || list.byteSize() != bytes.size()) {
        std::abort();
    }
    std::int64_t sum = 0;
    std::size_t i = 0;
    for (const std::string_view word : list) {
        if (word != expected[i]) {
            std::abort();
        }
        sum += static_cast<std::int64_t>(word.size());
        ++i;
        // bytesOfFirst() works the sum out from the index, not from the words
        // (with empty fields it adds the words up: only some counts, so that
        // a long input stays quick).
        const bool power = (i & (i - 1)) == 0;
        if ((power || i + 1 >= list.size()) && list.bytesOfFirst(i) != sum) {
            std::abort();
        }
    }
    return 0;
}
