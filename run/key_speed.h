#pragma once
// Speed by key length, apart from any word file: each function hashes keys of
// one length held in memory, for two figures per length.
//
// - Throughput: independent keys hashed back to back, so the processor may
//   overlap one call with the next, as in a loop that fills a table.
// - Latency: where each key starts depends on the previous hash, so no call
//   can begin before the one before it has finished, as in a chain of
//   look-ups.
//
// Figures are wall-clock nanoseconds (steady clock), not processor cycles:
// the fastest of several timed runs after a warm-up, minus the fastest run of
// the same loop around a hash that reads no byte. Each registry row brings
// the two loops with its function inlined (KeyLoops, hash/key_loops.h), so
// that the loop's own cost, the part subtracted, is a cycle or so.

#include "analysis/progress.h"
#include "hash/hash_functions.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hashdemo {

// 1 to 64 bytes one by one, then 256, 1024, 4096 and 65536.
std::vector<std::size_t> keySpeedLengths();

// How many keys of one length there are: key i starts at byte i of the pool.
inline constexpr std::size_t kKeyOffsets = kKeyLoopOffsets;

// The keys of one length: the first length + kKeyOffsets - 1 bytes of a
// splitmix64 stream with a fixed seed (each output word little-endian), so
// every run and every machine hashes the same bytes.
//
// The pool starts on a 64-byte boundary, so that a key at a given offset lies
// across cache lines the same way in every run and every process: a figure
// should not move with where the heap happened to put the pool. The heap
// aligns to 16 bytes only: it had put the tool's pool on a boundary and the
// benchmark's 16 bytes past one.
inline constexpr std::size_t kKeyPoolAlignment = 64;
struct KeyPool {
    struct Free {
        void operator()(char* p) const {
            ::operator delete[](p, std::align_val_t{kKeyPoolAlignment});
        }
    };
    std::size_t length = 0;
    std::size_t size = 0; // length + kKeyOffsets - 1
    std::unique_ptr<char[], Free> storage;

    std::string_view bytes() const { return {storage.get(), size}; }
    // offset < kKeyOffsets
    std::string_view key(std::size_t offset) const { return {storage.get() + offset, length}; }
};

KeyPool makeKeyPool(std::size_t length);

// The two loops of KeyLoops with fn called through its pointer, for a row
// that brings no loops of its own.
//
// Hashes `count` keys back to back, the i-th at offset i mod kKeyOffsets, so
// no call needs the result of another. Returns the XOR of the hashes.
std::uint32_t hashKeysIndependent(HashFn fn, const KeyPool& keys, std::uint64_t count);

// Hashes `count` keys in a chain: key i at (the previous hash as unsigned + i)
// & (kKeyOffsets - 1), the first at 0. Returns the last hash.
std::uint32_t hashKeysChained(HashFn fn, const KeyPool& keys, std::uint64_t count);

// The loops the loop's own cost is measured with: the same templates around a
// hash that reads no byte. Its result depends on the key's address, so that
// the chained loop stays a chain (a constant would let keys overlap), and an
// empty asm hides that address from the optimiser, so that the loop stays one
// key at a time and is not vectorised or folded away. Several instances, at
// different addresses, in case where a loop sits changes its cost: the
// cheapest of them is the loop's cost.
std::span<const KeyLoops> noByteKeyLoops();

// How many keys each timed run of a loop hashes, found in the warm-up: the
// count doubles from one until a run takes at least targetNs twice in a row.
// An interruption (another process, a fault on code or data touched for the
// first time) only ever makes a run longer; had one long run of a few keys
// ended the warm-up, every later run would time those few keys, and the
// figure would be mostly the clock's own cost, or the loop's overhead more
// than the hash. timeRun(count) times one run of count keys, in ns.
std::uint64_t keysPerRun(const std::function<double(std::uint64_t count)>& timeRun,
                         double targetNs);

struct KeySpeedOptions {
    // Per function and length, both figures together (each gets half),
    // after a warm-up that also sizes the runs.
    std::chrono::nanoseconds budget = std::chrono::milliseconds(20);
    std::vector<std::size_t> lengths = keySpeedLengths();
};

// A tenth of the budget, for a first look.
KeySpeedOptions quickKeySpeedOptions();

struct SpeedFigure {
    double nsPerHash = 0;   // loop overhead subtracted, never below 0
    double gbPerSecond = 0; // length / nsPerHash: 10^9 bytes per second; inf when 0 ns
    double overheadNs = 0;  // the same loop around no byte (noByteKeyLoops()), per key
};

struct KeySpeedCell {
    std::size_t length = 0;
    SpeedFigure throughput;
    SpeedFigure latency;
};

struct FunctionSpeed {
    std::int32_t code = 0;
    std::string name;
    std::vector<KeySpeedCell> cells; // in the order of the lengths
};

struct KeySpeedResult {
    std::chrono::nanoseconds budget{};
    std::vector<std::size_t> lengths;
    std::vector<FunctionSpeed> functions;
};

// A function's time per hash as a + b * bytes, fitted by least squares to
// its throughput figures (ns per hash) over one range of key lengths.
// NaN where the range holds fewer than two measured lengths.
struct SpeedLine {
    std::size_t firstLength = 0; // the range fitted, both ends included
    std::size_t lastLength = 0;
    double aNs = 0;
    double bNsPerByte = 0;
    double at(double bytes) const { return aNs + bNsPerByte * bytes; }
};

// The two ranges fitted apart: short keys, where a word file's lengths lie
// and a call's fixed cost counts, and long ones, where the bytes do.
inline constexpr std::size_t kShortModelFirst = 1;
inline constexpr std::size_t kShortModelLast = 64;
inline constexpr std::size_t kLongModelFirst = 256;
inline constexpr std::size_t kLongModelLast = 65536;

struct SpeedModel {
    SpeedLine shortKeys;
    SpeedLine longKeys;
    // The model's ns per word over words of these lengths, each `count`
    // times: by the short keys' line up to kShortModelLast bytes, the long
    // keys' beyond. NaN for no word.
    double predictNsPerWord(std::span<const std::size_t> lengths,
                            std::span<const std::size_t> counts) const;
};

// Least squares of ns = a + b * length over the cells in [first, last].
SpeedLine fitSpeedLine(std::span<const KeySpeedCell> cells, std::size_t first, std::size_t last);

// Both lines of a function's figures.
SpeedModel speedModel(const FunctionSpeed& f);

// Measures every function (rows of the registry, hashFunctions(), or a part
// of it) at every length of the options, through the row's KeyLoops (through
// its fn where it has none). Each figure's runs take turns with runs of
// noByteKeyLoops(), so that both see the machine in the same state, and the
// fastest of each is kept. Progress: one step per function and length, as a
// percentage.
KeySpeedResult measureKeySpeed(std::span<const HashFunctionInfo> functions,
                               const KeySpeedOptions& options = {}, const Progress& progress = {});

} // namespace hashdemo
