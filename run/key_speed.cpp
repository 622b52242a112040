#include "run/key_speed.h"

#include "analysis/splitmix64.h"
#include "hash/key_loops.h"

#include <boost/math/statistics/linear_regression.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hashdemo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kKeySeed = 0x243F6A8885A308D3ull;

// Every run's result ends here, so that no loop's work can be dropped.
volatile std::uint32_t speedSink = 0;

// Makes the compiler forget what it knows about v: a loop or function pointer
// passed through here is called as it is, never inlined into the timed code.
template <typename T> inline void hideValue(T& v) {
#if defined(__GNUC__) || defined(__clang__)
    asm volatile("" : "+r"(v));
#else
    volatile T copy = v;
    v = copy;
#endif
}

// A hash that reads no byte: the key's address, hidden from the optimiser,
// XOR N (a different N for each instance, so that none is folded into another).
template <std::uintptr_t N> struct NoBytes {
    std::int32_t operator()(std::string_view key) const {
        std::uintptr_t address = reinterpret_cast<std::uintptr_t>(key.data());
        hideValue(address);
        return static_cast<std::int32_t>(address ^ N);
    }
};

constexpr KeyLoops kNoByteKeyLoops[] = {kKeyLoopsOf<NoBytes<0>>, kKeyLoopsOf<NoBytes<1>>,
                                        kKeyLoopsOf<NoBytes<2>>, kKeyLoopsOf<NoBytes<3>>};

// One of the loops to time: a row's own, or the same loop through its
// function's pointer.
struct TimedLoop {
    KeyLoop inlined = nullptr;
    std::uint32_t (*throughPointer)(HashFn, const KeyPool&, std::uint64_t) = nullptr;
    HashFn fn = nullptr;

    std::uint32_t operator()(const KeyPool& keys, std::uint64_t count) const {
        if (inlined != nullptr) {
            KeyLoop loop = inlined;
            hideValue(loop);
            return loop(keys.storage.get(), keys.length, count);
        }
        HashFn f = fn;
        hideValue(f);
        return throughPointer(f, keys, count);
    }
};

TimedLoop independentLoop(const HashFunctionInfo& info) {
    return {info.keyLoops.independent, hashKeysIndependent, info.fn};
}

TimedLoop chainedLoop(const HashFunctionInfo& info) {
    return {info.keyLoops.chained, hashKeysChained, info.fn};
}

double runNs(const TimedLoop& loop, const KeyPool& keys, std::uint64_t count) {
    const Clock::time_point start = Clock::now();
    const std::uint32_t result = loop(keys, count);
    const Clock::time_point stop = Clock::now();
    speedSink = speedSink ^ result;
    return std::chrono::duration<double, std::nano>(stop - start).count();
}

// The warm-up, which also sizes the runs.
std::uint64_t runCount(const TimedLoop& loop, const KeyPool& keys, double targetNs) {
    return keysPerRun([&](std::uint64_t count) { return runNs(loop, keys, count); }, targetNs);
}

// Rounds of one run of the function's loop (a 24th of the budget) and one run
// of each empty loop (half as long) repeat until the budget is spent, some
// eight rounds, at least three; the fastest run of the function and the
// fastest of all empty runs count. Interruptions by other processes only ever
// make a run slower, and a slow spell of the machine hits both alike.
SpeedFigure measureFigure(const TimedLoop& loop, std::span<const TimedLoop> empties,
                          const KeyPool& keys, std::chrono::nanoseconds budget) {
    const double budgetNs = std::chrono::duration<double, std::nano>(budget).count();
    const double runTarget = budgetNs / 24;
    const std::uint64_t count = runCount(loop, keys, runTarget);
    const std::uint64_t emptyCount = runCount(empties.front(), keys, runTarget / 2);
    double best = std::numeric_limits<double>::infinity();
    double bestEmpty = best;
    double spent = 0;
    for (int rounds = 0; rounds < 3 || spent < budgetNs; ++rounds) {
        const double ns = runNs(loop, keys, count);
        best = std::min(best, ns / static_cast<double>(count));
        spent += ns;
        for (const TimedLoop& empty : empties) {
            const double emptyNs = runNs(empty, keys, emptyCount);
            bestEmpty = std::min(bestEmpty, emptyNs / static_cast<double>(emptyCount));
            spent += emptyNs;
        }
    }
    SpeedFigure f;
    f.overheadNs = bestEmpty;
    f.nsPerHash = std::max(0.0, best - bestEmpty);
    f.gbPerSecond = f.nsPerHash > 0 ? static_cast<double>(keys.length) / f.nsPerHash
                                    : std::numeric_limits<double>::infinity();
    return f;
}

} // namespace

std::uint64_t keysPerRun(const std::function<double(std::uint64_t count)>& timeRun,
                         double targetNs) {
    constexpr std::uint64_t kMaxCount = std::uint64_t{1} << 40;
    std::uint64_t count = 1;
    // The second run is made only when the first was long enough.
    while (count < kMaxCount && (timeRun(count) < targetNs || timeRun(count) < targetNs))
        count *= 2;
    return count;
}

std::span<const KeyLoops> noByteKeyLoops() {
    return kNoByteKeyLoops;
}

std::vector<std::size_t> keySpeedLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 64; ++n)
        lengths.push_back(n);
    for (const std::size_t n : {256, 1024, 4096, 65536})
        lengths.push_back(n);
    return lengths;
}

KeyPool makeKeyPool(std::size_t length) {
    KeyPool pool;
    pool.length = length;
    pool.size = length + kKeyOffsets - 1;
    pool.storage.reset(
        static_cast<char*>(::operator new[](pool.size, std::align_val_t{kKeyPoolAlignment})));
    SplitMix64 stream(kKeySeed);
    for (std::size_t at = 0; at < pool.size; at += 8) {
        const std::uint64_t z = stream.next();
        for (std::size_t b = 0; b < 8 && at + b < pool.size; ++b)
            pool.storage[at + b] = static_cast<char>(static_cast<unsigned char>(z >> (8 * b)));
    }
    return pool;
}

std::uint32_t hashKeysIndependent(HashFn fn, const KeyPool& keys, std::uint64_t count) {
    return hashKeysIndependentWith(fn, keys.storage.get(), keys.length, count);
}

std::uint32_t hashKeysChained(HashFn fn, const KeyPool& keys, std::uint64_t count) {
    return hashKeysChainedWith(fn, keys.storage.get(), keys.length, count);
}

KeySpeedOptions quickKeySpeedOptions() {
    KeySpeedOptions options;
    options.budget = std::chrono::milliseconds(2);
    return options;
}

KeySpeedResult measureKeySpeed(std::span<const HashFunctionInfo> functions,
                               const KeySpeedOptions& options, const Progress& progress) {
    KeySpeedResult result;
    result.budget = options.budget;
    result.lengths = options.lengths;
    for (const HashFunctionInfo& info : functions)
        result.functions.push_back({info.code, info.name, {}});

    std::vector<TimedLoop> emptyIndependent;
    std::vector<TimedLoop> emptyChained;
    for (const KeyLoops& loops : noByteKeyLoops()) {
        emptyIndependent.push_back({loops.independent});
        emptyChained.push_back({loops.chained});
    }
    const std::chrono::nanoseconds perFigure = options.budget / 2;
    ProgressSteps step(progress,
                       static_cast<std::int64_t>(options.lengths.size() * functions.size()));
    for (const std::size_t length : options.lengths) {
        const KeyPool keys = makeKeyPool(length);
        for (std::size_t f = 0; f < functions.size(); ++f) {
            KeySpeedCell cell;
            cell.length = length;
            cell.throughput =
                measureFigure(independentLoop(functions[f]), emptyIndependent, keys, perFigure);
            cell.latency = measureFigure(chainedLoop(functions[f]), emptyChained, keys, perFigure);
            result.functions[f].cells.push_back(cell);
            step.step();
        }
    }
    return result;
}

SpeedLine fitSpeedLine(std::span<const KeySpeedCell> cells, std::size_t first, std::size_t last) {
    SpeedLine line{first, last, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::quiet_NaN()};
    std::vector<double> x;
    std::vector<double> y;
    for (const KeySpeedCell& c : cells) {
        if (c.length >= first && c.length <= last && std::isfinite(c.throughput.nsPerHash)) {
            x.push_back(static_cast<double>(c.length));
            y.push_back(c.throughput.nsPerHash);
        }
    }
    // Two lengths at least, and not all one: a line needs a spread of x.
    if (x.size() < 2 || std::all_of(x.begin(), x.end(), [&](double v) { return v == x.front(); })) {
        return line;
    }
    const auto [a, b] = boost::math::statistics::simple_ordinary_least_squares(x, y);
    line.aNs = a;
    line.bNsPerByte = b;
    return line;
}

SpeedModel speedModel(const FunctionSpeed& f) {
    return {fitSpeedLine(f.cells, kShortModelFirst, kShortModelLast),
            fitSpeedLine(f.cells, kLongModelFirst, kLongModelLast)};
}

double SpeedModel::predictNsPerWord(std::span<const std::size_t> lengths,
                                    std::span<const std::size_t> counts) const {
    double ns = 0;
    double words = 0;
    for (std::size_t i = 0; i < lengths.size() && i < counts.size(); ++i) {
        const SpeedLine& line = lengths[i] <= kShortModelLast ? shortKeys : longKeys;
        ns += static_cast<double>(counts[i]) * line.at(static_cast<double>(lengths[i]));
        words += static_cast<double>(counts[i]);
    }
    return words > 0 ? ns / words : std::numeric_limits<double>::quiet_NaN();
}

} // namespace hashdemo
