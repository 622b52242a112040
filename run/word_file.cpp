#include "run/word_file.h"

#include "analysis/large_buffer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hashdemo {

namespace {

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

ReadResult systemError(int error) {
    return {ReadStatus::SystemError, error, systemMessage(error)};
}

ReadResult tooLarge() {
    return {ReadStatus::TooLarge, 0, QString::fromLatin1(kTooLargeReason)};
}

// Closes the descriptor on every way out, unless it was only borrowed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(-1); }
    int get() const { return fd_; }
    void reset(int fd) {
        if (owned_ && fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
        owned_ = true;
    }

private:
    int fd_;
    bool owned_;
};

// read() that retries when a signal interrupts it, and waits when the
// descriptor was left non-blocking (a standard input inherited that way).
// With `pollFirst` it waits for data or for the end before every read: a
// named pipe opened without blocking reads as ended until its writer comes,
// and poll() only reports its end once a writer has come and gone.
// Returns the byte count, 0 at the end of the file, or -1 with errno set.
ssize_t readSome(int fd, char* into, std::size_t size, bool pollFirst) {
    for (;;) {
        if (pollFirst) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
                return -1;
            }
        }
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0) {
            return got;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
                return -1;
            }
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

// Why a file of this kind is not read; empty for the kinds that are.
QString refusedKind(mode_t mode, bool pipes) {
    if (S_ISREG(mode)) {
        return {};
    }
    if (S_ISFIFO(mode)) {
        return pipes ? QString() : QStringLiteral("a pipe, not a regular file");
    }
    if (S_ISDIR(mode)) {
        // As the system words it, the text a directory has always given.
        return systemMessage(EISDIR);
    }
    if (S_ISCHR(mode)) {
        return QStringLiteral("a character device, not a word file");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("a block device, not a word file");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket, not a word file");
    }
    return QStringLiteral("not a regular file");
}

// A bigger buffer holding the first `used` bytes. Allocated at exactly
// `size`: std::string's own growth may round up to twice the old capacity,
// past what the memory check allowed.
void growTo(std::string& bytes, std::size_t used, std::size_t size) {
    std::string next;
    reserveLarge(next, size);
    next.append(bytes.data(), used);
    next.resize(size);
    bytes.swap(next);
}

// True when a buffer of `size` bytes may be allocated.
bool fits(std::uint64_t size, const ReadOptions& options) {
    if (!options.memoryAvailable) {
        return true;
    }
    const std::optional<std::uint64_t> available = options.memoryAvailable();
    return !available || size <= *available;
}

// Reads the descriptor to its end. The buffer is sized from the file's size,
// so a regular file is read without growing it; a file whose size is unknown
// (a pipe, /proc) or changes while it is read is read on to its end, each
// growth checked against the memory available first.
ReadResult readAll(int fd, const struct stat& info, std::string& bytes, const ReadOptions& options,
                   bool pollFirst) {
    std::size_t used = 0;
    const std::uint64_t expected =
        S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (expected > std::numeric_limits<std::size_t>::max() || !fits(expected, options)) {
        return tooLarge();
    }
    reserveLarge(bytes, static_cast<std::size_t>(expected));
    mapAheadOnEveryCore(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(expected));
    for (;;) {
        if (used == bytes.size()) {
            // The buffer is full: look for more through a small buffer first,
            // so that a file of exactly the expected size is never copied
            // into a bigger one.
            char probe[64 * 1024];
            const ssize_t got = readSome(fd, probe, sizeof probe, pollFirst);
            if (got < 0) {
                return systemError(errno);
            }
            if (got == 0) {
                break;
            }
            const std::size_t more = static_cast<std::size_t>(got);
            // Doubling, unless that would pass the memory available: then
            // once up to what is available, and past that the input does
            // not fit.
            std::size_t grown = used + std::max(used, more);
            if (!fits(grown, options)) {
                const std::optional<std::uint64_t> available = options.memoryAvailable();
                if (!available || *available < used + more) {
                    return tooLarge();
                }
                grown = static_cast<std::size_t>(*available);
            }
            growTo(bytes, used, grown);
            std::memcpy(bytes.data() + used, probe, more);
            used += more;
            continue;
        }
        const ssize_t got = readSome(fd, bytes.data() + used, bytes.size() - used, pollFirst);
        if (got < 0) {
            return systemError(errno);
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return {};
}

ReadResult readChecked(FileDescriptor& file, std::string& bytes, const ReadOptions& options,
                       bool openedHere) {
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return systemError(errno);
    }
    if (const QString refused = refusedKind(info.st_mode, options.pipes); !refused.isEmpty()) {
        return {S_ISDIR(info.st_mode) ? ReadStatus::SystemError : ReadStatus::WrongKind,
                S_ISDIR(info.st_mode) ? EISDIR : 0, refused};
    }
    // A named pipe opened here stays non-blocking and is polled before each
    // read, so that a late writer is waited for and a writer that has
    // already written and closed is not (opening it again to wait would then
    // wait for a second writer that never comes).
    const bool pollFirst = S_ISFIFO(info.st_mode) && openedHere;
    // Other files read on waiting for data. A borrowed descriptor keeps its
    // flags, which it shares with other processes; readSome waits on it.
    if (const int flags = ::fcntl(file.get(), F_GETFL);
        openedHere && !pollFirst && flags >= 0 && (flags & O_NONBLOCK)) {
        ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    ReadResult result;
    try {
        result = readAll(file.get(), info, bytes, options, pollFirst);
    } catch (const std::bad_alloc&) {
        // Memory ran out below what the system said was available (a limit
        // on this process): the input does not fit all the same.
        result = tooLarge();
    }
    if (!result.ok()) {
        std::string().swap(bytes);
    }
    return result;
}

} // namespace

std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo) {
    constexpr std::string_view kKey = "MemAvailable:";
    std::size_t at = meminfo.find(kKey);
    while (at != std::string_view::npos && at != 0 && meminfo[at - 1] != '\n') {
        at = meminfo.find(kKey, at + 1);
    }
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t digits = at + kKey.size();
    while (digits < meminfo.size() && meminfo[digits] == ' ') {
        ++digits;
    }
    std::uint64_t kibibytes = 0;
    const auto [end, error] =
        std::from_chars(meminfo.data() + digits, meminfo.data() + meminfo.size(), kibibytes);
    if (error != std::errc() || end == meminfo.data() + digits ||
        kibibytes > std::numeric_limits<std::uint64_t>::max() / 1024) {
        return std::nullopt;
    }
    // The kernel writes the value in kB, meaning KiB.
    return kibibytes * 1024;
}

std::optional<std::uint64_t> availableMemory() {
    std::ifstream file("/proc/meminfo");
    if (!file) {
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return parseMemAvailable(text);
}

ReadResult readFileBytes(const std::string& path, std::string& bytes, const ReadOptions& options) {
    bytes.clear();
    if (path.find('\0') != std::string::npos) {
        return systemError(ENOENT);
    }
    // Non-blocking, so that opening a named pipe or a device cannot wait;
    // no controlling terminal taken by opening one.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        const int error = errno;
        // A socket cannot be opened at all; it is named as what it is. The
        // name is looked at again only to word the refusal.
        struct stat info {};
        if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            return {ReadStatus::WrongKind, 0, refusedKind(info.st_mode, options.pipes)};
        }
        return systemError(error);
    }
    return readChecked(file, bytes, options, true);
}

ReadResult readDescriptorBytes(int fd, std::string& bytes, const ReadOptions& options) {
    bytes.clear();
    FileDescriptor file(fd, false);
    return readChecked(file, bytes, options, false);
}

} // namespace hashdemo
