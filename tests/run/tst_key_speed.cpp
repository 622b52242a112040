// Speed by key length: the lengths, the generated keys, the two loops and
// the shape of a measurement. No figure here is checked against a time: the
// fake functions record which keys they were given, so the tests see what a
// loop did, not how fast.
//
// The key bytes: a splitmix64 stream from seed 0x243F6A8885A308D3, each
// output little-endian. Its first 20 bytes, from Python:
//   M=(1<<64)-1; s=seed; s=(s+0x9E3779B97F4A7C15)&M; z=s;
//   z=((z^(z>>30))*0xBF58476D1CE4E5B9)&M; z=((z^(z>>27))*0x94D049BB133111EB)&M;
//   z^=z>>31; z.to_bytes(8,'little') ...
// give 21a2be4a9ff6b02c 8989142347031794 03fe9d60.

#include "analysis/splitmix64.h"
#include "run/key_speed.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace hashdemo;

namespace {

// What the fake functions saw: the offset of every key into the pool and its
// length, in call order, and the results they gave back.
struct Recorder {
    const char* base = nullptr;
    std::vector<std::ptrdiff_t> offsets;
    std::vector<std::size_t> lengths;
    std::vector<std::int32_t> script; // results, repeated in turn
    std::vector<std::int32_t> returned;
};
Recorder recorder;

std::int32_t recordingHash(std::string_view key) {
    recorder.offsets.push_back(key.data() - recorder.base);
    recorder.lengths.push_back(key.size());
    const std::int32_t h = recorder.script[recorder.returned.size() % recorder.script.size()];
    recorder.returned.push_back(h);
    return h;
}

void startRecording(const KeyPool& keys, std::vector<std::int32_t> script) {
    recorder = Recorder{};
    recorder.base = keys.storage.get();
    recorder.script = std::move(script);
}

// Calls per key length, for the whole measurement.
std::vector<std::uint64_t> callsByLength(65537, 0);
std::int32_t countingHash(std::string_view key) {
    ++callsByLength[std::min<std::size_t>(key.size(), callsByLength.size() - 1)];
    return static_cast<std::int32_t>(key.size() * 2654435761u);
}

// What the fake key loops were given: runs per length, and whether every
// run's keys were the pool of that length.
struct LoopLog {
    std::map<std::size_t, KeyPool> pools; // the lengths asked for
    std::map<std::size_t, int> independentRuns;
    std::map<std::size_t, int> chainedRuns;
    int foreignKeys = 0; // runs on bytes other than makeKeyPool(length)'s
};
LoopLog loopLog;

void logKeys(const char* base, std::size_t length) {
    const auto it = loopLog.pools.find(length);
    if (it == loopLog.pools.end() ||
        std::string_view(base, length + kKeyOffsets - 1) != it->second.bytes()) {
        ++loopLog.foreignKeys;
    }
}

std::uint32_t fakeIndependent(const char* base, std::size_t length, std::uint64_t) {
    logKeys(base, length);
    ++loopLog.independentRuns[length];
    return 0;
}

std::uint32_t fakeChained(const char* base, std::size_t length, std::uint64_t) {
    logKeys(base, length);
    ++loopLog.chainedRuns[length];
    return 0;
}

std::string hex(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toStdString();
}

} // namespace

Q_DECLARE_METATYPE(std::vector<std::int32_t>)
Q_DECLARE_METATYPE(std::vector<std::ptrdiff_t>)

class TestKeySpeed : public QObject {
    Q_OBJECT

private slots:
    // 1 to 64 one by one (not 0 to 63), then the four long keys.
    void lengthsAreOneToSixtyFourThenFourLongOnes() {
        std::vector<std::size_t> expected;
        for (std::size_t n = 1; n <= 64; ++n) {
            expected.push_back(n);
        }
        expected.insert(expected.end(), {256, 1024, 4096, 65536});
        QCOMPARE(keySpeedLengths(), expected);
    }

    void poolHoldsEveryOffsetsKey_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("1 byte") << 1;
        QTest::newRow("7 bytes") << 7;
        QTest::newRow("8 bytes, one whole output") << 8;
        QTest::newRow("64 bytes") << 64;
        QTest::newRow("65536 bytes") << 65536;
    }
    // Key 1023, the last, ends at the pool's last byte: a pool one byte short
    // reads past its end (ASan), one too long leaves bytes no key covers.
    void poolHoldsEveryOffsetsKey() {
        QFETCH(int, length);
        const auto n = static_cast<std::size_t>(length);
        const KeyPool keys = makeKeyPool(n);
        QCOMPARE(keys.length, n);
        QCOMPARE(keys.bytes().size(), n + 1023);
        QCOMPARE(keys.key(0).size(), n);
        QCOMPARE(keys.key(kKeyOffsets - 1).size(), n);
        // As addresses: QCOMPARE would compare two char pointers as strings.
        QCOMPARE(static_cast<const void*>(keys.key(kKeyOffsets - 1).data() + n),
                 static_cast<const void*>(keys.bytes().data() + keys.bytes().size()));
        // On a cache line's first byte, as in every other process.
        QCOMPARE(reinterpret_cast<std::uintptr_t>(keys.bytes().data()) % 64, std::uintptr_t{0});
    }

    // The same bytes on every call and at every length: each pool is the
    // start of one stream, whose first bytes are the independent ones above.
    void keysComeFromTheFixedStream() {
        const std::string first = "21a2be4a9ff6b02c898914234703179403fe9d60";
        const KeyPool shortest = makeKeyPool(1);
        const KeyPool longest = makeKeyPool(65536);
        QCOMPARE(hex(shortest.bytes().substr(0, 20)), first);
        QCOMPARE(hex(longest.bytes().substr(0, 20)), first);
        QVERIFY(longest.bytes().substr(0, shortest.bytes().size()) == shortest.bytes());
        QVERIFY(makeKeyPool(65536).bytes() == longest.bytes());
        // Not a stream stuck on one value: the bytes differ along the pool.
        QVERIFY(longest.bytes().substr(0, 8) != longest.bytes().substr(60000, 8));
        // Every byte, not just the first: the shared generator's outputs in
        // turn, low byte first (a pool that skipped an output or took its
        // bytes high first would part from it).
        SplitMix64 stream(0x243F6A8885A308D3ull);
        std::string expected;
        while (expected.size() < longest.bytes().size()) {
            const std::uint64_t z = stream.next();
            for (int b = 0; b < 8; ++b) {
                expected += static_cast<char>(static_cast<unsigned char>(z >> (8 * b)));
            }
        }
        expected.resize(longest.bytes().size());
        QVERIFY(longest.bytes() == expected);
    }

    void independentKeysFollowTheirIndex_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("every offset once") << 1024;
        QTest::newRow("past the last offset") << 2051;
    }
    // The i-th call hashes the key at i mod 1024, whatever the hashes were,
    // exactly `count` times; the result is the XOR of them all.
    void independentKeysFollowTheirIndex() {
        QFETCH(int, count);
        const KeyPool keys = makeKeyPool(5);
        startRecording(keys, {1023, -1, 7, 0x40000000, 12345});
        const std::uint32_t result =
            hashKeysIndependent(recordingHash, keys, static_cast<std::uint64_t>(count));
        QCOMPARE(recorder.offsets.size(), static_cast<std::size_t>(count));
        std::uint32_t xorOfAll = 0;
        for (int i = 0; i < count; ++i) {
            QCOMPARE(recorder.offsets[i], static_cast<std::ptrdiff_t>(i % 1024));
            QCOMPARE(recorder.lengths[i], std::size_t{5});
            xorOfAll ^= static_cast<std::uint32_t>(recorder.returned[i]);
        }
        QCOMPARE(result, xorOfAll);
    }

    void chainedKeysFollowThePreviousHash_data() {
        QTest::addColumn<std::vector<std::int32_t>>("script");
        QTest::addColumn<std::vector<std::ptrdiff_t>>("offsets");
        // The offsets worked by hand: key i at (previous hash as unsigned + i)
        // & 1023, key 0 at 0.
        QTest::newRow("small hashes plus the key's number")
            << std::vector<std::int32_t>{5, 900, 3} << std::vector<std::ptrdiff_t>{0, 6, 902, 6};
        // (0x12345 + 1) & 1023 = 0x346 = 838; (1024 + 2) & 1023 = 2;
        // (1020 + 3) & 1023 = 1023; (1021 + 4) & 1023 = 1, where a sum left
        // unmasked would read past the pool.
        QTest::newRow("only the low ten bits count")
            << std::vector<std::int32_t>{0x12345, 1024, 1020, 1021}
            << std::vector<std::ptrdiff_t>{0, 838, 2, 1023, 1};
        // -1 is 0xFFFFFFFF: + 1 gives 0; -1024 is 0xFFFFFC00: + 2 gives 2;
        // -5 + 3 gives 1022. A signed remainder would give -1022 and -2 and read
        // before the pool.
        QTest::newRow("negative hashes as unsigned") << std::vector<std::int32_t>{-1, -1024, -5}
                                                     << std::vector<std::ptrdiff_t>{0, 0, 2, 1022};
        // A hash that never changes must not hold the chain on one key: the
        // figure would then be that one key's, however it lies in the cache.
        QTest::newRow("a constant hash still moves on")
            << std::vector<std::int32_t>{7, 7, 7, 7}
            << std::vector<std::ptrdiff_t>{0, 8, 9, 10, 11};
    }
    // Each call waits for the one before: where its key starts depends on the
    // previous hash, the first at 0. The loop returns the last hash.
    void chainedKeysFollowThePreviousHash() {
        QFETCH(std::vector<std::int32_t>, script);
        QFETCH(std::vector<std::ptrdiff_t>, offsets);
        const KeyPool keys = makeKeyPool(3);
        startRecording(keys, script);
        const auto count = offsets.size();
        const std::uint32_t result = hashKeysChained(recordingHash, keys, count);
        QCOMPARE(recorder.offsets, offsets);
        QCOMPARE(recorder.lengths, std::vector<std::size_t>(count, 3));
        QCOMPARE(result, static_cast<std::uint32_t>(recorder.returned.back()));
    }

    void runsAreSizedOnUninterruptedRuns_data() {
        QTest::addColumn<double>("nsPerKey");
        QTest::addColumn<std::vector<int>>("interrupted"); // calls, from 0, that take 1 s
        QTest::addColumn<quint64>("keys");
        // A target of 1000 ns at 2 ns a key: 512 keys take 1024 ns, 256 only
        // 512 ns.
        QTest::newRow("no interruption") << 2.0 << std::vector<int>{} << quint64{512};
        QTest::newRow("the first run, of one key") << 2.0 << std::vector<int>{0} << quint64{512};
        // Calls 0 to 6 are counts 1 to 64, one each; the interrupted run at
        // 64 is followed by a clean one, which is short.
        QTest::newRow("a run on the way") << 2.0 << std::vector<int>{6} << quint64{512};
        QTest::newRow("two runs on the way") << 2.0 << std::vector<int>{2, 5} << quint64{512};
        // At 512 the first run is interrupted and the second is still long:
        // the right count either way.
        QTest::newRow("a run at the right count") << 2.0 << std::vector<int>{9} << quint64{512};
        // A key that takes longer than the target: one key a run.
        QTest::newRow("one key is enough") << 5000.0 << std::vector<int>{} << quint64{1};
        // 1000 ns at 0.3 ns a key: 4096 keys take 1228.8 ns, 2048 take 614.4.
        QTest::newRow("a fast hash") << 0.3 << std::vector<int>{0, 3} << quint64{4096};
        // A loop that takes no time at all ends at the cap, 2^40.
        QTest::newRow("no time at all") << 0.0 << std::vector<int>{} << (quint64{1} << 40);
    }
    // The warm-up's runs double in length until the target is reached twice
    // in a row: a run that was long only because it was interrupted must not
    // end it, since sized on one key every later run would time mostly the
    // clock.
    void runsAreSizedOnUninterruptedRuns() {
        QFETCH(double, nsPerKey);
        QFETCH(std::vector<int>, interrupted);
        QFETCH(quint64, keys);
        int call = 0;
        const auto timeRun = [&](std::uint64_t count) {
            const bool slow =
                std::find(interrupted.begin(), interrupted.end(), call++) != interrupted.end();
            return slow ? 1e9 : nsPerKey * static_cast<double>(count);
        };
        QCOMPARE(static_cast<quint64>(keysPerRun(timeRun, 1000.0)), keys);
    }

    // A row with loops of its own is measured through them, both of them, on
    // the pool of each length, and its function is not called: measuring
    // through the pointer would put the call's cost back into the figure.
    void rowsOwnLoopsAreTheOnesTimed() {
        const HashFunctionInfo row = {5, "own loops", countingHash, {fakeIndependent, fakeChained}};
        KeySpeedOptions options;
        options.budget = std::chrono::microseconds(200);
        options.lengths = {3, 64};
        loopLog = LoopLog{};
        for (const std::size_t n : options.lengths)
            loopLog.pools.emplace(n, makeKeyPool(n));
        std::fill(callsByLength.begin(), callsByLength.end(), 0);
        const KeySpeedResult r = measureKeySpeed({&row, 1}, options);

        QCOMPARE(r.functions.size(), std::size_t{1});
        QCOMPARE(r.functions[0].cells.size(), std::size_t{2});
        QCOMPARE(loopLog.foreignKeys, 0);
        for (const std::size_t n : options.lengths) {
            QVERIFY2(loopLog.independentRuns[n] > 0, qPrintable(QString::number(n)));
            QVERIFY2(loopLog.chainedRuns[n] > 0, qPrintable(QString::number(n)));
        }
        QCOMPARE(loopLog.independentRuns.size(), std::size_t{2});
        QCOMPARE(loopLog.chainedRuns.size(), std::size_t{2});
        QCOMPARE(std::count(callsByLength.begin(), callsByLength.end(), 0u),
                 static_cast<std::ptrdiff_t>(callsByLength.size()));
    }

    // Every function gets a row per asked length, in order, with its code and
    // name; the function itself is called with keys of each length; the
    // rate is the length over the time; progress ends at 100.
    void measurementCoversEveryFunctionAndLength() {
        const HashFunctionInfo functions[] = {
            {3, "counting", countingHash},
            {42, "registry's Murmur", hashMurmur},
        };
        KeySpeedOptions options;
        options.budget = std::chrono::microseconds(200);
        options.lengths = {1, 2, 64, 4096};
        std::fill(callsByLength.begin(), callsByLength.end(), 0);
        std::vector<std::int32_t> progress;
        const KeySpeedResult r =
            measureKeySpeed(functions, options, [&](std::int32_t v) { progress.push_back(v); });

        QCOMPARE(r.lengths, options.lengths);
        QCOMPARE(r.budget, options.budget);
        QCOMPARE(r.functions.size(), std::size_t{2});
        QCOMPARE(r.functions[0].code, 3);
        QCOMPARE(r.functions[0].name, std::string("counting"));
        QCOMPARE(r.functions[1].code, 42);
        QCOMPARE(r.functions[1].name, std::string("registry's Murmur"));
        for (std::size_t i = 0; i < options.lengths.size(); ++i) {
            const std::size_t n = options.lengths[i];
            QVERIFY2(callsByLength[n] > 0, qPrintable(QString::number(n)));
            for (const FunctionSpeed& f : r.functions) {
                QCOMPARE(f.cells.size(), options.lengths.size());
                const KeySpeedCell& c = f.cells[i];
                QCOMPARE(c.length, n);
                for (const SpeedFigure& fig : {c.throughput, c.latency}) {
                    QVERIFY(fig.nsPerHash >= 0);
                    QVERIFY(fig.overheadNs > 0 && std::isfinite(fig.overheadNs));
                    if (fig.nsPerHash > 0) {
                        QCOMPARE(fig.gbPerSecond, static_cast<double>(n) / fig.nsPerHash);
                    } else {
                        QVERIFY(std::isinf(fig.gbPerSecond));
                    }
                }
            }
        }
        // One step per function and length.
        QCOMPARE(progress.size(), std::size_t{8});
        QCOMPARE(progress.back(), 100);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    }

    // Figures made from a + b * n, 3 + 0.25 n up to 64 bytes and 50 + 0.06 n
    // beyond: each fit gives back its own line. Mistakes: one fit over all
    // lengths, a range's end left out, slope and intercept swapped, or the
    // latency figures fitted in place of the throughput.
    void speedModelFitsEachRange() {
        FunctionSpeed f;
        for (const std::size_t n : keySpeedLengths()) {
            KeySpeedCell c;
            c.length = n;
            const auto x = static_cast<double>(n);
            c.throughput.nsPerHash = n <= 64 ? 3 + 0.25 * x : 50 + 0.06 * x;
            c.latency.nsPerHash = 1000;
            f.cells.push_back(c);
        }
        const SpeedModel m = speedModel(f);
        QCOMPARE(m.shortKeys.firstLength, std::size_t{1});
        QCOMPARE(m.shortKeys.lastLength, std::size_t{64});
        QVERIFY(std::abs(m.shortKeys.aNs - 3) < 1e-9);
        QVERIFY(std::abs(m.shortKeys.bNsPerByte - 0.25) < 1e-12);
        QCOMPARE(m.longKeys.firstLength, std::size_t{256});
        QCOMPARE(m.longKeys.lastLength, std::size_t{65536});
        QVERIFY(std::abs(m.longKeys.aNs - 50) < 1e-6);
        QVERIFY(std::abs(m.longKeys.bNsPerByte - 0.06) < 1e-12);

        // Three words of 4 bytes and one of 8: (3 * 4 + 5) / 4; a word of
        // 1000 bytes by the long keys' line.
        const std::size_t lengths[] = {4, 8};
        const std::size_t counts[] = {3, 1};
        QVERIFY(std::abs(m.predictNsPerWord(lengths, counts) - 4.25) < 1e-9);
        const std::size_t longWord[] = {1000};
        const std::size_t one[] = {1};
        QVERIFY(std::abs(m.predictNsPerWord(longWord, one) - 110) < 1e-6);
        QVERIFY(std::isnan(m.predictNsPerWord({}, {})));

        // One length in a range gives no line.
        FunctionSpeed single;
        single.cells = {f.cells.front(), f.cells.back()};
        QVERIFY(std::isnan(speedModel(single).shortKeys.aNs));
        QVERIFY(std::isnan(speedModel(single).longKeys.bNsPerByte));
    }
};

QTEST_APPLESS_MAIN(TestKeySpeed)
#include "tst_key_speed.moc"
