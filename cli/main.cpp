// hashdemo-cli: the window's figures for a word file, from the command line.

#include "analysis/every_core.h"
#include "cli/batch_command.h"
#include "cli/report_command.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// Qt's platform start-up looks for a file in the runtime directory, and
// without XDG_RUNTIME_DIR (root, cron, containers) Qt says on standard error
// which directory it takes instead. That note is about Qt's choice, not about
// the run, and the report never uses the directory: it is dropped. Every
// other message reaches the handler that was there before.
QtMessageHandler previousHandler = nullptr;

void dropRuntimeDirNote(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String(
                                    "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "))) {
        return;
    }
    previousHandler(type, context, message);
}

// The one line a failure that no part of the run reported writes.
int fail(std::string_view reason) {
    write(stderr, std::string_view(hashdemo::cli::kProgramName));
    write(stderr, ": ");
    write(stderr, reason);
    write(stderr, "\n");
    return hashdemo::cli::kExitUnreadable;
}

} // namespace

int main(int argc, char** argv) {
    using namespace hashdemo::cli;
    openClosedStandardStreams();
    try {
        // Before anything large is allocated: the threads fit in what
        // memory is left to the process, and none is made once a failure to
        // make one could only abort the program.
        hashdemo::startWorkerThreads();
        // The arguments' bytes, before QCoreApplication reads or changes them.
        const std::vector<std::string> rawArguments(argv, argv + argc);
        previousHandler = qInstallMessageHandler(dropRuntimeDirNote);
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
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        // A thread that could not be made, among others.
        return fail(e.what());
    } catch (...) {
        return fail("unexpected error");
    }
}
