// The hash generator, the registry of its functions and the rule of the code
// space.
//
// Expected values come from the published vectors or from a separate
// computation with explicit signed arithmetic, never from this code: the
// registry's own known answers (one row each, walked by registryKnownAnswers)
// and the rows below, which go further into each function's paths. Rows named
// "signed ..." are inputs where a negative state meets a right shift, so the
// arithmetic shift brings in ones and the result parts from the unsigned form
// of the same steps (given in the comment).

#include "hash/hash_functions.h"
#include "hash/mxc_hashGene.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

using namespace hashdemo;

namespace {

// A string literal with every byte kept, NUL included.
template <std::size_t N> QByteArray raw(const char (&s)[N]) {
    return QByteArray(s, static_cast<qsizetype>(N - 1));
}

std::string_view view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Reaches the generator's protected members.
class Probe : public mxc_hashGene {
public:
    using mxc_hashGene::hash_type;

    void setDuration(float microseconds) { pMsc = microseconds; }
    using mxc_hashGene::timedHash;

    // The generator's named members, one per own code of the window's
    // design (1 hash_addi ... 8 hash_murm); nullptr for any other code, a
    // function added to the registry later included.
    static HashFn member(int code) {
        switch (code) {
        case 1:
            return &hash_addi;
        case 2:
            return &hash_rota;
        case 3:
            return &hash_oaat;
        case 4:
            return &hash_bern;
        case 5:
            return &hash_sdbm;
        case 6:
            return &hash_sax;
        case 7:
            return &hash_fnv;
        case 8:
            return &hash_murm;
        default:
            return nullptr;
        }
    }
};

// Words on which the functions of our own take different paths: empty, short,
// block boundaries of Murmur, negative states, high bytes and NUL.
QList<QByteArray> sampleWords() {
    return {raw(""),
            raw("a"),
            raw("abc"),
            raw("abcd"),
            raw("abcde"),
            raw("Mississippi"),
            raw("\xff"),
            raw("a\0b"),
            raw("caf\xc3\xa9"),
            raw("\x80"
                "abcdef"),
            raw("s336c330"),
            QByteArray(1000, 'x')};
}

constexpr int kAdditive = 1;
constexpr int kRotating = 2;
constexpr int kOneAtATime = 3;
constexpr int kBernstein = 4;
constexpr int kSdbm = 5;
constexpr int kShiftAddXor = 6;
constexpr int kFnv = 7;
constexpr int kMurmur = 8;

} // namespace

class TestHash : public QObject {
    Q_OBJECT

private slots:
    void knownAnswers_data();
    void knownAnswers();

    void additiveEveryLength_data();
    void additiveEveryLength();
    void noReadPastTheEnd_data();
    void noReadPastTheEnd();

    void registryKnownAnswers_data();
    void registryKnownAnswers();
    void registry();
    void codeSpace_data();
    void codeSpace();
    void keyLoopsHashWithTheirRowsFunction_data();
    void keyLoopsHashWithTheirRowsFunction();
    void builtinCodes_data();
    void builtinCodes();
    void builtinFoldsQtHash_data();
    void builtinFoldsQtHash();
    void builtinRepeatsAcrossProcesses();

    void newGenerator();
    void setTypeStoresCode_data();
    void setTypeStoresCode();
    void generatorDispatch_data();
    void generatorDispatch();
    void membersAreTheirCodesFunctions_data();
    void membersAreTheirCodesFunctions();
    void durationKeptUntilNextHash();
    void durationCoversTheCall();
    void durationFromTwoReadings_data();
    void durationFromTwoReadings();
    void clockIsSteadyMicroseconds();
};

void TestHash::knownAnswers_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<quint32>("expected"); // the 32-bit pattern of the signed result

    const QByteArray fox = raw("The quick brown fox jumps over the lazy dog");

    // Additive: starts at the length, no modulus.
    QTest::newRow("Additive empty") << kAdditive << raw("") << 0u;
    QTest::newRow("Additive abc") << kAdditive << raw("abc") << 297u;
    QTest::newRow("Additive byte 255 is unsigned") << kAdditive << raw("\xff") << 256u;
    QTest::newRow("Additive NUL inside") << kAdditive << raw("a\0b") << 0xc6u;
    QTest::newRow("Additive UTF-8") << kAdditive << raw("caf\xc3\xa9") << 0x29bu;
    QTest::newRow("Additive long sentence") << kAdditive << fox << 0x1004u;
    // 2^23 bytes of 255 plus the length 2^23 sum to 2^31, 2^24 of them to 2^32.
    QTest::newRow("Additive wraps to INT_MIN")
        << kAdditive << QByteArray(1 << 23, '\xff') << 0x80000000u;
    QTest::newRow("Additive wraps to 0") << kAdditive << QByteArray(1 << 24, '\xff') << 0u;

    // Rotating: starts at the length, reduces modulo 2^32 - 1 at the end.
    QTest::newRow("Rotating empty") << kRotating << raw("") << 0u;
    QTest::newRow("Rotating abc") << kRotating << raw("abc") << 22339u;
    QTest::newRow("Rotating byte 255") << kRotating << raw("\xff") << 0xefu;
    QTest::newRow("Rotating NUL inside") << kRotating << raw("a\0b") << 0x5162u;
    QTest::newRow("Rotating UTF-8") << kRotating << raw("caf\xc3\xa9") << 0x357a99u;
    // unsigned form 0x74523016
    QTest::newRow("Rotating signed abcdefgh") << kRotating << raw("abcdefgh") << 0x8badcfe6u;
    // unsigned form 0x5e451c8d
    QTest::newRow("Rotating signed Mississippi") << kRotating << raw("Mississippi") << 0x5e45ec82u;
    // unsigned form 0xf7c7e681
    QTest::newRow("Rotating signed long sentence") << kRotating << fox << 0xf837e98eu;
    // The final state of this word is all ones, which the reduction turns
    // into 0; changing the last bit leaves -2, which it keeps.
    QTest::newRow("Rotating final -1 gives 0") << kRotating << raw("s336c330") << 0u;
    QTest::newRow("Rotating final -2 stays") << kRotating << raw("s336c331") << 0xfffffffeu;

    // One-at-a-Time: the published vector, then signed right shifts.
    QTest::newRow("One-at-a-Time empty") << kOneAtATime << raw("") << 0u;
    QTest::newRow("One-at-a-Time a (published)") << kOneAtATime << raw("a") << 0xca2e9442u;
    QTest::newRow("One-at-a-Time abc") << kOneAtATime << raw("abc") << 0xed131f5bu;
    QTest::newRow("One-at-a-Time byte 255") << kOneAtATime << raw("\xff") << 0xc7b20f1du;
    QTest::newRow("One-at-a-Time NUL inside") << kOneAtATime << raw("a\0b") << 0x8c01e716u;
    QTest::newRow("One-at-a-Time UTF-8") << kOneAtATime << raw("caf\xc3\xa9") << 0xfd683cbau;
    // unsigned form 0x44d2d3e1
    QTest::newRow("One-at-a-Time signed abcdefgh") << kOneAtATime << raw("abcdefgh") << 0xd8f1ad48u;
    // unsigned form 0x65619ac3
    QTest::newRow("One-at-a-Time signed high byte first") << kOneAtATime
                                                          << raw("\x80"
                                                                 "abcdef")
                                                          << 0x54d25440u;
    // unsigned form 0x519e91f5
    QTest::newRow("One-at-a-Time signed long sentence") << kOneAtATime << fox << 0x7647f758u;

    // Bernstein: starts at the length and adds the byte.
    QTest::newRow("Bernstein empty") << kBernstein << raw("") << 0u;
    QTest::newRow("Bernstein abc") << kBernstein << raw("abc") << 216777u;
    QTest::newRow("Bernstein byte 255") << kBernstein << raw("\xff") << 288u;
    QTest::newRow("Bernstein NUL inside") << kBernstein << raw("a\0b") << 0x34226u;
    QTest::newRow("Bernstein UTF-8") << kBernstein << raw("caf\xc3\xa9") << 0x12e0417bu;
    QTest::newRow("Bernstein long sentence wraps") << kBernstein << fox << 0x08573844u;

    // SDBM: left shifts only, so no signed variant.
    QTest::newRow("SDBM empty") << kSdbm << raw("") << 0u;
    QTest::newRow("SDBM abc") << kSdbm << raw("abc") << 807794786u;
    QTest::newRow("SDBM byte 255") << kSdbm << raw("\xff") << 255u;
    QTest::newRow("SDBM NUL inside") << kSdbm << raw("a\0b") << 0x2fc3e043u;
    QTest::newRow("SDBM UTF-8") << kSdbm << raw("caf\xc3\xa9") << 0x187b33ceu;
    QTest::newRow("SDBM long sentence wraps") << kSdbm << fox << 0x8ca77173u;

    // Shift-add-XOR: the right shift by 2 is arithmetic.
    QTest::newRow("Shift-add-XOR empty") << kShiftAddXor << raw("") << 0u;
    QTest::newRow("Shift-add-XOR abc") << kShiftAddXor << raw("abc") << 110586u;
    QTest::newRow("Shift-add-XOR byte 255") << kShiftAddXor << raw("\xff") << 255u;
    QTest::newRow("Shift-add-XOR NUL inside") << kShiftAddXor << raw("a\0b") << 0x182c1u;
    QTest::newRow("Shift-add-XOR UTF-8") << kShiftAddXor << raw("caf\xc3\xa9") << 0x6525535u;
    // unsigned form 0xa27339df
    QTest::newRow("Shift-add-XOR signed hashing") << kShiftAddXor << raw("hashing") << 0xe27339dfu;
    // unsigned form 0xe4f5cef2
    QTest::newRow("Shift-add-XOR signed Mississippi")
        << kShiftAddXor << raw("Mississippi") << 0x8235cef2u;
    // unsigned form 0xd46b8358
    QTest::newRow("Shift-add-XOR signed long sentence") << kShiftAddXor << fox << 0x6b0e3f02u;

    // Fowler-Noll-Vo: the published 32-bit FNV-1 vectors.
    QTest::newRow("Fowler-Noll-Vo empty") << kFnv << raw("") << 0x811c9dc5u;
    QTest::newRow("Fowler-Noll-Vo a (published)") << kFnv << raw("a") << 0x050c5d7eu;
    QTest::newRow("Fowler-Noll-Vo foobar (published)") << kFnv << raw("foobar") << 0x31f0b262u;
    QTest::newRow("Fowler-Noll-Vo abc") << kFnv << raw("abc") << 0x439c2f4bu;
    QTest::newRow("Fowler-Noll-Vo byte 255") << kFnv << raw("\xff") << 0x050c5de0u;
    QTest::newRow("Fowler-Noll-Vo NUL inside") << kFnv << raw("a\0b") << 0x659c64ccu;
    QTest::newRow("Fowler-Noll-Vo UTF-8") << kFnv << raw("caf\xc3\xa9") << 0x6683d371u;
    QTest::newRow("Fowler-Noll-Vo long sentence") << kFnv << fox << 0xe9c86c6eu;

    // Murmur: 64-bit state, overlapping 4-bit block combination, positions
    // past the end read as 0, remainder modulo 2^32 - 1.
    QTest::newRow("Murmur empty") << kMurmur << raw("") << 0u;
    // n * m is negative for n = 1 (sign-extended seed), positive for n = 3.
    QTest::newRow("Murmur a") << kMurmur << raw("a") << 0x67a9edf0u;
    QTest::newRow("Murmur abc") << kMurmur << raw("abc") << 0x22cf8ea9u;
    QTest::newRow("Murmur 4 bytes, one full block") << kMurmur << raw("abcd") << 0x9d1ce182u;
    QTest::newRow("Murmur 5 bytes, second block past the end")
        << kMurmur << raw("abcde") << 0x5629b8a1u;
    QTest::newRow("Murmur 8 bytes, two full blocks") << kMurmur << raw("abcdefgh") << 0xe0257525u;
    QTest::newRow("Murmur byte 255") << kMurmur << raw("\xff") << 0x3b5e5bb8u;
    QTest::newRow("Murmur four bytes 255") << kMurmur << raw("\xff\xff\xff\xff") << 0xbe071921u;
    QTest::newRow("Murmur NUL inside") << kMurmur << raw("a\0b") << 0xfcd9152bu;
    QTest::newRow("Murmur UTF-8") << kMurmur << raw("caf\xc3\xa9") << 0x9c0d4492u;
    QTest::newRow("Murmur long sentence") << kMurmur << fox << 0x7d9fa16bu;
    // The final 64-bit state 0x3eb0d129c14f2ed6 is a non-zero multiple of
    // 2^32 - 1: the remainder is 0, never the all-ones pattern -1 that folding
    // the two halves with an end-around carry would give.
    QTest::newRow("Murmur multiple of 2^32-1 gives 0, not -1") << kMurmur << raw("agxvRzkl") << 0u;
}

void TestHash::knownAnswers() {
    QFETCH(int, code);
    QFETCH(QByteArray, word);
    QFETCH(quint32, expected);
    const std::string_view s = view(word);

    // Three ways in: the registry's function, the generator's protected
    // member, and the generator's hash with the code set.
    QCOMPARE(static_cast<quint32>(hashFunctionFor(code)(s)), expected);
    QCOMPARE(static_cast<quint32>(Probe::member(code)(s)), expected);
    Probe gen;
    gen.setType(code);
    QCOMPARE(static_cast<quint32>(gen.hash(s)), expected);
}

void TestHash::additiveEveryLength_data() {
    QTest::addColumn<int>("fill"); // a byte value, or -1 for mixed bytes
    QTest::newRow("all 255") << 255;
    QTest::newRow("all 0") << 0;
    QTest::newRow("mixed bytes") << -1;
}

// Additive adds whole 8-byte words with overlapping loads at the end and
// flushes its lane sums every 64 words; every length up to past a few flushes
// meets each of those paths. The reference is the plain byte sum.
void TestHash::additiveEveryLength() {
    QFETCH(int, fill);
    for (std::size_t n = 0; n <= 1100; ++n) {
        // Exactly n bytes on the heap, so that AddressSanitizer sees any
        // read past the end.
        const auto bytes = std::make_unique<char[]>(n);
        std::uint32_t expected = static_cast<std::uint32_t>(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(fill >= 0 ? fill : (i * 151 + 7) % 256);
            bytes[i] = static_cast<char>(b);
            expected += b;
        }
        const auto actual =
            static_cast<std::uint32_t>(hashAdditive(std::string_view(bytes.get(), n)));
        if (actual != expected)
            QFAIL(qPrintable(
                QStringLiteral("length %1: %2, expected %3").arg(n).arg(actual).arg(expected)));
    }
}

void TestHash::noReadPastTheEnd_data() {
    QTest::addColumn<int>("code");
    for (const HashFunctionInfo& info : hashFunctions())
        QTest::newRow(info.name) << info.code;
}

// A word inside a larger buffer, followed by bytes that are not part of it,
// hashes as the same bytes alone in an exact-size allocation: no function
// reads past the end (Murmur's last block reads 0 there, not memory), and
// under AddressSanitizer the exact allocation traps any read that tries.
void TestHash::noReadPastTheEnd() {
    QFETCH(int, code);
    const HashFn fn = hashFunctionFor(code);
    constexpr std::size_t kMax = 40;
    QByteArray surrounding(kMax + 16, '\xa5');
    for (std::size_t i = 0; i < kMax; ++i)
        surrounding[static_cast<qsizetype>(i)] = static_cast<char>('a' + i % 26);
    for (std::size_t n = 0; n <= kMax; ++n) {
        const auto alone = std::make_unique<char[]>(n);
        std::memcpy(alone.get(), surrounding.constData(), n);
        QCOMPARE(fn(std::string_view(alone.get(), n)),
                 fn(std::string_view(surrounding.constData(), n)));
    }
}

namespace {

// A byte string as a row name: printable ASCII as it is, every other byte as
// \xHH, the empty word as "empty".
QByteArray printable(std::string_view word) {
    if (word.empty())
        return "empty";
    QByteArray out;
    for (const char c : word) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f)
            out += c;
        else
            out += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    return out.size() > 20 ? out.left(17) + "..." : out;
}

} // namespace

void TestHash::registryKnownAnswers_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("word"); // index into kKnownAnswerWords

    // Every row of both groups against every word: a row whose answers were
    // left out (all 0), copied from a neighbour or given in another order
    // fails on the words where its function differs.
    const auto table = everyHashFunction();
    for (std::size_t row = 0; row < table.size(); ++row)
        for (std::size_t word = 0; word < kKnownAnswerCount; ++word)
            QTest::addRow("%s, %s", table[row].name, printable(kKnownAnswerWords[word]).constData())
                << static_cast<int>(row) << static_cast<int>(word);
}

void TestHash::registryKnownAnswers() {
    QFETCH(int, row);
    QFETCH(int, word);
    const HashFunctionInfo& info = everyHashFunction()[static_cast<std::size_t>(row)];
    const std::string_view s = kKnownAnswerWords[word];
    const std::uint32_t expected = info.knownAnswers[static_cast<std::size_t>(word)];

    // The row's function, the dispatch by its code, and the generator; a
    // library row has no code and is reached by its function and name only.
    QCOMPARE(static_cast<std::uint32_t>(info.fn(s)), expected);
    if (info.code == kNoCode) {
        QVERIFY(hashFunctionNamed(info.name) != nullptr);
        QVERIFY(hashFunctionNamed(info.name)->fn == info.fn);
        return;
    }
    QCOMPARE(static_cast<std::uint32_t>(hashFunctionFor(info.code)(s)), expected);
    mxc_hashGene gen;
    gen.setType(info.code);
    QCOMPARE(static_cast<std::uint32_t>(gen.hash(s)), expected);
}

// The table's shape: the own codes in order without gaps, then the built-in;
// a name and a function on every row, no name twice (the batch tool picks a
// function by its name in any letter case).
void TestHash::registry() {
    const auto table = hashFunctions();
    QCOMPARE(table.size(), static_cast<std::size_t>(kLastOwnCode - kFirstOwnCode + 2));
    QStringList names;
    for (std::size_t row = 0; row < table.size(); ++row) {
        const HashFunctionInfo& info = table[row];
        const bool last = row + 1 == table.size();
        QCOMPARE(info.code, last ? kBuiltinCode : kFirstOwnCode + static_cast<int>(row));
        QVERIFY(info.name != nullptr && *info.name != '\0');
        QVERIFY(info.fn != nullptr);
        QCOMPARE(&hashFunctionInfoFor(info.code), &info);
        QCOMPARE(reinterpret_cast<void*>(hashFunctionFor(info.code)),
                 reinterpret_cast<void*>(info.fn));
        names << QString::fromLatin1(info.name).toLower();
    }
    names.removeDuplicates();
    QCOMPARE(static_cast<std::size_t>(names.size()), table.size());
    QCOMPARE(QByteArray(table.back().name), QByteArray("Orvane"));
    QCOMPARE(reinterpret_cast<void*>(table.back().fn), reinterpret_cast<void*>(&hashBuiltin));
}

void TestHash::codeSpace_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("own");

    // Both ends of the own range and the codes beside them: an off-by-one
    // in isOwnCode() or in the dispatch's one comparison shows at one of
    // them.
    QTest::newRow("first own code") << kFirstOwnCode << true;
    QTest::newRow("second own code") << kFirstOwnCode + 1 << true;
    QTest::newRow("last own code") << kLastOwnCode << true;
    QTest::newRow("one below the first") << kFirstOwnCode - 1 << false;
    QTest::newRow("one past the last") << kLastOwnCode + 1 << false;
    QTest::newRow("the built-in's code") << kBuiltinCode << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("INT_MIN") << INT_MIN << false;
    QTest::newRow("INT_MAX") << INT_MAX << false;
}

void TestHash::codeSpace() {
    QFETCH(int, code);
    QFETCH(bool, own);
    QCOMPARE(isOwnCode(code), own);
    const HashFunctionInfo& info = hashFunctionInfoFor(code);
    QCOMPARE(info.code, own ? code : kBuiltinCode);
}

void TestHash::keyLoopsHashWithTheirRowsFunction_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<void*>("fn");
    QTest::addColumn<int>("length");

    // The function each row's loops must inline is the row's own, which its
    // known answers pin down: loops built over another row's algorithm give
    // other hashes. Length 1 is Additive's and Murmur's shortest path, 65 is
    // past the 64 bytes of the short keys, 1024 flushes Additive's lanes.
    // The library rows' loops call their library the same way.
    const auto table = everyHashFunction();
    for (std::size_t row = 0; row < table.size(); ++row)
        for (const int length : {1, 4, 65, 1024})
            QTest::addRow("%s, %d bytes", table[row].name, length)
                << static_cast<int>(row) << reinterpret_cast<void*>(table[row].fn) << length;
}

// The speed test's loops of a row compute what calling its function key by
// key computes: the XOR of the hashes of keys at offsets 0, 1, ... 1023, 0,
// ... 475 (the keys met twice cancel, 476 to 1023 remain), and the chain
// whose key i starts at (the previous hash + i) mod 1024. The keys sit in an
// exact-size allocation of length + 1023 bytes, so an offset past 1023 reads
// outside it (ASan), and a mask one short (& 1022, & 511) ends on another
// hash.
void TestHash::keyLoopsHashWithTheirRowsFunction() {
    QFETCH(int, row);
    QFETCH(void*, fn);
    QFETCH(int, length);
    const auto hash = reinterpret_cast<HashFn>(fn);
    const auto n = static_cast<std::size_t>(length);

    const std::size_t size = n + 1023;
    const auto bytes = std::make_unique<char[]>(size);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    const char* base = bytes.get();

    constexpr std::uint64_t kIndependent = 1500;
    std::uint32_t xorOfAll = 0;
    for (std::uint64_t i = 0; i < kIndependent; ++i)
        xorOfAll ^= static_cast<std::uint32_t>(hash(std::string_view(base + i % 1024, n)));
    constexpr std::uint64_t kChained = 400;
    std::uint32_t last = 0;
    for (std::uint64_t i = 0; i < kChained; ++i)
        last = static_cast<std::uint32_t>(hash(std::string_view(base + (last + i) % 1024, n)));

    const KeyLoops& loops = everyHashFunction()[static_cast<std::size_t>(row)].keyLoops;
    QVERIFY(loops.independent != nullptr);
    QVERIFY(loops.chained != nullptr);
    QCOMPARE(loops.independent(base, n, kIndependent), xorOfAll);
    QCOMPARE(loops.chained(base, n, kChained), last);
    // No key at all: nothing hashed, 0.
    QCOMPARE(loops.independent(base, n, 0), 0u);
    QCOMPARE(loops.chained(base, n, 0), 0u);
}

void TestHash::builtinCodes_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("one below the first own code") << kFirstOwnCode - 1;
    QTest::newRow("one past the last own code") << kLastOwnCode + 1;
    QTest::newRow("Orvane's own code") << kBuiltinCode;
    QTest::newRow("one past Orvane's code") << kBuiltinCode + 1;
    QTest::newRow("257") << 257;
    QTest::newRow("-1") << -1;
    QTest::newRow("-7") << -7;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX") << INT_MAX;
}

void TestHash::builtinCodes() {
    QFETCH(int, code);
    QCOMPARE(reinterpret_cast<void*>(hashFunctionFor(code)), reinterpret_cast<void*>(&hashBuiltin));
    QCOMPARE(QByteArray(hashFunctionInfoFor(code).name), QByteArray("Orvane"));
    QCOMPARE(hashFunctionInfoFor(code).code, kBuiltinCode);
    mxc_hashGene gen;
    gen.setType(code);
    for (const QByteArray& word : sampleWords())
        QCOMPARE(gen.hash(view(word)), hashBuiltin(view(word)));
}

void TestHash::builtinFoldsQtHash_data() {
    QTest::addColumn<QByteArray>("word");
    // Qt picks its algorithm by length, so short and long words both appear.
    QTest::newRow("empty") << raw("");
    QTest::newRow("abc") << raw("abc");
    QTest::newRow("NUL inside") << raw("a\0b");
    QTest::newRow("high bytes") << raw("\xff\xfe\x80");
    QTest::newRow("long") << raw("The quick brown fox jumps over the lazy dog");
}

void TestHash::builtinFoldsQtHash() {
    QFETCH(QByteArray, word);
    const std::size_t h = qHash(QByteArrayView(word), std::size_t{0});
    const auto folded = static_cast<std::uint32_t>(h) ^
                        static_cast<std::uint32_t>(static_cast<std::uint64_t>(h) >> 32);
    QCOMPARE(static_cast<std::uint32_t>(hashBuiltin(view(word))), folded);
}

void TestHash::builtinRepeatsAcrossProcesses() {
    QStringList hexWords;
    QStringList expected;
    for (const QByteArray& word : sampleWords()) {
        hexWords << QString::fromLatin1(word.toHex());
        expected << QString::number(hashBuiltin(view(word)));
    }
    // Without QT_HASH_SEED each process would get its own random seed if the
    // built-in hash used one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_HASH_SEED"));
    for (int run = 0; run < 2; ++run) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(HASHDEMO_BUILTIN_PROBE), hexWords);
        QVERIFY2(probe.waitForFinished(60000), qPrintable(probe.errorString()));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        const QString out = QString::fromLatin1(probe.readAllStandardOutput());
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }
}

void TestHash::newGenerator() {
    Probe gen;
    QCOMPARE(gen.hash_type(), 1);
    QCOMPARE(gen.time(), 0.0f);
    // Code 1 is Additive.
    QCOMPARE(gen.hash("abc"), 297);
}

void TestHash::setTypeStoresCode_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("first own code") << kFirstOwnCode;
    QTest::newRow("last own code") << kLastOwnCode;
    QTest::newRow("one below the first") << kFirstOwnCode - 1;
    QTest::newRow("one past the last") << kLastOwnCode + 1;
    QTest::newRow("-1") << -1;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX") << INT_MAX;
}

void TestHash::setTypeStoresCode() {
    QFETCH(int, code);
    Probe gen;
    gen.setType(code);
    QCOMPARE(gen.hash_type(), code);
    gen.hash("abc");
    QCOMPARE(gen.hash_type(), code);
}

void TestHash::generatorDispatch_data() {
    QTest::addColumn<int>("code");
    for (const HashFunctionInfo& info : hashFunctions())
        QTest::newRow(info.name) << info.code;
}

void TestHash::generatorDispatch() {
    QFETCH(int, code);
    Probe gen;
    gen.setType(code);
    const HashFn fn = hashFunctionInfoFor(code).fn;
    for (const QByteArray& word : sampleWords())
        QCOMPARE(gen.hash(view(word)), fn(view(word)));
}

void TestHash::membersAreTheirCodesFunctions_data() {
    QTest::addColumn<int>("code");
    for (const HashFunctionInfo& info : hashFunctions())
        if (Probe::member(info.code) != nullptr)
            QTest::newRow(info.name) << info.code;
}

// Each named member hashes as its code's registry row: a member wired to a
// neighbour's function differs on the row's known answers or sample words.
void TestHash::membersAreTheirCodesFunctions() {
    QFETCH(int, code);
    const HashFn member = Probe::member(code);
    const HashFunctionInfo& info = hashFunctionInfoFor(code);
    for (std::size_t i = 0; i < kKnownAnswerCount; ++i)
        QCOMPARE(static_cast<std::uint32_t>(member(kKnownAnswerWords[i])), info.knownAnswers[i]);
    for (const QByteArray& word : sampleWords())
        QCOMPARE(member(view(word)), info.fn(view(word)));
}

void TestHash::durationKeptUntilNextHash() {
    // A sentinel no real duration can take shows which call wrote the value.
    constexpr float kSentinel = -1.0f;
    Probe gen;
    gen.setDuration(kSentinel);
    gen.hash("abc");
    const float first = gen.time();
    QVERIFY(first >= 0.0f);
    QCOMPARE(gen.time(), first);
    QCOMPARE(gen.time(), first);

    gen.setDuration(kSentinel);
    QCOMPARE(gen.time(), kSentinel);
    gen.setType(kFnv);
    gen.hash("abc");
    QVERIFY(gen.time() >= 0.0f);
}

void TestHash::durationCoversTheCall() {
    // Not a speed check: hashing 16 MiB takes milliseconds on any machine,
    // far above a steady clock's resolution, so a call that is really timed
    // cannot report 0.
    const QByteArray big(1 << 24, 'x');
    mxc_hashGene gen;
    gen.hash(view(big));
    QVERIFY2(gen.time() > 0.0f, "hash() did not record the duration of the call");
}

void TestHash::durationFromTwoReadings_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<float>("expected");

    // Readings narrowed to float before the subtraction would give the
    // figure in the comment.
    QTest::newRow("origin 0") << 0.0 << 2.5 << 2.5f;
    QTest::newRow("origin 2^41 us, 25 days: floats 2^18 apart (0)")
        << 2199023255552.25 << 2199023255555.75 << 3.5f;
    QTest::newRow("origin a year back (0)") << 31536000000000.5 << 31536000000001.75 << 1.25f;
    QTest::newRow("difference rounded once (.125)") << 1000000.0 << 1000000.1 << 0.1f;
}

// The generator's timed call with a clock of the test's own: the duration
// is the difference of the readings taken before and after the call.
void TestHash::durationFromTwoReadings() {
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(float, expected);

    int readings = 0;
    bool calledBetween = false;
    const auto clock = [&] { return ++readings == 1 ? start : stop; };
    const auto call = [&] {
        calledBetween = readings == 1;
        return hashAdditive("abc");
    };
    float micros = -1.0f;
    QCOMPARE(Probe::timedHash(call, clock, micros), 297);
    QCOMPARE(readings, 2);
    QVERIFY(calledBetween);
    QCOMPARE(micros, expected);
}

void TestHash::clockIsSteadyMicroseconds() {
    using Micro = std::chrono::duration<double, std::micro>;
    const auto micros = [] {
        return Micro(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const double before = micros();
    const double reading = mxc_hashGene::clockMicroseconds();
    const double after = micros();
    QVERIFY2(before <= reading && reading <= after,
             qPrintable(QStringLiteral("%1 not within [%2, %3]")
                            .arg(reading, 0, 'f', 3)
                            .arg(before, 0, 'f', 3)
                            .arg(after, 0, 'f', 3)));
    QVERIFY(mxc_hashGene::clockMicroseconds() >= reading);
}

QTEST_GUILESS_MAIN(TestHash)
#include "tst_hash.moc"
