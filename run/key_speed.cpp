#include "run/key_speed.h"

#include <algorithm>
#include <limits>

namespace hashdemo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kKeySeed = 0x243F6A8885A308D3ull;
constexpr std::size_t kOffsetMask = kKeyOffsets - 1;
static_assert((kKeyOffsets & kOffsetMask) == 0, "offsets are masked, so their count is 2^k");

// Every run's result ends here, so that no loop's work can be dropped.
volatile std::uint32_t speedSink = 0;

// Makes the compiler forget what it knows about v: a function pointer passed
// through here is never inlined into the loop, nor the loop specialised for it.
template <typename T> inline void hideValue(T& v) {
#if defined(__GNUC__) || defined(__clang__)
    asm volatile("" : "+r"(v));
#else
    volatile T copy = v;
    v = copy;
#endif
}

// Each returns a different function of the address, so that no two are
// folded into one.
template <std::uintptr_t N> std::int32_t noBytes(std::string_view key) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(key.data()) ^ N);
}

constexpr HashFn kNoByteHashes[] = {noBytes<0>, noBytes<1>, noBytes<2>, noBytes<3>};

using KeyLoop = std::uint32_t (*)(HashFn, const KeyPool&, std::uint64_t);

double runNs(KeyLoop loop, HashFn fn, const KeyPool& keys, std::uint64_t count) {
    hideValue(fn);
    const Clock::time_point start = Clock::now();
    const std::uint32_t result = loop(fn, keys, count);
    const Clock::time_point stop = Clock::now();
    speedSink = speedSink ^ result;
    return std::chrono::duration<double, std::nano>(stop - start).count();
}

// The warm-up, which also sizes the runs: the count doubles until one run
// takes the target.
std::uint64_t runCount(KeyLoop loop, HashFn fn, const KeyPool& keys, double targetNs) {
    constexpr std::uint64_t kMaxCount = std::uint64_t{1} << 40;
    std::uint64_t count = 1;
    while (runNs(loop, fn, keys, count) < targetNs && count < kMaxCount)
        count *= 2;
    return count;
}

// Rounds of one run of the function (a 24th of the budget) and one run of
// each empty function (half as long) repeat until the budget is spent, some
// eight rounds, at least three; the fastest run of the function and the
// fastest of all empty runs count. Interruptions by other processes only ever make a run slower,
// and a slow spell of the machine hits both alike.
SpeedFigure measureFigure(KeyLoop loop, HashFn fn, const KeyPool& keys,
                          std::chrono::nanoseconds budget) {
    const double budgetNs = std::chrono::duration<double, std::nano>(budget).count();
    const std::span<const HashFn> empties = noByteHashes();
    const double runTarget = budgetNs / 24;
    const std::uint64_t count = runCount(loop, fn, keys, runTarget);
    const std::uint64_t emptyCount = runCount(loop, empties.front(), keys, runTarget / 2);
    double best = std::numeric_limits<double>::infinity();
    double bestEmpty = best;
    double spent = 0;
    for (int rounds = 0; rounds < 3 || spent < budgetNs; ++rounds) {
        const double ns = runNs(loop, fn, keys, count);
        best = std::min(best, ns / static_cast<double>(count));
        spent += ns;
        for (const HashFn empty : empties) {
            const double emptyNs = runNs(loop, empty, keys, emptyCount);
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

std::span<const HashFn> noByteHashes() {
    return kNoByteHashes;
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
    const std::size_t size = length + kKeyOffsets - 1;
    pool.bytes.reserve(size + 8);
    std::uint64_t state = kKeySeed;
    while (pool.bytes.size() < size) {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (int b = 0; b < 8; ++b)
            pool.bytes.push_back(static_cast<char>(static_cast<unsigned char>(z >> (8 * b))));
    }
    pool.bytes.resize(size);
    return pool;
}

std::uint32_t hashKeysIndependent(HashFn fn, const KeyPool& keys, std::uint64_t count) {
    const char* base = keys.bytes.data();
    const std::size_t length = keys.length;
    std::uint32_t acc = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        acc ^= static_cast<std::uint32_t>(fn(std::string_view(base + (i & kOffsetMask), length)));
    return acc;
}

std::uint32_t hashKeysChained(HashFn fn, const KeyPool& keys, std::uint64_t count) {
    const char* base = keys.bytes.data();
    const std::size_t length = keys.length;
    std::uint32_t h = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        h = static_cast<std::uint32_t>(fn(std::string_view(base + (h & kOffsetMask), length)));
    return h;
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

    const std::chrono::nanoseconds perFigure = options.budget / 2;
    ProgressSteps step(progress,
                       static_cast<std::int64_t>(options.lengths.size() * functions.size()));
    for (const std::size_t length : options.lengths) {
        const KeyPool keys = makeKeyPool(length);
        for (std::size_t f = 0; f < functions.size(); ++f) {
            const HashFn fn = functions[f].fn;
            KeySpeedCell cell;
            cell.length = length;
            cell.throughput = measureFigure(hashKeysIndependent, fn, keys, perFigure);
            cell.latency = measureFigure(hashKeysChained, fn, keys, perFigure);
            result.functions[f].cells.push_back(cell);
            step.step();
        }
    }
    return result;
}

} // namespace hashdemo
