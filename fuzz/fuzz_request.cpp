// The tool's whole command line (cli::parseRequest): the input's bytes are
// the arguments, separated by zero bytes, after the program's name. Any
// command line gives exactly one of a request to run, a text for standard
// output with status 0, or a message for standard error with a failing
// status; a request has its format's writer and at least one function, and
// a message is one line of the escaped form (no byte that is not UTF-8, no
// control character). --plugin is left out: it loads shared objects.

#include "cli/batch_command.h"
#include "cli/request.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

bool oneEscapedLine(const std::string& message) {
    if (message.empty() || message.back() != '\n') {
        return false;
    }
    const QByteArray bytes = QByteArray::fromStdString(message);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) {
        return false;
    }
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The parser's --help and --version read the application's name.
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(*argc, *argv);
    QCoreApplication::setApplicationName(QStringLiteral("hashdemo-cli"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList arguments{QStringLiteral("hashdemo-cli")};
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& argument : bytes.split('\0')) {
        if (argument == "--plugin" || argument.startsWith("--plugin=")) {
            return -1; // not added to the corpus
        }
        arguments << QString::fromLocal8Bit(argument);
    }
    namespace cli = hashdemo::cli;
    const cli::ParseOutcome outcome = cli::parseRequest(arguments);
    if (outcome.request) {
        const cli::Request& r = *outcome.request;
        if (outcome.exitStatus != 0 || !outcome.out.empty() || !outcome.err.empty() ||
            r.writer == nullptr || r.functions.empty()) {
            std::abort();
        }
        const bool speedAlone = r.mode == cli::Request::Mode::Speed;
        // Only --speed alone runs without a word file, and it has its options.
        if (speedAlone != r.file.isEmpty() || (speedAlone && !r.speed)) {
            std::abort();
        }
        return 0;
    }
    if (outcome.exitStatus == 0) {
        if (outcome.out.empty() || !outcome.err.empty()) {
            std::abort();
        }
        return 0;
    }
    if (!outcome.out.empty() || !oneEscapedLine(outcome.err) ||
        outcome.err.rfind("hashdemo-cli: ", 0) != 0) {
        std::abort();
    }
    return 0;
}
