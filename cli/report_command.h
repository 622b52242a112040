#pragma once
// The tool's --report: every chosen function's figures, quality and charts
// as one HTML page written to a file, nothing on standard output.

#include "cli/batch_command.h"
#include "cli/report_job.h"

#include <QCoreApplication>

#include <memory>

namespace hashdemo::cli {

// Exit 0 when the page is written; 1, with a line naming the path on `err`,
// when it cannot be (then no file is left at the path). Needs a
// QApplication: the charts are graphics widgets.
int runReport(const ReportJob& job, const BatchIo& io);

// The application object the tool runs in: a QApplication for a report,
// always on the offscreen platform (a report needs no display), a
// QCoreApplication for everything else. `argc` and `argv` are Qt's own,
// never the user's command line: Qt takes options such as -platform,
// -style, -plugin and -reverse from them.
std::unique_ptr<QCoreApplication> makeApplication(bool report, int& argc, char** argv);

} // namespace hashdemo::cli
