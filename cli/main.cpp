// hashdemo-cli: the window's figures for a word file, from the command line.
// Built twice: hashdemo-cli, with Qt Core only, which hands a report over to
// hashdemo-cli-report, the same program with the report's charts
// (HASHDEMO_DRAWS_REPORTS), so that a run without a report loads none of
// Qt's painting.

#include "analysis/every_core.h"
#include "cli/arguments.h"
#include "cli/batch_command.h"
#include "cli/plugins.h"
#include "cli/report_job.h"

#if defined(HASHDEMO_DRAWS_REPORTS)
#include "cli/report_command.h"

#include <QSemaphore>
#include <QThreadPool>
#endif

#include <QCoreApplication>
#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <csignal>

#include <climits>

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
        const ssize_t n = ::write(hashdemo::cli::toolOutputDescriptor(), text.data(), text.size());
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

#if defined(HASHDEMO_DRAWS_REPORTS)
// Qt draws a report's charts with its global thread pool, and a pool thread
// that cannot be made leaves its share of a drawing undone and the drawing
// waiting for good. The pool's threads are made here, after oneTBB's, as many
// as a trial shows can still be made (the room of one kept), and never expire;
// with none to be had the report cannot be drawn, which is a failure.
void startDrawingThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const std::size_t wanted = static_cast<std::size_t>(std::max(1, pool->maxThreadCount()));
    const std::size_t threads =
        hashdemo::workersFor(wanted + 1, wanted + 1, hashdemo::trialThreads(wanted + 1));
    if (threads == 0) {
        throw std::runtime_error("cannot make a thread to draw the report's charts");
    }
    pool->setStackSize(static_cast<uint>(hashdemo::workerStackSize()));
    pool->setMaxThreadCount(static_cast<int>(threads));
    pool->setExpiryTimeout(-1);
    // Every task holds its thread until all have started, so that each needs
    // a thread of its own; the wait is bounded, as for oneTBB's pool.
    struct Start {
        QSemaphore started;
        QSemaphore go;
    };
    const auto start = std::make_shared<Start>();
    for (std::size_t i = 0; i < threads; ++i) {
        pool->start([start] {
            start->started.release();
            start->go.acquire();
        });
    }
    (void)start->started.tryAcquire(static_cast<int>(threads), 1000);
    start->go.release(static_cast<int>(threads));
}
#else
// The program that draws reports: hashdemo-cli-report beside this one (the
// build tree), else where it is installed relative to this one's directory.
// Its path comes from this program's own, never from the command line.
std::string reportProgram() {
    std::string self(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size()) {
        return {};
    }
    self.resize(static_cast<std::size_t>(n));
    const std::string dir = self.substr(0, self.rfind('/') + 1);
    for (const std::string& candidate :
         {dir + "hashdemo-cli-report",
          dir + HASHDEMO_REPORT_PROGRAM_FROM_BINDIR + "/hashdemo-cli-report"}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Asked for a report, the program becomes the one that draws it, with the
// same arguments, before it has read anything; returns only when that
// program cannot be run, after the one line that says why.
int runReportProgram(char** argv) {
    const std::string program = reportProgram();
    if (!program.empty()) {
        ::execv(program.c_str(), argv);
    }
    const std::string reason = program.empty() ? std::string("it is not installed")
                                               : program + ": " + std::strerror(errno);
    const std::string line = std::string(hashdemo::cli::kProgramName) +
                             ": cannot run the program that draws the report: " + reason + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    return hashdemo::cli::kExitUnreadable;
}
#endif

// The one line a failure that no part of the run reported writes.
int fail(std::string_view reason) {
    write(stderr, std::string_view(hashdemo::cli::kProgramName));
    write(stderr, ": ");
    write(stderr, reason);
    write(stderr, "\n");
    return hashdemo::cli::kExitUnreadable;
}

// The last resort, for an exception that leaves a thread of oneTBB or of Qt,
// or a destructor (Qt's SVG writer out of memory as its painter ends), where
// nothing can catch it: the one line and status 1, not an abort. Written
// straight to the descriptor, as another thread may hold the stream.
[[noreturn]] void endOnUncaughtException() {
    // Nothing allocated: memory may be what ran out. The exception, kept
    // here, keeps its text.
    const std::exception_ptr uncaught = std::current_exception();
    const char* reason = "unexpected error";
    if (uncaught) {
        try {
            std::rethrow_exception(uncaught);
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
        }
    }
    for (const std::string_view piece :
         {std::string_view(hashdemo::cli::kProgramName), std::string_view(": "),
          std::string_view(reason), std::string_view("\n")}) {
        (void)!::write(STDERR_FILENO, piece.data(), piece.size());
    }
    ::_exit(hashdemo::cli::kExitUnreadable);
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

// Under a limit on address space, a library that does not check a failed
// allocation (Qt's painting among them) may fault where it would have
// reported it. The run then ends as any failure to hold what it needs: one
// line and status 1. Without such a limit a fault stays a fault, and under
// the sanitizers, which report faults themselves, nothing is installed.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HASHDEMO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HASHDEMO_SANITIZED 1
#endif

extern "C" void endOnFaultUnderLimit(int) {
    // One line, however many threads fault at once.
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set()) {
        for (;;) {
            ::pause();
        }
    }
    static const char line[] = "hashdemo-cli: out of memory\n";
    (void)!::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(hashdemo::cli::kExitUnreadable);
}

void endFaultsUnderAddressLimit() {
#if !defined(HASHDEMO_SANITIZED)
    if (!hashdemo::underAddressSpaceLimit()) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = endOnFaultUnderLimit;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS}) {
        (void)::sigaction(signal, &action, nullptr);
    }
#endif
}

// Once the run is over, everything it says has been said: standard output
// is written unbuffered, standard error is flushed here, and a report's file
// is committed before its status is known. What a return from main would
// still do is free the words and hashes piece by piece and wake and join
// every worker thread, work the system does at once for a process that
// ends. Under the sanitizers the program ends as usual, so that their checks
// at exit run.
void endNow(int status) {
#if !defined(HASHDEMO_SANITIZED)
    // What a plugin printed went through descriptor 1 to standard error.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
#else
    (void)status;
#endif
}

int main(int argc, char** argv) {
    using namespace hashdemo::cli;
    openClosedStandardStreams();
#if !defined(HASHDEMO_DRAWS_REPORTS)
    if (wantsReport(argc, argv)) {
        return runReportProgram(argv);
    }
#endif
    limitMallocArenas();
    std::set_terminate(endOnUncaughtException);
    endFaultsUnderAddressLimit();
    try {
        // Before anything large is allocated: the threads fit in what
        // memory is left to the process, and none is made later, where a
        // failure to make one could only abort the program.
        try {
            hashdemo::startWorkerThreads();
        } catch (const std::system_error& e) {
            return fail(std::string("cannot start a worker thread: ") + e.what());
        }
        // The arguments' bytes; the parser reads them through argumentText().
        const std::vector<std::string> rawArguments(argv, argv + argc);
        previousHandler = qInstallMessageHandler(dropRuntimeDirNote);
        // Qt takes options of its own (-platform, -style, -plugin, -reverse
        // ...) out of the argv it is given: it is given the program's name
        // alone, so that every argument of the user's is the tool's.
        static char qtProgramName[] = "hashdemo-cli";
        static char* qtArgv[] = {qtProgramName, nullptr};
        static int qtArgc = 1;
#if defined(HASHDEMO_DRAWS_REPORTS)
        // A report's charts need a QApplication; everything else a core one.
        const bool report = wantsReport(argc, argv);
        const std::unique_ptr<QCoreApplication> app = makeApplication(report, qtArgc, qtArgv);
        if (report) {
            startDrawingThreads();
        }
#else
        const auto app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
#endif
        QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
        QCoreApplication::setApplicationVersion(QStringLiteral(HASHDEMO_VERSION));

        BatchIo io;
#if defined(HASHDEMO_DRAWS_REPORTS)
        io.report = runReport;
#endif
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
        const int status = runBatch(argumentTexts(rawArguments), io, rawArguments);
        endNow(status);
        return status;
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        // A thread that could not be made, among others.
        return fail(e.what());
    } catch (...) {
        return fail("unexpected error");
    }
}
