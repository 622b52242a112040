#pragma once
// What the quality tests' fixtures share: a hash function as a Qt Test
// column, words kept alive behind the views the quality library takes, and
// numbered words.

#include "quality/quality.h"

#include <QMetaType>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hashdemo::test {

// A function pointer as a _data() column.
struct Fn {
    HashFn fn = nullptr;
};

// The words, and the views into them that analyseQuality() and the table
// cost take.
struct Words {
    std::vector<std::string> storage;
    std::vector<std::string_view> views;

    explicit Words(std::vector<std::string> words) : storage(std::move(words)) {
        for (const std::string& w : storage) {
            views.emplace_back(w);
        }
    }
    quality::QualityResult analyse(HashFn fn) const { return quality::analyseQuality(views, fn); }
    // The words' hashes as unsigned, in list order.
    std::vector<std::uint32_t> hashes(HashFn fn) const {
        std::vector<std::uint32_t> h;
        h.reserve(views.size());
        for (const std::string_view w : views) {
            h.push_back(static_cast<std::uint32_t>(fn(w)));
        }
        return h;
    }
};

// `count` words from a printf format of one int, 0 to count - 1.
inline std::vector<std::string> numbered(const char* format, int count) {
    std::vector<std::string> words;
    char buf[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, format, i);
        words.emplace_back(buf);
    }
    return words;
}

} // namespace hashdemo::test

Q_DECLARE_METATYPE(hashdemo::test::Fn)
