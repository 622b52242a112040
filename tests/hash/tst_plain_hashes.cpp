// The benchmarks' yardstick (bench/hash/plain_hashes.h) against the registry:
// one plain loop per own code, each giving its row's hashes. A benchmark that
// sets a function beside a yardstick of another algorithm, or of a stale
// version of it, compares nothing; these checks keep the two lists one.

#include "bench/hash/plain_hashes.h"
#include "hash/hash_functions.h"

#include <QByteArray>
#include <QList>
#include <QTest>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using namespace hashdemo;

namespace {

struct Yardstick {
    std::int32_t code;
    std::uint32_t (*hash)(const unsigned char* bytes, std::size_t length);
};

template <class... Algos> std::vector<Yardstick> yardsticks(plain::List<Algos...>) {
    return {{Algos::code, &Algos::hash}...};
}

// A string literal with every byte kept, NUL included.
template <std::size_t N> QByteArray raw(const char (&s)[N]) {
    return QByteArray(s, static_cast<qsizetype>(N - 1));
}

} // namespace

class TestPlainHashes : public QObject {
    Q_OBJECT

private slots:
    // plain::All in code order covers the own codes exactly: a registry row
    // added without its yardstick, or a yardstick under a wrong code, shows.
    void oneYardstickPerOwnCode() {
        const std::vector<Yardstick> all = yardsticks(plain::All{});
        QCOMPARE(all.size(), hashFunctions().size() - 1);
        for (std::size_t i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i].code, kFirstOwnCode + static_cast<std::int32_t>(i));
            QVERIFY(isOwnCode(all[i].code));
        }
    }

    void sameHashesAsTheRow_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("word");

        // The registry's known-answer words, then words where the two forms
        // part most easily: a high byte first under signed shifts, Rotating's
        // all-ones final state, a final Murmur state that is a multiple of
        // 2^32 - 1, NUL inside, and a word past every short path.
        QList<QPair<QByteArray, QByteArray>> words;
        for (std::size_t i = 0; i < kKnownAnswerCount; ++i) {
            const std::string_view w = kKnownAnswerWords[i];
            words.append({QByteArray(w.data(), static_cast<qsizetype>(w.size())),
                          "known-answer word " + QByteArray::number(i)});
        }
        words.append({raw("\x80"
                          "abcdef"),
                      "high byte first"});
        words.append({raw("s336c330"), "Rotating's final -1"});
        words.append({raw("agxvRzkl"), "Murmur's multiple of 2^32-1"});
        words.append({raw("a\0b"), "NUL inside"});
        words.append({QByteArray(1000, '\xfe'), "1000 bytes of 0xfe"});
        for (const Yardstick& y : yardsticks(plain::All{}))
            for (const auto& [word, label] : words)
                QTest::addRow("%s, %s", hashFunctionInfoFor(y.code).name, label.constData())
                    << y.code << word;
    }

    void sameHashesAsTheRow() {
        QFETCH(int, code);
        QFETCH(QByteArray, word);
        for (const Yardstick& y : yardsticks(plain::All{})) {
            if (y.code != code)
                continue;
            const auto bytes = reinterpret_cast<const unsigned char*>(word.constData());
            const std::string_view view(word.constData(), static_cast<std::size_t>(word.size()));
            QCOMPARE(y.hash(bytes, view.size()),
                     static_cast<std::uint32_t>(hashFunctionInfoFor(code).fn(view)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPlainHashes)
#include "tst_plain_hashes.moc"
