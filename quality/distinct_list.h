#pragma once
// The distinct words as the quality tests read them: the i-th in list order,
// by index. Taken from a word list, it costs 4 bytes per distinct word (none
// when no word repeats) in place of a view's 16: on a file of tens of
// millions of words the views would outweigh the file itself.

#include "run/word_list.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace hashdemo::quality {

class DistinctList {
public:
    DistinctList() = default;
    // Views kept alive by the caller.
    DistinctList(std::span<const std::string_view> views) : views_(views) {}
    DistinctList(const std::vector<std::string_view>& views) : views_(views) {}
    // Every word of `words`, or, with `indices`, the words at those indices
    // (which the caller keeps alive, as it keeps `words`).
    explicit DistinctList(const WordList& words) : words_(&words), size_(words.size()) {}
    DistinctList(const WordList& words, std::span<const std::uint32_t> indices)
        : words_(&words), indices_(indices), size_(indices.size()), indexed_(true) {}

    std::size_t size() const { return words_ != nullptr ? size_ : views_.size(); }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t i) const {
        if (words_ == nullptr) {
            return views_[i];
        }
        return (*words_)[indexed_ ? indices_[i] : i];
    }

private:
    std::span<const std::string_view> views_;
    const WordList* words_ = nullptr;
    std::span<const std::uint32_t> indices_;
    std::size_t size_ = 0;
    bool indexed_ = false;
};

} // namespace hashdemo::quality
