/*
 * Generates reproducible word files for benchmarks and reads files back whole as a loading
 * baseline. Words are built in a memory chunk that is written out when nearly full, so memory use
 * stays flat whatever the word count. Callers either manage a temporary folder themselves or share
 * one generated file that lives until the process exits.
 */
#include "word_file.h"

#include "analysis/large_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hashdemo::bench {

std::uint64_t writeWordFile(const std::string& path, std::uint64_t words) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               &std::fclose);
    if (!file) {
        throw std::runtime_error("cannot create " + path);
    }
    // xorshift64: the same file on every machine and every run.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    // The state must start non-zero, as zero would only ever yield zero; these steps never turn a
    // non-zero state into zero.
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::string chunk;
    chunk.reserve(1 << 20);
    std::uint64_t size = 0;
    for (std::uint64_t w = 0; w < words; ++w) {
        std::uint64_t bits = next();
        const int length = 4 + static_cast<int>(bits % 11);
        bits /= 11;
        for (int c = 0; c < length; ++c) {
            chunk.push_back(static_cast<char>('a' + bits % 26));
            bits /= 26;
            // Refilling below 26 keeps each following letter drawn from the full alphabet; a
            // remainder of 5, say, could only give 'f' and then 'a's.
            if (bits < 26) {
                bits = next();
            }
        }
        chunk.push_back('\n');
        // A word takes at most 15 bytes with its line feed, so stopping 64 short of the reserved
        // size means the chunk never reallocates. The last word flushes whatever is left.
        if (chunk.size() >= (1u << 20) - 64 || w + 1 == words) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) {
                throw std::runtime_error("cannot write " + path);
            }
            size += chunk.size();
            chunk.clear();
        }
    }
    if (std::fflush(file.get()) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
    return size;
}

std::string readWhole(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        // With the loader's huge-page advice: without it the floor would
        // pay a page fault per 4 KiB that the loader does not.
        hashdemo::reserveLarge(bytes, static_cast<std::size_t>(info.st_size));
        bytes.resize(static_cast<std::size_t>(info.st_size));
    }
    std::size_t used = 0;
    // A read may return fewer bytes than asked, so it repeats; an error or early end of file stops
    // it, and the resize below drops the unfilled tail.
    while (used < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got <= 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    ::close(fd);
    return bytes;
}

std::string makeTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hashdemo-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    return pattern;
}

void removeTree(const std::string& path) {
    // With an error code, file system failures do not throw, which matters in the destructor
    // below.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

const std::string& generatedWordFile(std::uint64_t words) {
    struct Fixture {
        // Must stay declared before path, whose initializer uses it.
        std::string dir = makeTempDir();
        std::string path = dir + "/words.txt";
        explicit Fixture(std::uint64_t n) { writeWordFile(path, n); }
        Fixture(const Fixture&) = delete;
        Fixture& operator=(const Fixture&) = delete;
        ~Fixture() { removeTree(dir); }
    };
    // Built once, so the first call's count decides the file; later calls get the same path
    // whatever they pass.
    static const Fixture fixture(words);
    return fixture.path;
}

} // namespace hashdemo::bench
