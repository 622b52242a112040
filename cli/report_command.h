#pragma once
// The tool's --report: every chosen function's figures, quality and charts
// as one HTML page written to a file, nothing on standard output.

#include "cli/batch_command.h"
#include "cli/batch_run.h"
#include "engine/engine.h"
#include "run/key_speed.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hashdemo::cli {

struct ReportJob {
    QString output;          // the page's path
    QString fileName;        // the word file's name, as the page shows it
    std::int64_t fields = 0; // as loading counted them
    WordList* words = nullptr;
    std::vector<FunctionChoice> functions;
    // The status line: which function, which phase, and its removal.
    engine::RunProgress progress;
    std::function<void()> clearStatus;
    // With --speed: the speed by key length of the same functions, as a
    // section of its own.
    std::optional<KeySpeedOptions> speed;
};

// Exit 0 when the page is written; 1, with a line naming the path on `err`,
// when it cannot be (then no file is left at the path). Needs a
// QApplication: the charts are graphics widgets.
int runReport(const ReportJob& job, const BatchIo& io);

// True when the command line asks for a report (--report OUT or
// --report=OUT before any "--").
bool wantsReport(int argc, const char* const* argv);

// The application object the tool runs in: a QApplication for a report, on
// the offscreen platform unless QT_QPA_PLATFORM says otherwise (a report
// needs no display), a QCoreApplication for everything else.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv);

} // namespace hashdemo::cli
