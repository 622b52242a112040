// hashdemo-cli: the window's figures for a word file, from the command line.

#include "cli/batch_command.h"
#include "cli/report_command.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

void write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Standard output unbuffered, so that the first write that fails (a full
// disk, a reader gone with SIGPIPE ignored) stops the run at once.
void writeOut(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw hashdemo::cli::WriteFailure(std::string("cannot write the output: ") +
                                              std::strerror(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A standard stream closed by whoever started the program is opened on
// /dev/null before anything else opens a file: otherwise that file would
// take descriptor 1 and receive the report.
void openClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor: this one, the ones below being open.
            ::open("/dev/null", O_RDWR);
        }
    }
}

// One malloc arena, set before any thread starts: memory that the
// worker threads free is then found again by the next function's large
// lists, and a run of all functions peaks where a run of one does.
void limitMallocArenas() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace

int main(int argc, char** argv) {
    using namespace hashdemo::cli;
    limitMallocArenas();
    openClosedStandardStreams();
    try {
        // The arguments' bytes, before QCoreApplication reads or changes them.
        const std::vector<std::string> rawArguments(argv, argv + argc);
        // A report's charts need a QApplication; everything else a core one.
        const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
        QCoreApplication::setApplicationVersion(QStringLiteral(HASHDEMO_VERSION));

        BatchIo io;
        io.out = writeOut;
        io.err = [](std::string_view text) {
            write(stderr, text);
            std::fflush(stderr);
        };
        if (isatty(STDERR_FILENO)) {
            io.status = [](std::string_view text) {
                // Back to the line's start, the new text, the rest erased.
                write(stderr, "\r");
                write(stderr, text);
                write(stderr, "\033[K");
                std::fflush(stderr);
            };
        }
        return runBatch(QCoreApplication::arguments(), io, rawArguments);
    } catch (...) {
        write(stderr, std::string_view(kProgramName));
        write(stderr, ": unexpected error\n");
        return kExitUnreadable;
    }
}
