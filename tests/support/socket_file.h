#pragma once
// A socket in the file system, for the tests of inputs that are not regular
// files.

#include <QByteArray>

#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hashdemo::test {

// Binds a Unix socket to `path` and closes it: the file stays, with no one
// listening. False if the path is too long or the bind fails.
inline bool makeSocketFile(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (s >= 0) {
        ::close(s);
    }
    return bound;
}

} // namespace hashdemo::test
