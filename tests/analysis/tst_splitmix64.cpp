// The shared splitmix64 generator against known outputs, from Python:
//   M=(1<<64)-1; s=(s+0x9E3779B97F4A7C15)&M; z=s;
//   z=((z^(z>>30))*0xBF58476D1CE4E5B9)&M; z=((z^(z>>27))*0x94D049BB133111EB)&M;
//   z^=z>>31

#include "analysis/splitmix64.h"

#include <QtTest>

#include <cstdint>
#include <vector>

using hashdemo::SplitMix64;

Q_DECLARE_METATYPE(std::vector<std::uint64_t>)

class TestSplitMix64 : public QObject {
    Q_OBJECT

private slots:
    void knownOutputs_data() {
        QTest::addColumn<std::uint64_t>("seed");
        QTest::addColumn<std::vector<std::uint64_t>>("outputs");
        QTest::newRow("seed 0") << std::uint64_t{0}
                                << std::vector<std::uint64_t>{0xe220a8397b1dcdafull,
                                                              0x6e789e6aa1b965f4ull,
                                                              0x06c45d188009454full};
        // The seed of the speed test's keys.
        QTest::newRow("key pool seed")
            << std::uint64_t{0x243F6A8885A308D3ull}
            << std::vector<std::uint64_t>{0x2cb0f69f4abea221ull, 0x9417034723148989ull,
                                          0xdd555950609dfe03ull};
        // The first step wraps past 2^64: a state kept in fewer bits, or a
        // step taken after the output instead of before, gives other values.
        QTest::newRow("state wraps")
            << ~std::uint64_t{0}
            << std::vector<std::uint64_t>{0xe4d971771b652c20ull, 0xe99ff867dbf682c9ull};
    }
    void knownOutputs() {
        QFETCH(std::uint64_t, seed);
        QFETCH(std::vector<std::uint64_t>, outputs);
        SplitMix64 stream(seed);
        for (const std::uint64_t expected : outputs) {
            QCOMPARE(stream.next(), expected);
        }
    }

    // Usable where a constant is: a table of keys can be made at compile time.
    void worksAtCompileTime() {
        constexpr std::uint64_t first = [] {
            SplitMix64 stream(0);
            return stream.next();
        }();
        QCOMPARE(first, 0xe220a8397b1dcdafull);
    }
};

QTEST_GUILESS_MAIN(TestSplitMix64)
#include "tst_splitmix64.moc"
