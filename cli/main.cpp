// hashdemo-cli: the window's figures for a word file, from the command line.

#include "cli/batch_command.h"

#include <QCoreApplication>

#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace {

void write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace

int main(int argc, char** argv) {
    using namespace hashdemo::cli;
    try {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
        QCoreApplication::setApplicationVersion(QStringLiteral(HASHDEMO_VERSION));

        BatchIo io;
        io.out = [](std::string_view text) { write(stdout, text); };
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
        const int status = runBatch(app.arguments(), io);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            write(stderr, std::string_view(kProgramName));
            write(stderr, ": cannot write the output\n");
            return kExitUnreadable;
        }
        return status;
    } catch (...) {
        write(stderr, std::string_view(kProgramName));
        write(stderr, ": unexpected error\n");
        return kExitUnreadable;
    }
}
