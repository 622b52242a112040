// oneTBB first: a later Qt header defines `emit`, a name TBB's headers use.
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "quality/analyses.h"
#include "quality/avalanche.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hashdemo::quality::detail {

namespace {

constexpr std::size_t kAvalancheBytes = kAvalancheInputBits / 8;

// Avalanche counts of one thread. Each changed output bit adds 1 to a byte
// of a 64-bit lane, eight output bits to a lane; the bytes are emptied into
// the 64-bit totals before 255 words can overflow them.
struct AvalancheCounter {
    std::array<std::array<std::uint64_t, 4>, kAvalancheInputBits> lanes{};
    std::array<std::int64_t, std::size_t{kAvalancheInputBits} * kAvalancheOutputBits> flips{};
    std::array<std::int64_t, kAvalancheBytes + 1> wordsByBytes{}; // by min(length, 16)
    int pending = 0;
    std::string buffer; // at most kAvalancheLongestWord bytes

    void flush() {
        for (std::size_t in = 0; in < kAvalancheInputBits; ++in) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                std::uint64_t v = std::exchange(lanes[in][lane], 0);
                for (std::size_t b = 0; b < 8; ++b, v >>= 8) {
                    flips[in * kAvalancheOutputBits + lane * 8 + b] +=
                        static_cast<std::int64_t>(v & 0xff);
                }
            }
        }
        pending = 0;
    }
};

// A word longer than kAvalancheLongestWord is left out, in no count.
void flipWord(std::string_view word, HashFn fn, AvalancheCounter& c) {
    if (word.size() > kAvalancheLongestWord) {
        return;
    }
    const std::size_t bytes = std::min(word.size(), kAvalancheBytes);
    ++c.wordsByBytes[bytes];
    if (bytes == 0) {
        return;
    }
    c.buffer.assign(word);
    const auto base = static_cast<std::uint32_t>(fn(word));
    const std::string_view flipped(c.buffer);
    for (std::size_t in = 0; in < bytes * 8; ++in) {
        char& byte = c.buffer[in / 8];
        const auto mask = static_cast<char>(1u << (in % 8));
        byte = static_cast<char>(byte ^ mask);
        const std::uint32_t d = static_cast<std::uint32_t>(fn(flipped)) ^ base;
        byte = static_cast<char>(byte ^ mask);
        auto& lane = c.lanes[in];
        lane[0] += kSpread[d & 0xff];
        lane[1] += kSpread[(d >> 8) & 0xff];
        lane[2] += kSpread[(d >> 16) & 0xff];
        lane[3] += kSpread[d >> 24];
    }
    if (++c.pending == 255) {
        c.flush();
    }
}

using BytesCounts = std::array<std::int64_t, kAvalancheBytes + 1>;

// Flips every input bit of the sampled words in q.cells' flips and returns the
// words by min(length, 16), reporting progress by rounds so that the caller's
// thread hears of it now and then. Needs q.words (the words sampled) and
// q.cells set; sets q.words to the words flipped, those sampled less the
// ones longer than kAvalancheLongestWord.
BytesCounts countFlips(const DistinctList& distinct, HashFn fn,
                       const std::function<void(double)>& done, AvalancheQuality& q) {
    const std::size_t m = distinct.size();
    const auto sampled = [&](std::size_t s) { return flippedWord(s, m); };

    tbb::enumerable_thread_specific<AvalancheCounter> counters;
    // Rounds, so that progress reaches the caller's thread now and then:
    // about 16, few enough that waiting for the slowest thread costs little.
    const std::size_t roundWords = std::max<std::size_t>(4096, q.words / 16);
    for (std::size_t start = 0; start < q.words; start += roundWords) {
        const std::size_t end = std::min(q.words, start + roundWords);
        tbb::parallel_for(tbb::blocked_range<std::size_t>(start, end, 64), [&](const auto& range) {
            AvalancheCounter& c = counters.local();
            for (std::size_t s = range.begin(); s != range.end(); ++s) {
                flipWord(distinct[sampled(s)], fn, c);
            }
            c.flush();
        });
        done(static_cast<double>(end) / static_cast<double>(q.words));
    }

    BytesCounts wordsByBytes{};
    for (const AvalancheCounter& c : counters) {
        for (std::size_t i = 0; i < q.cells.size(); ++i) {
            q.cells[i].flips += c.flips[i];
        }
        for (std::size_t b = 0; b <= kAvalancheBytes; ++b) {
            wordsByBytes[b] += c.wordsByBytes[b];
        }
    }
    q.words = 0;
    for (const std::int64_t words : wordsByBytes) {
        q.words += static_cast<std::size_t>(words);
    }
    return wordsByBytes;
}

// Sets each cell's trials, the words long enough to hold its input bit, and
// q.inputRows to the rows up to the last one any word reaches.
void setTrials(const BytesCounts& wordsByBytes, AvalancheQuality& q) {
    // Input bit `in` is there in every word of more than in / 8 bytes.
    std::int64_t longer = 0;
    for (int in = kAvalancheInputBits - 1; in >= 0; --in) {
        if (in % 8 == 7) {
            longer += wordsByBytes[static_cast<std::size_t>(in) / 8 + 1];
        }
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            q.cells[static_cast<std::size_t>(in) * kAvalancheOutputBits +
                    static_cast<std::size_t>(out)]
                .trials = longer;
        }
        if (longer > 0 && q.inputRows == 0) {
            q.inputRows = in + 1;
        }
    }
}

} // namespace

AvalancheQuality avalancheQuality(const DistinctList& distinct, HashFn fn,
                                  const std::function<void(double)>& done) {
    AvalancheQuality q;
    q.words = flippedWords(distinct.size());
    q.cells.assign(std::size_t{kAvalancheInputBits} * kAvalancheOutputBits, {});
    setTrials(countFlips(distinct, fn, done, q), q);

    std::int64_t flippedBits = 0;
    std::int64_t changedBits = 0;
    std::int64_t testedCells = 0;
    double biasSum = 0;
    double biasSquares = 0;
    bool haveWorst = false;
    for (int in = 0; in < q.inputRows; ++in) {
        const std::int64_t n = q.cell(in, 0).trials;
        if (n == 0) {
            continue;
        }
        flippedBits += n;
        // In one row every cell has the same n, so the largest |2f - n|
        // has the smallest p; only that cell's test is needed.
        int rowWorst = 0;
        std::int64_t rowDeviation = -1;
        for (int out = 0; out < kAvalancheOutputBits; ++out) {
            const std::int64_t f = q.cell(in, out).flips;
            changedBits += f;
            ++testedCells;
            const double b = q.bias(in, out);
            biasSum += b;
            biasSquares += b * b;
            const std::int64_t deviation = std::abs(2 * f - n);
            if (deviation > rowDeviation) {
                rowDeviation = deviation;
                rowWorst = out;
            }
        }
        const Tail t = binomialTwoSided(q.cell(in, rowWorst).flips, n);
        if (!haveWorst || t.log2p < q.worst.log2p) {
            haveWorst = true;
            q.worst = {in, rowWorst, q.bias(in, rowWorst), t.p, t.log2p};
        }
    }
    if (testedCells > 0) {
        q.meanBias = biasSum / static_cast<double>(testedCells);
        q.rmsBias = std::sqrt(biasSquares / static_cast<double>(testedCells));
        q.outputBitsPerFlip = static_cast<double>(changedBits) / static_cast<double>(flippedBits);
    }
    q.log2pScaled = log2Scaled(q.worst.log2p, testedCells);
    q.verdict = verdictFor(q.log2pScaled);
    return q;
}

} // namespace hashdemo::quality::detail

namespace hashdemo::quality {

double AvalancheQuality::bias(int inputBit, int outputBit) const {
    const AvalancheCell& c = cell(inputBit, outputBit);
    if (c.trials == 0) {
        return 0;
    }
    return static_cast<double>(std::abs(2 * c.flips - c.trials)) / static_cast<double>(c.trials);
}

} // namespace hashdemo::quality
