// The report of every function over a 1,000,000-word file (generated
// once, about 10 MB) against the quality analysis of the same functions
// printed as JSON: the report adds the window's tests, the charts and the
// page, and should take at most twice as long. The page's size is the
// "page_bytes" counter (the target: under 5 MB).
//
//   taskset -c 2,3 build/release/bench/report/bench_report --benchmark_repetitions=3
//
// BM_QualityJson   hashdemo-cli -f all --quality --format json FILE
// BM_Report        hashdemo-cli --report OUT FILE

#include "bench/run/word_file.h"

#include "cli/batch_command.h"
#include "cli/report_command.h"

#include <QApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace hashdemo::cli;

constexpr std::uint64_t kWords = 1'000'000;

struct Fixture {
    std::string dir = hashdemo::bench::makeTempDir();
    std::string path = dir + "/words.txt";
    std::string page = dir + "/report.html";
    Fixture() { hashdemo::bench::writeWordFile(path, kWords); }
    ~Fixture() { hashdemo::bench::removeTree(dir); }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

int run(const QStringList& arguments) {
    BatchIo io;
    io.out = [](std::string_view text) { benchmark::DoNotOptimize(text.data()); };
    io.err = [](std::string_view) {};
    io.report = runReport;
    return runBatch(QStringList{QStringLiteral("hashdemo-cli")} + arguments, io);
}

void BM_QualityJson(benchmark::State& state) {
    const QString words = QString::fromStdString(fixture().path);
    for (auto _ : state) {
        if (run({QStringLiteral("-f"), QStringLiteral("all"), QStringLiteral("--quality"),
                 QStringLiteral("--format"), QStringLiteral("json"), words}) != kExitOk) {
            state.SkipWithError("the quality run failed");
            return;
        }
    }
}

void BM_Report(benchmark::State& state) {
    const QString words = QString::fromStdString(fixture().path);
    const QString page = QString::fromStdString(fixture().page);
    for (auto _ : state) {
        if (run({QStringLiteral("--report"), page, words}) != kExitOk) {
            state.SkipWithError("the report failed");
            return;
        }
    }
    state.counters["page_bytes"] = static_cast<double>(QFileInfo(page).size());
}

BENCHMARK(BM_QualityJson)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // The charts are graphics widgets; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
