#pragma once
// Reading a word file's bytes whole, for the window and the batch tool alike.
// The kind of file is checked on the opened descriptor, never by name, and
// the file is opened without blocking, so that a named pipe with no writer,
// a device or a socket can never hang or flood the reader.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hashdemo {

// The bytes of memory still available to this process, from MemAvailable in
// /proc/meminfo; nothing when the system does not say.
std::optional<std::uint64_t> availableMemory();
// The MemAvailable line of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo);

struct ReadOptions {
    // Regular files are always read; directories, character and block
    // devices and sockets never. Pipes (named or not) only when this is set:
    // the window must never wait on one, the batch tool reads them to their
    // end.
    bool pipes = false;
    // Asked before the buffer is sized or grown: a buffer larger than this
    // is refused as too large, instead of being allocated and killing the
    // program later. An empty function, or nothing returned, means no limit.
    std::function<std::optional<std::uint64_t>()> memoryAvailable = availableMemory;
};

enum class ReadStatus {
    Ok,
    SystemError, // open, fstat or read failed; `error` holds errno
    WrongKind,   // a directory, device, socket, or a pipe when pipes are not read
    TooLarge,    // more bytes than the memory available
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    int error = 0;  // errno for SystemError
    QString reason; // a short text for the user, empty when ok
    bool ok() const { return status == ReadStatus::Ok; }
};

// The reason given for a file too large to be held.
inline constexpr const char* kTooLargeReason = "input too large for memory";

// Opens `path` (its bytes passed to open() unchanged) and reads it whole into
// `bytes`. On failure `bytes` is left empty.
ReadResult readFileBytes(const std::string& path, std::string& bytes,
                         const ReadOptions& options = {});

// The same for a descriptor that is already open (standard input); it is
// left open.
ReadResult readDescriptorBytes(int fd, std::string& bytes, const ReadOptions& options = {});

} // namespace hashdemo
