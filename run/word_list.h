#pragma once
// The word list: a word file's bytes kept once, with an index of its
// non-empty line-feed-separated fields. No allocation per word.

#include "run/word_file.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo {

class WordList {
public:
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Last index, -1 when empty.
    std::int64_t upperBound() const { return static_cast<std::int64_t>(size()) - 1; }
    // Inline: every test and the throughput rounds look words up one by one.
    std::string_view operator[](std::size_t i) const {
        if (keyed_) {
            return key(i);
        }
        std::size_t end = 0;
        std::size_t start = 0;
        if (ends64_.empty()) {
            end = ends32_[i];
            start = i == 0 ? 0 : std::size_t{ends32_[i - 1]} + 1;
        } else {
            end = static_cast<std::size_t>(ends64_[i]);
            start = i == 0 ? 0 : static_cast<std::size_t>(ends64_[i - 1]) + 1;
        }
        // A word starts right after the line feed that ends the one before
        // it, unless empty fields lie between them.
        if (bytes_[start] == '\n') {
            start = startAfterEmptyFields(start, end);
        }
        return std::string_view(bytes_.data() + start, end - start);
    }
    // The bytes kept: the file's size, line feeds included.
    std::size_t byteSize() const { return bytes_.size(); }
    // The byte lengths of the first `count` words (at most size()) added up,
    // worked out from the index where it can be, without reading the words:
    // on a list larger than the cache those reads cost more than the sum.
    std::int64_t bytesOfFirst(std::size_t count) const;
    // Words the index has room for: as many as it holds, never one per line
    // feed.
    std::size_t indexCapacity() const { return ends32_.capacity() + ends64_.capacity(); }
    void clear();

    // Takes keys that are generated whole instead of read from a file: key i
    // is bytes[start, ends[i]), where start is starts[i] or, when `starts` is
    // empty, where the key before it ends (keys back to back, no separator).
    // Keys that are prefixes of one another share their bytes through
    // `starts`. Every key is kept, an empty one too, and its bytes are
    // anything, line feeds included. Offsets of 32 bits when the bytes are
    // below 4 GiB, of 64 beyond.
    void assignKeys(std::string bytes, std::vector<std::uint32_t> ends,
                    std::vector<std::uint32_t> starts = {});
    void assignKeys(std::string bytes, std::vector<std::uint64_t> ends,
                    std::vector<std::uint64_t> starts = {});

    // Takes the bytes, splits them at byte 10 only and indexes every
    // non-empty field. Returns the number of fields, empty ones included
    // (0 for no bytes). `yield` runs now and then while splitting.
    std::int64_t assign(std::string bytes, const std::function<void()>& yield = {});

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return (*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        friend class WordList;
        const_iterator(const WordList* list, std::size_t index) : list_(list), index_(index) {}
        const WordList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::string_view key(std::size_t i) const {
        std::size_t end = 0;
        std::size_t start = 0;
        if (ends64_.empty()) {
            end = ends32_[i];
            start = !starts32_.empty() ? std::size_t{starts32_[i]}
                    : i == 0           ? 0
                                       : std::size_t{ends32_[i - 1]};
        } else {
            end = static_cast<std::size_t>(ends64_[i]);
            start = static_cast<std::size_t>(!starts64_.empty() ? starts64_[i]
                                             : i == 0           ? 0
                                                                : ends64_[i - 1]);
        }
        return std::string_view(bytes_.data() + start, end - start);
    }

    // Where the word ending at `end` starts when empty fields precede it.
    std::size_t startAfterEmptyFields(std::size_t start, std::size_t end) const;

    template <class Offset>
    std::int64_t index(std::vector<Offset>& ends, const std::function<void()>& yield);

    // Each word is kept as the offset just past its last byte; it starts after
    // the line feeds that follow the word before it. Four bytes per word
    // while the file is below 4 GiB, eight beyond, and only one of the two
    // lists is ever filled.
    std::string bytes_;
    std::vector<std::uint32_t> ends32_;
    std::vector<std::uint64_t> ends64_;
    // Every line feed of the bytes, and those that end no word (the first
    // byte, or right after another line feed).
    std::size_t lineFeeds_ = 0;
    std::size_t emptyLineFeeds_ = 0;
    // Generated keys (assignKeys): no line feed ends a key, and a key may
    // start anywhere in the bytes, as starts32_ or starts64_ say when filled.
    bool keyed_ = false;
    std::vector<std::uint32_t> starts32_;
    std::vector<std::uint64_t> starts64_;
    std::int64_t keyBytes_ = 0; // the keys' lengths added up
};

struct LoadResult {
    bool ok = false;         // the file was read whole
    std::int64_t fields = 0; // field count, 0 when not read
    QString error;           // the system's reason when not ok
};

// The most words a list may hold: the collision test counts and places
// words in signed 32-bit numbers.
inline constexpr std::size_t kMaxWords = 2147483647;

struct LoadOptions {
    ReadOptions read; // which kinds of file, and the memory check
    // A list of more words is refused as the file is when it cannot be read.
    std::size_t maxWords = kMaxWords;
};

// Empties `words`, then reads the file whole as bytes (no text mode, no
// encoding conversion) into it. Never throws: an unreadable file, a
// directory, any file but a regular one, a file too large for memory, a list
// of more than kMaxWords words or an allocation failure gives ok == false and
// an empty list. `error` says why.
LoadResult loadWordFile(const QString& path, WordList& words,
                        const std::function<void()>& yield = {});

// The same for a path given as bytes, passed to open() unchanged, and with
// the kinds of file and the limits chosen by `options`.
LoadResult loadWordPath(const std::string& path, WordList& words, const LoadOptions& options,
                        const std::function<void()>& yield = {});

// The same for a descriptor already open, such as standard input; it stays open.
LoadResult loadWordStream(int fd, WordList& words, const LoadOptions& options,
                          const std::function<void()>& yield = {});

// The file report: "File name:  NAME\rNumber of words read:  COUNT words\r\r"
// with the count formatted by "########". The name is inserted as it is, even
// when it holds "%CNT%" or "%NOM%".
QString reportText(const QString& displayName, std::int64_t fields);

} // namespace hashdemo
