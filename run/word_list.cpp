#include "run/word_list.h"

#include "analysis/format.h"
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
constexpr std::int64_t kFieldsPerYield = std::int64_t{1} << 16;

std::size_t countLineFeeds(const char* first, std::size_t size) {
    std::size_t count = 0;
    const char* const last = first + size;
    while (const void* hit =
               std::memchr(first, kLineFeed, static_cast<std::size_t>(last - first))) {
        ++count;
        first = static_cast<const char*>(hit) + 1;
    }
    return count;
}

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::size_t WordList::size() const {
    return ends32_.size() + ends64_.size();
}

std::string_view WordList::operator[](std::size_t i) const {
    const auto endOf = [this](std::size_t word) {
        return ends64_.empty() ? std::size_t{ends32_[word]}
                               : static_cast<std::size_t>(ends64_[word]);
    };
    const std::size_t end = endOf(i);
    // A word starts after the line feed that ends the word before it, once
    // the empty fields between them are stepped over. Most files have none or
    // a few; past a handful the start is found by looking back from the end
    // instead, which costs the word's own length, never the length of a long
    // run of empty lines.
    std::size_t start = i == 0 ? 0 : endOf(i - 1) + 1;
    constexpr int kEmptyFieldsStepped = 8;
    for (int step = 0; step < kEmptyFieldsStepped && bytes_[start] == kLineFeed; ++step) {
        ++start;
    }
    if (bytes_[start] == kLineFeed) {
        start = std::string_view(bytes_.data(), end).rfind(kLineFeed) + 1;
    }
    return std::string_view(bytes_.data() + start, end - start);
}

void WordList::clear() {
    // Swapping with empty containers gives the memory back: a big file's
    // bytes must be gone before the next file is read.
    std::string().swap(bytes_);
    std::vector<std::uint32_t>().swap(ends32_);
    std::vector<std::uint64_t>().swap(ends64_);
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
    const char* const last = first + size;

    // Counting first lets the index be allocated once at its final size: a
    // growing vector would hold its old and new blocks at once, which on a
    // big file is what sets the peak. A word takes at least two bytes with
    // its line feed, hence the second bound.
    ends.reserve(std::min(countLineFeeds(first, size) + 1, size / 2 + 1));

    std::int64_t fields = 1;
    const char* fieldStart = first;
    for (;;) {
        const void* hit =
            std::memchr(fieldStart, kLineFeed, static_cast<std::size_t>(last - fieldStart));
        const char* const fieldEnd = hit != nullptr ? static_cast<const char*>(hit) : last;
        if (fieldEnd != fieldStart) {
            ends.push_back(static_cast<Offset>(fieldEnd - first));
        }
        if (hit == nullptr) {
            break;
        }
        fieldStart = fieldEnd + 1;
        ++fields;
        if (yield && fields % kFieldsPerYield == 0) {
            yield();
        }
    }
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
