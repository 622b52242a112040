// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/parallel_for.h>

#include "run/word_list.h"

#include "analysis/format.h"
#include "analysis/large_buffer.h"
#include "run/word_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

namespace hashdemo {

namespace {

constexpr char kLineFeed = '\n';

// The window's yield redraws and runs the event loop; once every 64 Ki fields
// keeps it responsive on a big file without paying for it on every word.
constexpr std::size_t kFieldsPerYield = std::size_t{1} << 16;

// Indexing reads the bytes a piece at a time on each core; counting yields
// every 256 pieces (16 MiB), before the field counts are known.
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;
constexpr std::size_t kPiecesPerCountYield = 256;

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::size_t WordList::size() const {
    return ends32_.size() + ends64_.size();
}

std::size_t WordList::startAfterEmptyFields(std::size_t start, std::size_t end) const {
    // Most files have none or a few empty fields between two words; past a
    // handful the start is found by looking back from the end instead, which
    // costs the word's own length, never the length of a long run of empty
    // lines.
    constexpr int kEmptyFieldsStepped = 8;
    for (int step = 0; step < kEmptyFieldsStepped && bytes_[start] == kLineFeed; ++step) {
        ++start;
    }
    if (bytes_[start] == kLineFeed) {
        start = std::string_view(bytes_.data(), end).rfind(kLineFeed) + 1;
    }
    return start;
}

std::int64_t WordList::bytesOfFirst(std::size_t count) const {
    if (count == 0) {
        return 0;
    }
    if (keyed_) {
        if (count == size()) {
            return keyBytes_;
        }
        // Back to back, the first keys end where the last of them ends.
        if (starts32_.empty() && starts64_.empty()) {
            return static_cast<std::int64_t>(ends64_.empty() ? std::uint64_t{ends32_[count - 1]}
                                                             : ends64_[count - 1]);
        }
        std::int64_t bytes = 0;
        for (std::size_t i = 0; i < count; ++i) {
            bytes += static_cast<std::int64_t>(key(i).size());
        }
        return bytes;
    }
    // Every byte but a line feed belongs to exactly one word.
    if (count == size()) {
        return static_cast<std::int64_t>(bytes_.size() - lineFeeds_);
    }
    // With no empty field, the bytes before the end of word k are the k
    // words before it, each with the line feed that ends it, and its own.
    if (emptyLineFeeds_ == 0) {
        const std::size_t end = ends64_.empty() ? std::size_t{ends32_[count - 1]}
                                                : static_cast<std::size_t>(ends64_[count - 1]);
        return static_cast<std::int64_t>(end - (count - 1));
    }
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += static_cast<std::int64_t>((*this)[i].size());
    }
    return bytes;
}

void WordList::clear() {
    // Swapping with empty containers gives the memory back: a big file's
    // bytes must be gone before the next file is read.
    std::string().swap(bytes_);
    std::vector<std::uint32_t>().swap(ends32_);
    std::vector<std::uint64_t>().swap(ends64_);
    lineFeeds_ = 0;
    emptyLineFeeds_ = 0;
    keyed_ = false;
    std::vector<std::uint32_t>().swap(starts32_);
    std::vector<std::uint64_t>().swap(starts64_);
    keyBytes_ = 0;
}

void WordList::assignKeys(std::string bytes, std::vector<std::uint32_t> ends,
                          std::vector<std::uint32_t> starts) {
    clear();
    bytes_ = std::move(bytes);
    ends32_ = std::move(ends);
    starts32_ = std::move(starts);
    keyed_ = true;
    keyBytes_ = 0;
    for (std::size_t i = 0; i < ends32_.size(); ++i) {
        keyBytes_ += static_cast<std::int64_t>(key(i).size());
    }
}

void WordList::assignKeys(std::string bytes, std::vector<std::uint64_t> ends,
                          std::vector<std::uint64_t> starts) {
    clear();
    bytes_ = std::move(bytes);
    ends64_ = std::move(ends);
    starts64_ = std::move(starts);
    keyed_ = true;
    keyBytes_ = 0;
    for (std::size_t i = 0; i < ends64_.size(); ++i) {
        keyBytes_ += static_cast<std::int64_t>(key(i).size());
    }
}

std::int64_t WordList::assign(std::string bytes, const std::function<void()>& yield) {
    clear();
    bytes_ = std::move(bytes);
    try {
        if (bytes_.size() <= std::numeric_limits<std::uint32_t>::max()) {
            return index(ends32_, yield);
        }
        return index(ends64_, yield);
    } catch (...) {
        clear();
        throw;
    }
}

template <class Offset>
std::int64_t WordList::index(std::vector<Offset>& ends, const std::function<void()>& yield) {
    const std::size_t size = bytes_.size();
    if (size == 0) {
        return 0;
    }
    const char* const first = bytes_.data();

    // The bytes are cut into pieces, which are read on every core: first to
    // count each piece's words, so that the index is allocated once at its
    // exact size (a growing vector would hold its old and new blocks at once,
    // and one slot per line feed would waste the most on empty lines), then
    // to write the words' ends. A word belongs to the piece that holds the
    // line feed after it; the word the bytes end with, to the last piece.
    const std::size_t pieces = (size + kPieceBytes - 1) / kPieceBytes;
    const auto scan = [&](std::size_t piece, auto&& onWordEnd) {
        const char* p = first + piece * kPieceBytes;
        const char* const pieceEnd = first + std::min(size, (piece + 1) * kPieceBytes);
        std::size_t lineFeeds = 0;
        while (const void* hit =
                   std::memchr(p, kLineFeed, static_cast<std::size_t>(pieceEnd - p))) {
            const char* const lf = static_cast<const char*>(hit);
            ++lineFeeds;
            if (lf != first && lf[-1] != kLineFeed) {
                onWordEnd(static_cast<std::size_t>(lf - first));
            }
            p = lf + 1;
        }
        if (piece + 1 == pieces && first[size - 1] != kLineFeed) {
            onWordEnd(size);
        }
        return lineFeeds;
    };

    std::vector<std::size_t> words(pieces + 1, 0); // per piece, then where each piece's go
    std::vector<std::size_t> lineFeeds(pieces, 0);
    for (std::size_t group = 0; group < pieces; group += kPiecesPerCountYield) {
        if (yield && group > 0) {
            yield();
        }
        tbb::parallel_for(group, std::min(pieces, group + kPiecesPerCountYield),
                          [&](std::size_t piece) {
                              std::size_t count = 0;
                              lineFeeds[piece] = scan(piece, [&count](std::size_t) { ++count; });
                              words[piece + 1] = count;
                          });
    }
    std::int64_t fields = 1;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        words[piece + 1] += words[piece];
        fields += static_cast<std::int64_t>(lineFeeds[piece]);
    }

    reserveLarge(ends, words[pieces]);
    mapAheadOnEveryCore(ends.data(), ends.capacity() * sizeof(Offset));
    ends.resize(words[pieces]);
    // Between yields, pieces holding some 64 Ki fields, empty ones included.
    for (std::size_t group = 0; group < pieces;) {
        std::size_t groupEnd = group;
        std::size_t groupFields = 0;
        while (groupEnd < pieces && groupFields < kFieldsPerYield) {
            groupFields += lineFeeds[groupEnd++];
        }
        tbb::parallel_for(group, groupEnd, [&](std::size_t piece) {
            Offset* out = ends.data() + words[piece];
            scan(piece, [&out](std::size_t end) { *out++ = static_cast<Offset>(end); });
        });
        group = groupEnd;
        if (yield && group < pieces) {
            yield();
        }
    }
    // Every word ends at a line feed but the last, when the bytes end
    // without one.
    lineFeeds_ = static_cast<std::size_t>(fields - 1);
    const std::size_t endedByLineFeed = ends.size() - (first[size - 1] != kLineFeed ? 1 : 0);
    emptyLineFeeds_ = lineFeeds_ - endedByLineFeed;
    return fields;
}

namespace {

// Both loaders: the bytes read by `read`, then indexed. The caller is an
// event handler: an exception leaving it would end the program, so every
// failure becomes a result here.
template <class Read>
LoadResult load(const Read& read, WordList& words, const LoadOptions& options,
                const std::function<void()>& yield) {
    words.clear();
    LoadResult result;
    try {
        std::string bytes;
        if (const ReadResult got = read(bytes, options.read); !got.ok()) {
            result.error = got.reason;
            return result;
        }
        result.fields = words.assign(std::move(bytes), yield);
        if (words.size() > options.maxWords) {
            // Refused like a file that cannot be read: the counts the tests
            // keep would go wrong past the limit.
            words.clear();
            result.fields = 0;
            result.error = QStringLiteral("more than %1 words").arg(options.maxWords);
            return result;
        }
        result.ok = true;
        return result;
    } catch (const std::bad_alloc&) {
        result.error = systemMessage(ENOMEM);
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.error = QStringLiteral("Unknown error");
    }
    words.clear();
    result.ok = false;
    result.fields = 0;
    return result;
}

} // namespace

LoadResult loadWordFile(const QString& path, WordList& words, const std::function<void()>& yield) {
    return loadWordPath(QFile::encodeName(path).toStdString(), words, LoadOptions{}, yield);
}

LoadResult loadWordPath(const std::string& path, WordList& words, const LoadOptions& options,
                        const std::function<void()>& yield) {
    return load([&](std::string& bytes,
                    const ReadOptions& read) { return readFileBytes(path, bytes, read); },
                words, options, yield);
}

LoadResult loadWordStream(int fd, WordList& words, const LoadOptions& options,
                          const std::function<void()>& yield) {
    return load([&](std::string& bytes,
                    const ReadOptions& read) { return readDescriptorBytes(fd, bytes, read); },
                words, options, yield);
}

QString reportText(const QString& displayName, std::int64_t fields) {
    static constexpr std::string_view kTemplate =
        "File name:  %NOM%\rNumber of words read:  %CNT% words\r\r";
    static constexpr std::string_view kName = "%NOM%";
    static constexpr std::string_view kCount = "%CNT%";
    static constexpr std::size_t kNameAt = kTemplate.find(kName);
    static constexpr std::size_t kCountAt = kTemplate.find(kCount);
    static_assert(kNameAt < kCountAt && kCountAt != std::string_view::npos);

    // Both places are found in the template alone, never in the text already
    // built, so a name that holds "%CNT%" or "%NOM%" is shown as it is.
    const auto piece = [](std::size_t from, std::size_t to) {
        const std::string_view part = kTemplate.substr(from, to - from);
        return QString::fromLatin1(part.data(), static_cast<qsizetype>(part.size()));
    };
    const std::string count = Format(static_cast<double>(fields), "########");
    return piece(0, kNameAt) + displayName + piece(kNameAt + kName.size(), kCountAt) +
           QString::fromLatin1(count.data(), static_cast<qsizetype>(count.size())) +
           piece(kCountAt + kCount.size(), kTemplate.size());
}

} // namespace hashdemo
