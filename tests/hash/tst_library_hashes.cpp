// The registry's library functions (hash/library_hashes.h): their published
// vectors, their known answers against the library called directly here,
// and the facts of their rows. The nine are tst_hash's; its registry tests
// walk both groups.

#include "hash/hash_functions.h"
#include "hash/library_hashes.h"

#include <farmhash.h>
#include <highwayhash/c_bindings.h>
#include <isa-l/crc.h>
#include <metrohash/metrohash64.h>
#include <murmurhash.h>
#include <sodium.h>
#include <wyhash/wyhash.h>
#include <xxhash.h>
#include <zlib.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTest>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

std::uint64_t wyhash32Direct(std::string_view s); // wyhash32_direct.cpp
std::uint64_t wyhash32SeededDirect(std::string_view s, std::uint32_t seed);

using namespace hashdemo;

namespace {

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Eight result bytes as a 64-bit value, least significant first.
std::uint64_t littleEndian64(const unsigned char (&out)[8]) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | out[i];
    return v;
}

// Each library's full result, called here without the registry, with the
// seed or key the row names.
struct Direct {
    const char* name;
    const char* library;
    int bits;
    bool seeded;
    std::uint64_t (*full)(std::string_view);
    // The seeded call's full result under --seed S, with S made into the
    // library's seed or key here: its low 32 bits, S itself, or SplitMix64's
    // outputs from state S. Null for a row without a seed.
    std::uint64_t (*seededFull)(std::string_view, std::uint64_t s) = nullptr;
};

// SplitMix64's next output from `state` (Vigna's reference code), written
// here apart from the tool's, so that the seeds' expansion is checked
// against the published generator.
std::uint64_t splitMixNext(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The key of `bytes` bytes that --seed S gives: SplitMix64's outputs from
// state S, each least significant byte first.
template <std::size_t Words> std::array<std::uint64_t, Words> splitMixKey(std::uint64_t s) {
    std::array<std::uint64_t, Words> key{};
    for (std::uint64_t& w : key)
        w = splitMixNext(s);
    return key;
}

// --seed S as a row's SeedKey: a seed of up to 32 bits S's low half, of 64
// bits S, a key of 128 or 256 bits SplitMix64's outputs from state S.
SeedKey seedKeyOf(std::uint64_t s, int bits) {
    SeedKey key;
    if (bits <= 32) {
        key.words[0] = s & 0xFFFFFFFFu;
    } else if (bits <= 64) {
        key.words[0] = s;
    } else {
        for (std::size_t i = 0; i < static_cast<std::size_t>(bits / 64); ++i) {
            key.words[i] = splitMixNext(s);
        }
    }
    return key;
}

const Direct kDirect[] = {
    {"XXH32", "xxHash", 32, true,
     [](std::string_view s) -> std::uint64_t { return XXH32(s.data(), s.size(), 0); },
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         return XXH32(s.data(), s.size(), static_cast<std::uint32_t>(seed));
     }},
    {"XXH3", "xxHash", 64, true,
     [](std::string_view s) -> std::uint64_t { return XXH3_64bits(s.data(), s.size()); },
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         return XXH3_64bits_withSeed(s.data(), s.size(), seed);
     }},
    {"Murmur3", "libmurmurhash", 32, true,
     [](std::string_view s) -> std::uint64_t {
         std::uint32_t out[1];
         lmmh_x86_32(s.data(), static_cast<unsigned int>(s.size()), 0, out);
         return out[0];
     },
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         std::uint32_t out[1];
         lmmh_x86_32(s.data(), static_cast<unsigned int>(s.size()),
                     static_cast<std::uint32_t>(seed), out);
         return out[0];
     }},
    {"wyhash32", "wyhash", 32, true, wyhash32Direct,
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         return wyhash32SeededDirect(s, static_cast<std::uint32_t>(seed));
     }},
    {"wyhash", "wyhash", 64, true,
     [](std::string_view s) -> std::uint64_t { return wyhash(s.data(), s.size(), 0, _wyp); },
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         return wyhash(s.data(), s.size(), seed, _wyp);
     }},
    {"FarmHash32", "FarmHash", 32, false,
     [](std::string_view s) -> std::uint64_t { return util::Fingerprint32(s.data(), s.size()); }},
    {"FarmHash32-seeded", "FarmHash", 32, true,
     [](std::string_view s) -> std::uint64_t {
         return util::Hash32WithSeed(s.data(), s.size(), 0);
     },
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         return util::Hash32WithSeed(s.data(), s.size(), static_cast<std::uint32_t>(seed));
     }},
    {"MetroHash64", "MetroHash", 64, true,
     [](std::string_view s) -> std::uint64_t {
         unsigned char out[8];
         MetroHash64::Hash(bytes(s), s.size(), out, 0);
         return littleEndian64(out);
     },
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         unsigned char out[8];
         MetroHash64::Hash(bytes(s), s.size(), out, seed);
         return littleEndian64(out);
     }},
    {"HighwayHash64", "HighwayHash", 64, true,
     [](std::string_view s) -> std::uint64_t {
         const std::uint64_t key[4] = {0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull,
                                       0x1716151413121110ull, 0x1F1E1D1C1B1A1918ull};
         return HighwayHash64(key, s.data(), s.size());
     },
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         const std::array<std::uint64_t, 4> key = splitMixKey<4>(seed);
         return HighwayHash64(key.data(), s.data(), s.size());
     }},
    {"SipHash-2-4", "libsodium", 64, true,
     [](std::string_view s) -> std::uint64_t {
         unsigned char key[16];
         for (int i = 0; i < 16; ++i)
             key[i] = static_cast<unsigned char>(i);
         unsigned char out[8];
         crypto_shorthash_siphash24(out, bytes(s), s.size(), key);
         return littleEndian64(out);
     },
     [](std::string_view s, std::uint64_t seed) -> std::uint64_t {
         const std::array<std::uint64_t, 2> words = splitMixKey<2>(seed);
         unsigned char key[16];
         for (std::size_t i = 0; i < 16; ++i)
             key[i] = static_cast<unsigned char>(words[i / 8] >> (8 * (i % 8)));
         unsigned char out[8];
         crypto_shorthash_siphash24(out, bytes(s), s.size(), key);
         return littleEndian64(out);
     }},
    {"CRC-32", "zlib", 32, false,
     [](std::string_view s) -> std::uint64_t {
         return crc32(0, bytes(s), static_cast<uInt>(s.size()));
     }},
    {"CRC-32C", "ISA-L", 32, false,
     [](std::string_view s) -> std::uint64_t {
         std::string copy(s);
         return ~crc32_iscsi(reinterpret_cast<unsigned char*>(copy.data()),
                             static_cast<int>(copy.size()), 0xFFFFFFFFu);
     }},
};

const Direct* directFor(const char* name) {
    for (const Direct& d : kDirect)
        if (std::strcmp(d.name, name) == 0)
            return &d;
    return nullptr;
}

std::uint64_t widthMask(int bits) {
    return bits == 64 ? ~std::uint64_t{0} : 0xFFFFFFFFull;
}

} // namespace

class TestLibraryHashes : public QObject {
    Q_OBJECT

private slots:
    void publishedVectors_data();
    void publishedVectors();
    void knownAnswersAreTheLibrarys_data();
    void knownAnswersAreTheLibrarys();
    void rows_data();
    void rows();
    void groups();
    void noCodeSelectsALibraryRow();
    void versionsAreTheLinkedLibrarys();
    void onlyTheWordsBytesCount_data();
    void onlyTheWordsBytesCount();
    void seededKnownAnswers_data();
    void seededKnownAnswers();
    void seededPublishedVectors_data();
    void seededPublishedVectors();
    void todaysSeedIsTheRowsFunction_data();
    void todaysSeedIsTheRowsFunction();
    void everySeedBitCounts_data();
    void everySeedBitCounts();
};

void TestLibraryHashes::publishedVectors_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("vector");
    for (std::size_t row = 0; row < libraryHashFunctions().size(); ++row) {
        const HashFunctionInfo& info = libraryHashFunctions()[row];
        for (std::size_t v = 0; v < info.published.size(); ++v)
            QTest::addRow("%s, %zu bytes", info.name, info.published[v].input.size())
                << static_cast<int>(row) << static_cast<int>(v);
    }
}

// The row's function gives the low 32 bits of the published value (a row
// taking the high half, another seed or a byte-swapped result fails), and
// the library called directly gives all of it (so the vector is the
// library's, not one of another variant or version).
void TestLibraryHashes::publishedVectors() {
    QFETCH(int, row);
    QFETCH(int, vector);
    const HashFunctionInfo& info = libraryHashFunctions()[static_cast<std::size_t>(row)];
    const PublishedAnswer& answer = info.published[static_cast<std::size_t>(vector)];
    QCOMPARE(static_cast<std::uint32_t>(info.fn(answer.input)),
             static_cast<std::uint32_t>(answer.value));
    const Direct* direct = directFor(info.name);
    QVERIFY(direct != nullptr);
    QCOMPARE(direct->full(answer.input), answer.value);
    QCOMPARE(answer.value & ~widthMask(info.bits), std::uint64_t{0});
}

void TestLibraryHashes::knownAnswersAreTheLibrarys_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("word");
    for (std::size_t row = 0; row < libraryHashFunctions().size(); ++row)
        for (std::size_t word = 0; word < kKnownAnswerCount; ++word)
            QTest::addRow("%s, word %zu", libraryHashFunctions()[row].name, word)
                << static_cast<int>(row) << static_cast<int>(word);
}

// tst_hash checks the row's function against its known answers; here the
// answers against the library itself.
void TestLibraryHashes::knownAnswersAreTheLibrarys() {
    QFETCH(int, row);
    QFETCH(int, word);
    const HashFunctionInfo& info = libraryHashFunctions()[static_cast<std::size_t>(row)];
    const Direct* direct = directFor(info.name);
    QVERIFY(direct != nullptr);
    QCOMPARE(static_cast<std::uint32_t>(direct->full(kKnownAnswerWords[word])),
             info.knownAnswers[static_cast<std::size_t>(word)]);
}

void TestLibraryHashes::rows_data() {
    QTest::addColumn<int>("row");
    for (std::size_t row = 0; row < libraryHashFunctions().size(); ++row)
        QTest::addRow("%s", libraryHashFunctions()[row].name) << static_cast<int>(row);
}

// Each row's facts against this file's own list: a width or seed flag copied
// from the row above, or a library named after the wrong package, fails.
void TestLibraryHashes::rows() {
    QFETCH(int, row);
    const HashFunctionInfo& info = libraryHashFunctions()[static_cast<std::size_t>(row)];
    const Direct* direct = directFor(info.name);
    QVERIFY(direct != nullptr);
    QCOMPARE(info.code, kNoCode);
    QVERIFY(info.fn != nullptr);
    QCOMPARE(QByteArray(info.library), QByteArray(direct->library));
    QVERIFY(info.libraryVersion != nullptr && *info.libraryVersion != '\0');
    QCOMPARE(info.bits, direct->bits);
    QCOMPARE(info.seeded, direct->seeded);
    QCOMPARE(info.seededFn != nullptr, direct->seededFull != nullptr);
    QCOMPARE(info.seededFn != nullptr, info.seeded);
    QVERIFY(info.seeded ? info.seedBits == 32 || info.seedBits == 64 || info.seedBits == 128 ||
                              info.seedBits == 256
                        : info.seedBits == 0);
    QCOMPARE(hashFunctionNamed(info.name),
             &everyHashFunction()[hashFunctions().size() + static_cast<std::size_t>(row)]);
}

// The nine stay what they are; every function is the nine, then the library
// ones in their order; no name twice in any letter case (the batch tool
// picks functions by name).
void TestLibraryHashes::groups() {
    const auto nine = hashFunctions();
    const auto library = libraryHashFunctions();
    const auto every = everyHashFunction();
    QCOMPARE(nine.size(), static_cast<std::size_t>(kLastOwnCode - kFirstOwnCode + 2));
    QCOMPARE(library.size(), std::size(kDirect));
    QCOMPARE(every.size(), nine.size() + library.size());
    QSet<QString> names;
    for (std::size_t i = 0; i < every.size(); ++i) {
        const HashFunctionInfo& expected = i < nine.size() ? nine[i] : library[i - nine.size()];
        QCOMPARE(QByteArray(every[i].name), QByteArray(expected.name));
        QVERIFY(every[i].fn == expected.fn);
        QCOMPARE(every[i].code, expected.code);
        names.insert(QString::fromLatin1(every[i].name).toLower());
    }
    QCOMPARE(static_cast<std::size_t>(names.size()), every.size());
    for (const HashFunctionInfo& info : nine) {
        QCOMPARE(info.library, nullptr);
        QCOMPARE(info.bits, 32);
        QVERIFY(info.published.empty());
    }
    QCOMPARE(hashFunctionNamed("no such function"), nullptr);
    QCOMPARE(hashFunctionNamed("xxh32"), nullptr); // names match exactly
}

// kNoCode, like every code outside the own range, selects the built-in:
// the dispatch never reaches a library row.
void TestLibraryHashes::noCodeSelectsALibraryRow() {
    QCOMPARE(hashFunctionInfoFor(kNoCode).code, kBuiltinCode);
    for (const HashFunctionInfo& info : libraryHashFunctions())
        for (const HashFunctionInfo& byCode : hashFunctions())
            QVERIFY(byCode.fn != info.fn);
}

// The versions the rows report are those of the libraries linked, where a
// library tells its own.
void TestLibraryHashes::versionsAreTheLinkedLibrarys() {
    const unsigned xxh = XXH_versionNumber();
    const QByteArray xxhVersion = QByteArray::number(xxh / 10000) + '.' +
                                  QByteArray::number(xxh / 100 % 100) + '.' +
                                  QByteArray::number(xxh % 100);
    QCOMPARE(QByteArray(hashFunctionNamed("XXH32")->libraryVersion), xxhVersion);
    QCOMPARE(QByteArray(hashFunctionNamed("XXH3")->libraryVersion), xxhVersion);
    QCOMPARE(QByteArray(hashFunctionNamed("CRC-32")->libraryVersion), QByteArray(zlibVersion()));
    QCOMPARE(QByteArray(hashFunctionNamed("SipHash-2-4")->libraryVersion),
             QByteArray(sodium_version_string()));
}

void TestLibraryHashes::onlyTheWordsBytesCount_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("length");
    // Lengths at the block edges of the libraries: 3/4 and 8/9 (wyhash's
    // short paths), 16/17, 32/33, 64/65 (the 64-byte rounds).
    for (std::size_t row = 0; row < libraryHashFunctions().size(); ++row)
        for (const int length : {0, 1, 3, 4, 8, 9, 16, 17, 32, 33, 64, 65})
            QTest::addRow("%s, %d bytes", libraryHashFunctions()[row].name, length)
                << static_cast<int>(row) << length;
}

// The word in an allocation of exactly its size (ASan catches a read past
// it in code it instruments), and the same word followed by other bytes: a
// wrapper that passes a wrong length, or a NUL-terminated one, differs.
void TestLibraryHashes::onlyTheWordsBytesCount() {
    QFETCH(int, row);
    QFETCH(int, length);
    const HashFunctionInfo& info = libraryHashFunctions()[static_cast<std::size_t>(row)];
    const auto n = static_cast<std::size_t>(length);
    const auto exact = std::make_unique<char[]>(n == 0 ? 1 : n);
    std::string padded(n + 16, '\xa5');
    for (std::size_t i = 0; i < n; ++i) {
        exact[i] = static_cast<char>('a' + i % 26);
        padded[i] = exact[i];
    }
    const std::int32_t alone = info.fn(std::string_view(exact.get(), n));
    QCOMPARE(info.fn(std::string_view(padded.data(), n)), alone);
    const Direct* direct = directFor(info.name);
    QVERIFY(direct != nullptr);
    QCOMPARE(static_cast<std::uint32_t>(alone),
             static_cast<std::uint32_t>(direct->full(std::string_view(padded.data(), n))));
}

namespace {

void addSeededRows() {
    QTest::addColumn<int>("row");
    for (std::size_t row = 0; row < libraryHashFunctions().size(); ++row)
        if (libraryHashFunctions()[row].seeded)
            QTest::addRow("%s", libraryHashFunctions()[row].name) << static_cast<int>(row);
}

const HashFunctionInfo& libraryRow(int row) {
    return libraryHashFunctions()[static_cast<std::size_t>(row)];
}

} // namespace

void TestLibraryHashes::seededKnownAnswers_data() {
    addSeededRows();
}

// Under --seed kKnownAnswerSeed the seeded call gives the row's seeded known
// answers, and so does the library called here with that seed made into its
// own: a call that passes the seed's high half to a 32-bit seed, drops it
// from a 64-bit one, or lays a key's words or bytes out in another order
// fails.
void TestLibraryHashes::seededKnownAnswers() {
    QFETCH(int, row);
    const HashFunctionInfo& info = libraryRow(row);
    const Direct* direct = directFor(info.name);
    QVERIFY(direct != nullptr && direct->seededFull != nullptr);
    const SeedKey key = seedKeyOf(kKnownAnswerSeed, info.seedBits);
    for (std::size_t w = 0; w < kKnownAnswerCount; ++w) {
        QCOMPARE(static_cast<std::uint32_t>(info.seededFn(kKnownAnswerWords[w], key)),
                 info.seededKnownAnswers[w]);
        QCOMPARE(
            static_cast<std::uint32_t>(direct->seededFull(kKnownAnswerWords[w], kKnownAnswerSeed)),
            info.seededKnownAnswers[w]);
    }
}

void TestLibraryHashes::seededPublishedVectors_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("vector");
    for (std::size_t row = 0; row < libraryHashFunctions().size(); ++row) {
        const HashFunctionInfo& info = libraryHashFunctions()[row];
        for (std::size_t v = 0; v < info.seededPublished.size(); ++v)
            QTest::addRow("%s, %zu bytes", info.name, info.seededPublished[v].input.size())
                << static_cast<int>(row) << static_cast<int>(v);
    }
}

// The library's own seeded vectors (xxHash's sanity test), through the row's
// seeded call and through the library directly.
void TestLibraryHashes::seededPublishedVectors() {
    QFETCH(int, row);
    QFETCH(int, vector);
    const HashFunctionInfo& info = libraryRow(row);
    const SeededAnswer& answer = info.seededPublished[static_cast<std::size_t>(vector)];
    QCOMPARE(static_cast<std::uint32_t>(
                 info.seededFn(answer.input, seedKeyOf(answer.seed, info.seedBits))),
             static_cast<std::uint32_t>(answer.value));
    QCOMPARE(directFor(info.name)->seededFull(answer.input, answer.seed), answer.value);
}

void TestLibraryHashes::todaysSeedIsTheRowsFunction_data() {
    addSeededRows();
}

// The seed or key the row's own function passes, given to the seeded call,
// gives the row's function: seed 0, or the key of the published vectors.
// A seeded call of another variant (XXH64 for XXH3, the fingerprint for the
// seeded FarmHash) fails.
void TestLibraryHashes::todaysSeedIsTheRowsFunction() {
    QFETCH(int, row);
    const HashFunctionInfo& info = libraryRow(row);
    SeedKey todays;
    if (std::string_view(info.name) == "HighwayHash64") {
        for (std::size_t i = 0; i < 4; ++i)
            todays.words[i] = kHighwayHashKey[i];
    } else if (std::string_view(info.name) == "SipHash-2-4") {
        for (std::size_t i = 0; i < 16; ++i)
            todays.words[i / 8] |= std::uint64_t{kSipHashKey[i]} << (8 * (i % 8));
    }
    for (const std::string_view word : kKnownAnswerWords)
        QCOMPARE(info.seededFn(word, todays), info.fn(word));
}

void TestLibraryHashes::everySeedBitCounts_data() {
    addSeededRows();
}

// The seed's top bit and its lowest reach the result: a 64-bit seed cut to
// 32 bits, or a key of which only the first word is passed, fails.
void TestLibraryHashes::everySeedBitCounts() {
    QFETCH(int, row);
    const HashFunctionInfo& info = libraryRow(row);
    const std::string_view word = kKnownAnswerWords[4];
    for (const int bit : {0, info.seedBits - 1}) {
        SeedKey flipped;
        flipped.words[static_cast<std::size_t>(bit / 64)] = std::uint64_t{1} << (bit % 64);
        QVERIFY2(info.seededFn(word, flipped) != info.seededFn(word, SeedKey{}),
                 qPrintable(QStringLiteral("seed bit %1").arg(bit)));
    }
}

QTEST_GUILESS_MAIN(TestLibraryHashes)
#include "tst_library_hashes.moc"
