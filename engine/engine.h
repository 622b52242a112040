#pragma once
// The per-function pipeline over one loaded word list, as the batch tool,
// its report and the benchmarks run it: each function's base run (hash with
// per-call timing through the generator, the window's three tests, the
// comparison with an ideal hash, the throughput), the distinct words found
// once per file, the quality tests and the report's figures when asked for.
//
// The timed loop runs alone on the calling thread; what reads no clock per
// call (the throughput rounds, the distinct words) runs beside it on up to
// two other cores, and what is left of the distinct words once the loop and
// the rounds are done on more. Progress goes through callbacks, one phase
// name at a time.

#include "engine/base_run.h"
#include "engine/functions.h"
#include "run/word_list.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace hashdemo::engine {

struct RunOptions {
    bool quality = false;       // the quality tests over the distinct words
    bool reportFigures = false; // FunctionResults::figures, for the report
    // Clear the word list before the last function's hash tests when nothing
    // after them reads it, so that its memory goes back before the tests' two
    // sorts take theirs.
    bool releaseWords = false;
    // With the quality tests: a function that takes a seed runs them under
    // this many seeds (0: under its own seed only), seedBase first and then
    // the outputs of SplitMix64 from it (analysis/seeds.h), and the seed
    // independence test under all of them. Its quality result holds the
    // first seed's figures and the verdicts across the seeds.
    std::size_t seeds = 0;
    std::uint64_t seedBase = 0;
};

// The phases of a run, by name: "finding distinct words", then per function
// "hashing", "distinct words and throughput", "timing", "statistics and
// collisions", "quality" and "hash tables"; after the last function's
// "timing", "speed rounds" for every function.
struct RunProgress {
    std::function<void(const QString&)> setFunction; // before each function's phases
    std::function<void(const char*)> begin;          // a phase that reports no value
    PhaseProgress steps;                             // for loops that count steps
    PhaseProgress percent;                           // for work that reports 0 to 100
};

// Results as soon as they are known, for outputs written while the run goes
// on.
struct RunEvents {
    // Once: after the first function's timing test, or at once for a list
    // without a word.
    std::function<void(const FileSummary&)> fileReady;
    std::function<void(const FunctionResults&)> functionDone; // in the order of `functions`
};

struct RunResult {
    FileSummary file;
    std::vector<FunctionResults> functions; // none for a list without a word
};

// Every function over `words`, in order. A list without a word gets its
// summary and no test, as in the window.
RunResult runFunctions(const QString& displayName, std::int64_t fields, WordList& words,
                       std::span<const FunctionChoice> functions, const RunOptions& options = {},
                       const RunProgress& progress = {}, const RunEvents& events = {});

} // namespace hashdemo::engine
