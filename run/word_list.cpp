#include "run/word_list.h"

#include "analysis/format.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Closes the descriptor on every way out of readWhole().
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// read() that retries when a signal interrupts it. Returns the byte count, 0
// at the end of the file, or -1 with errno set.
ssize_t readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Reads the whole file as bytes into `bytes`. Returns 0, or the errno value
// that explains why the file could not be read. The buffer is sized from the
// file's size, so a regular file is read without growing it; a file whose size
// is unknown (a pipe, /proc) or changes while it is read is read on to its end.
int readWhole(const QString& path, std::string& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const FileDescriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return errno;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return errno;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }

    std::size_t used = 0;
    bytes.resize(S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size)
                                                           : 0);
    for (;;) {
        if (used == bytes.size()) {
            // The buffer is full: look for more through a small buffer first,
            // so that a file of exactly the expected size is never copied
            // into a bigger one.
            char probe[64 * 1024];
            const ssize_t got = readSome(file.get(), probe, sizeof probe);
            if (got < 0) {
                return errno;
            }
            if (got == 0) {
                break;
            }
            const std::size_t more = static_cast<std::size_t>(got);
            bytes.resize(used + std::max(used, more));
            std::memcpy(bytes.data() + used, probe, more);
            used += more;
            continue;
        }
        const ssize_t got = readSome(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return 0;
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

LoadResult loadWordFile(const QString& path, WordList& words, const std::function<void()>& yield) {
    words.clear();
    LoadResult result;
    // The caller is an event handler: an exception leaving it would end the
    // program, so every failure becomes a result here.
    try {
        std::string bytes;
        if (const int error = readWhole(path, bytes); error != 0) {
            result.error = systemMessage(error);
            return result;
        }
        result.fields = words.assign(std::move(bytes), yield);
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
