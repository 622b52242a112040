// A whole test run in the window, from the click on "Run Test" to the beep,
// against the same pipeline called without a window (the core's hash table,
// statistics, collision and timing tests and their texts). The window shows
// progress and repaints while it runs; the target is at most 1.10 times the
// bare pipeline, on 1,000,000 and on 10,000,000 words.
//
//   bench_ui [--benchmark_filter=...]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
// BM_WindowVsPipeline runs the two alternately, so that a busy machine slows
// both alike, and reports the median of the per-round ratios as "ratio".

#include "bench/rounds.h"

#include "analysis/coll_test.h"
#include "analysis/stat_test.h"
#include "hash/mxc_hashGene.h"
#include "run/hash_table.h"
#include "run/timing_test.h"
#include "ui/wind_demo.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// About 10 bytes a word: lower-case words of 3 to 16 letters, the same on
// every run.
std::string generatedWordFile(std::size_t count) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(3, 16);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string bytes;
    bytes.reserve(count * 11);
    for (std::size_t i = 0; i < count; ++i) {
        const int n = length(random);
        for (int j = 0; j < n; ++j) {
            bytes.push_back(static_cast<char>(letter(random)));
        }
        bytes.push_back('\n');
    }
    return bytes;
}

// Argument: the word count (1 M or 10 M); each list is made once.
const hashdemo::WordList& words(std::size_t count) {
    static std::map<std::size_t, hashdemo::WordList> lists;
    auto [at, added] = lists.try_emplace(count);
    if (added) {
        at->second.assign(generatedWordFile(count));
    }
    return at->second;
}

class BenchWindow : public wind_demo {
public:
    using wind_demo::pBuf;
    using wind_demo::wind_demo;
};

// The run without a window: the same core calls and texts, with no progress
// callback, or with one that only counts (which shows what the core's
// progress reporting costs by itself).
class Pipeline {
public:
    Pipeline(std::int32_t code, std::size_t count, bool counting = false) : words_(words(count)) {
        generator_.setType(code);
        if (counting) {
            progress_ = [this](std::int32_t value) { sink_ += value; };
        }
    }
    void run() {
        hashdemo::generateHashes(words_, generator_, hashes_, times_, progress_);
        const auto stat = hashdemo::statTexts(hashdemo::statTest(hashes_, progress_));
        const auto coll = hashdemo::collTexts(hashdemo::collTest(hashes_, progress_));
        const auto time = hashdemo::timeTexts(hashdemo::timeTest(words_, times_, progress_));
        benchmark::DoNotOptimize(stat);
        benchmark::DoNotOptimize(coll);
        benchmark::DoNotOptimize(time);
    }

private:
    const hashdemo::WordList& words_;
    hashdemo::Progress progress_;
    std::int64_t sink_ = 0;
    mxc_hashGene generator_;
    std::vector<std::int32_t> hashes_;
    std::vector<float> times_;
};

// The window on screen with the words loaded and the function chosen; run()
// is a click on "Run Test", which returns after the beep.
class WindowRun {
public:
    WindowRun(std::int32_t code, std::size_t count) : window_(seams()) {
        window_.pBuf = words(count);
        window_.show();
        exposed_ = QTest::qWaitForWindowExposed(&window_);
        auto* popup = window_.find<QComboBox>("pop_hash");
        for (int row = 0; row < popup->count(); ++row) {
            if (popup->itemData(row).toInt() == code) {
                popup->setCurrentIndex(row);
            }
        }
        run_ = window_.find<QPushButton>("btn_demo");
    }
    bool exposed() const { return exposed_; }
    int beeps() const { return beeps_; }
    void run() {
        run_->setEnabled(true);
        marks.clear();
        marks.push_back(Clock::now());
        run_->click();
    }

private:
public:
    // The time each test of the last run started, and its end (the beep).
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> marks;

private:
    wind_demo::Seams seams() {
        wind_demo::Seams s;
        s.beep = [this] {
            marks.push_back(Clock::now());
            ++beeps_;
        };
        s.testStarting = [this](const char*) { marks.push_back(Clock::now()); };
        s.chooseFile = [](QWidget*) { return QString(); };
        return s;
    }
    int beeps_ = 0;
    BenchWindow window_;
    bool exposed_ = false;
    QPushButton* run_ = nullptr;
};

std::size_t wordCount(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(1));
}

void BM_Pipeline(benchmark::State& state) {
    Pipeline pipeline(static_cast<std::int32_t>(state.range(0)), wordCount(state));
    for (auto _ : state) {
        pipeline.run();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * wordCount(state)));
}

void BM_PipelineCountingProgress(benchmark::State& state) {
    Pipeline pipeline(static_cast<std::int32_t>(state.range(0)), wordCount(state), true);
    for (auto _ : state) {
        pipeline.run();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * wordCount(state)));
}

void BM_WindowRun(benchmark::State& state) {
    WindowRun window(static_cast<std::int32_t>(state.range(0)), wordCount(state));
    if (!window.exposed()) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    for (auto _ : state) {
        window.run();
    }
    if (window.beeps() != static_cast<int>(state.iterations())) {
        state.SkipWithError("a run did not end with the beep");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * wordCount(state)));
}

// One round runs both, in turns first; the time is that of both.
void BM_WindowVsPipeline(benchmark::State& state) {
    const auto code = static_cast<std::int32_t>(state.range(0));
    Pipeline pipeline(code, wordCount(state));
    WindowRun window(code, wordCount(state));
    if (!window.exposed()) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    // target: ratio <= 1.10
    hashdemo::bench::runInTurns(
        state, "pipeline", [&] { pipeline.run(); }, "window", [&] { window.run(); });
}

// Where the window's extra time goes: each phase of a window run (from the
// click to the statistics test, and so on to the beep) beside the same core
// call alone, in ms, the two taking turns.
void BM_WindowPhases(benchmark::State& state) {
    const auto code = static_cast<std::int32_t>(state.range(0));
    const hashdemo::WordList& list = words(wordCount(state));
    WindowRun window(code, wordCount(state));
    if (!window.exposed()) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    mxc_hashGene generator;
    generator.setType(code);
    std::vector<std::int32_t> hashes;
    std::vector<float> times;
    using Clock = std::chrono::steady_clock;
    constexpr const char* kPhases[] = {"hash", "stat", "coll", "time"};
    std::vector<std::vector<double>> shown(4);
    std::vector<std::vector<double>> bare(4);
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        window.run();
        if (window.marks.size() != 5) {
            state.SkipWithError("a run did not pass through every phase");
            return;
        }
        for (std::size_t i = 0; i < 4; ++i)
            shown[i].push_back(ms(window.marks[i], window.marks[i + 1]));
        Clock::time_point t[5];
        t[0] = Clock::now();
        hashdemo::generateHashes(list, generator, hashes, times, {});
        t[1] = Clock::now();
        benchmark::DoNotOptimize(hashdemo::statTexts(hashdemo::statTest(hashes, {})));
        t[2] = Clock::now();
        benchmark::DoNotOptimize(hashdemo::collTexts(hashdemo::collTest(hashes, {})));
        t[3] = Clock::now();
        benchmark::DoNotOptimize(hashdemo::timeTexts(hashdemo::timeTest(list, times, {})));
        t[4] = Clock::now();
        for (std::size_t i = 0; i < 4; ++i)
            bare[i].push_back(ms(t[i], t[i + 1]));
    }
    using hashdemo::bench::median;
    for (std::size_t i = 0; i < 4; ++i) {
        state.counters[std::string("window_") + kPhases[i]] = median(shown[i]);
        state.counters[std::string("core_") + kPhases[i]] = median(bare[i]);
    }
}

// Hash function codes: Additive, Murmur, the built-in hash; 1 M words, and
// for the run against the pipeline 10 M words too.
BENCHMARK(BM_Pipeline)
    ->ArgsProduct({{1, 8, 10}, {1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PipelineCountingProgress)
    ->ArgsProduct({{1, 8, 10}, {1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowRun)
    ->ArgsProduct({{1, 8, 10}, {1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowPhases)
    ->ArgsProduct({{1, 8, 10}, {1'000'000, 10'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(12.0);
BENCHMARK(BM_WindowVsPipeline)
    ->ArgsProduct({{1, 8, 10}, {1'000'000, 10'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(12.0);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
