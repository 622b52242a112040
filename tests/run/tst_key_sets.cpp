// Generated key sets: each family's count, order and bytes against tables
// written by hand from the suite's construction (SMHasher3's
// tests/*KeysetTest.cpp), the sizes of the large families without their
// keys, the sharing of prefixes, and every refusal of the parser.

#include "run/key_sets.h"
#include "run/word_list.h"

#include <QtTest>

#include <set>
#include <string>
#include <string_view>

using namespace hashdemo;

namespace {

// Hex pairs make zero bytes and control characters visible when a comparison fails. The length is
// passed explicitly, so a key isn't cut at its first zero byte; an empty key gives an empty
// string.
QByteArray shown(std::string_view key) {
    return QByteArray(key.data(), static_cast<qsizetype>(key.size())).toHex(' ');
}

// Only for sets that must parse: a refusal ends the whole program through qFatal with the parser's
// message, so the set is dereferenced only when there is one. Texts meant to be refused go to
// parseKeySet directly.
KeySet parsed(const char* text) {
    const KeySetParse p = parseKeySet(text);
    if (!p.set) {
        qFatal("%s", p.error.c_str());
    }
    return *p.set;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name and run before it. A test then runs once per row, and no state passes
// between tests through this class.
class TestKeySets : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void largeCounts_data();
    void largeCounts();
    void prefixesShareOneBuffer();
    void cyclicKeysRepeatDistinctCycles();
    void keyedListKeepsEveryByte();
    void refusals_data();
    void refusals();
    void tooLargeForMemory();
    void batteryParses();
};

// Each row gives a set, its totals and one key at one index. Rows of the same set repeat its
// totals and differ in the index, so together they pin down the order of the keys.
void TestKeySets::keys_data() {
    QTest::addColumn<QString>("set");
    // A cell must have exactly its column's type, checked when the row is added. The plain numbers
    // below therefore carry LL: an int in a qint64 column would stop the test.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QByteArray>("key"); // hex pairs

    // The all-zero key first, then bit 0 with each later bit, then bit 1...:
    // bit i is bit i mod 8 of byte i / 8 (a wrong byte order swaps the pair).
    QTest::newRow("sparse first") << "sparse:16:2" << 137LL << 274LL << 0LL << QByteArray("00 00");
    // The 137 keys are 1 with no bit, 16 with one bit and 120 pairs, at 2 bytes each. Key 1 is bit
    // 0 alone and keys 2 to 16 add bits 1 to 15 to it, so bit 1 alone comes at 17.
    QTest::newRow("sparse bit 0") << "sparse:16:2" << 137LL << 274LL << 1LL << QByteArray("01 00");
    QTest::newRow("sparse bits 0 1")
        << "sparse:16:2" << 137LL << 274LL << 2LL << QByteArray("03 00");
    // Bit 15 is bit 7 of byte 1, hence 80 in the second byte.
    QTest::newRow("sparse bits 0 15")
        << "sparse:16:2" << 137LL << 274LL << 16LL << QByteArray("01 80");
    QTest::newRow("sparse bit 1") << "sparse:16:2" << 137LL << 274LL << 17LL << QByteArray("02 00");
    QTest::newRow("sparse bits 14 15")
        << "sparse:16:2" << 137LL << 274LL << 135LL << QByteArray("00 c0");
    QTest::newRow("sparse last") << "sparse:16:2" << 137LL << 274LL << 136LL << QByteArray("00 80");
    // With K at 0 only the all-zero key is left, still at its full 3 bytes.
    QTest::newRow("sparse no bit") << "sparse:24:0" << 1LL << 3LL << 0LL << QByteArray("00 00 00");

    // Key i is i zero bytes, the empty key first.
    QTest::newRow("zeroes first") << "zeroes:3" << 3LL << 3LL << 0LL << QByteArray("");
    // The lengths are 0, 1 and 2, so the last key is one byte shorter than the parameter, and the
    // total of 3 bytes equals the count only by chance.
    QTest::newRow("zeroes last") << "zeroes:3" << 3LL << 3LL << 2LL << QByteArray("00 00");

    // One non-zero byte for every length, then two; the first byte's value
    // varies slowest.
    const qint64 twoCount = 255 * 5 + 65025 * 4;
    // Lengths 2 and 3 offer 2 + 3 places for one non-zero byte of 255 values, and 1 + 3 pairs of
    // places for two, with 255 * 255 = 65025 values each. The byte total weights each of these by
    // its key length.
    const qint64 twoBytes = 255 * (2 * 2 + 3 * 3) + 65025 * (2 + 3 * 3);
    QTest::newRow("twobytes first")
        << "twobytes:3" << twoCount << twoBytes << 0LL << QByteArray("01 00");
    // The 255 values of byte 0 take indexes 0 to 254, so byte 1 starts at 255 and length 3 at 510.
    QTest::newRow("twobytes second byte")
        << "twobytes:3" << twoCount << twoBytes << 255LL << QByteArray("00 01");
    QTest::newRow("twobytes length 3")
        << "twobytes:3" << twoCount << twoBytes << 510LL << QByteArray("01 00 00");
    // The single bytes of both lengths come before any pair: 255 * 5 = 1275 keys precede the first
    // one.
    QTest::newRow("twobytes first pair")
        << "twobytes:3" << twoCount << twoBytes << 1275LL << QByteArray("01 01");
    QTest::newRow("twobytes pair b varies fastest")
        << "twobytes:3" << twoCount << twoBytes << 1276LL << QByteArray("01 02");
    QTest::newRow("twobytes last")
        << "twobytes:3" << twoCount << twoBytes << twoCount - 1 << QByteArray("00 ff ff");
    // Giving the length twice selects that length alone, without the shorter ones: 4 places and 6
    // pairs of places, 391,170 keys of 4 bytes.
    QTest::newRow("twobytes exact")
        << "twobytes:4:4" << (255LL * 4 + 65025LL * 6) << (4 * (255LL * 4 + 65025LL * 6)) << 0LL
        << QByteArray("01 00 00 00");
    // From 56 bytes on, one non-zero byte only.
    QTest::newRow("twobytes long last") << "twobytes:56:56" << 14280LL << 14280LL * 56 << 14279LL
                                        << QByteArray(QByteArray(55, '\0') + '\xff').toHex(' ');

    // Blocks appended depth first, block 0 first: seven zero blocks, then
    // six and block 1; the last key is seven of the last block.
    const qint64 lowCount = 8 + 64 + 512 + 4096 + 32768 + 262144 + 2097152;
    // There are 8 to the power d keys of d blocks, for d from 1 to 7, and a block is 4 bytes.
    const qint64 lowBytes =
        4 * (8 + 2 * 64 + 3 * 512 + 4 * 4096 + 5 * 32768 + 6 * 262144 + 7LL * 2097152);
    QTest::newRow("permutation first") << "permutation:4-bytes [3 low bits; LE]" << lowCount
                                       << lowBytes << 0LL << QByteArray("00 00 00 00");
    // A key comes before the longer keys that begin with it: keys 0 to 6 are one to seven zero
    // blocks, so the first of full depth, 28 bytes, is key 6.
    QTest::newRow("permutation deepest zero") << "permutation:4-bytes [3 low bits; LE]" << lowCount
                                              << lowBytes << 6LL << QByteArray(28, '\0').toHex(' ');
    QTest::newRow("permutation block 1 last")
        << "permutation:4-bytes [3 low bits; LE]" << lowCount << lowBytes << 7LL
        << QByteArray(QByteArray(24, '\0') + QByteArray("\x01\0\0\0", 4)).toHex(' ');
    // The last key takes block 7 at all seven depths, so a walk that stopped early or left out a
    // block would end elsewhere.
    QTest::newRow("permutation last")
        << "permutation:4-bytes [3 low bits; LE]" << lowCount << lowBytes << lowCount - 1
        << QByteArray("\x07\0\0\0", 4).repeated(7).toHex(' ');
    // The first high block alone follows eight subtrees of 1 + 15 + ... +
    // 15^5 keys; little-endian puts it in the last byte, big-endian first.
    const qint64 highAt = 8LL * (1 + 15 + 225 + 3375 + 50625 + 759375);
    // Fifteen blocks, the 8 low values and 7 high ones with zero counted once, go six deep here
    // instead of seven. Each subtree holds 813,616 keys, so the ninth block first stands alone at
    // 8 * 813,616 = 6,508,928.
    const qint64 mixedCount = 15LL + 225 + 3375 + 50625 + 759375 + 11390625;
    const qint64 mixedBytes =
        4 * (15LL + 2LL * 225 + 3LL * 3375 + 4LL * 50625 + 5LL * 759375 + 6LL * 11390625);
    QTest::newRow("permutation high LE")
        << "permutation:4-bytes [3 high+low bits; LE]" << mixedCount << mixedBytes << highAt
        << QByteArray("00 00 00 20");
    QTest::newRow("permutation high BE")
        << "permutation:4-bytes [3 high+low bits; BE]" << mixedCount << mixedBytes << highAt
        << QByteArray("20 00 00 00");
    // The same index 7 as in the little-endian row, six zero blocks and block 1, with the 01 now
    // in the last of the 28 bytes.
    QTest::newRow("permutation low BE")
        << "permutation:4-bytes [3 low bits; BE]" << lowCount << lowBytes << 7LL
        << QByteArray(QByteArray(27, '\0') + '\x01').toHex(' ');

    // The first core character varies fastest.
    const qint64 texts = 15752961;
    // The core has 4 characters of 63 kinds, 63^4 = 15,752,961 keys, and the blank is the first
    // kind. With 3 bytes on each side a key has 10 bytes.
    QTest::newRow("text first") << "text:Foo:Bar" << texts << texts * 10 << 0LL
                                << QByteArray("Foo    Bar").toHex(' ');
    QTest::newRow("text second") << "text:Foo:Bar" << texts << texts * 10 << 1LL
                                 << QByteArray("Foo0   Bar").toHex(' ');
    // After 63 keys the first character is back at the blank and the second has moved on by one.
    QTest::newRow("text 63") << "text:Foo:Bar" << texts << texts * 10 << 63LL
                             << QByteArray("Foo 0  Bar").toHex(' ');
    QTest::newRow("text last") << "text:Foo:Bar" << texts << texts * 10 << texts - 1
                               << QByteArray("FoozzzzBar").toHex(' ');
    // An empty prefix is a valid parameter here, unlike an empty number, which the parser refuses.
    QTest::newRow("text empty prefix")
        << "text::FB" << texts << texts * 6 << 0LL << QByteArray("    FB").toHex(' ');
    QTest::newRow("text empty suffix")
        << "text:FB:" << texts << texts * 6 << texts - 1 << QByteArray("FBzzzz").toHex(' ');

    const qint64 numberBytes = 68888890; // 10 + 90 * 2 + ... + 9000000 * 7
    QTest::newRow("textnum first")
        << "textnum" << 10000000LL << numberBytes << 0LL << QByteArray("0").toHex(' ');
    QTest::newRow("textnum last") << "textnum" << 10000000LL << numberBytes << 9999999LL
                                  << QByteArray("9999999").toHex(' ');
    // Numbers of 4, 5 and 6 digits gain one comma and those of 7 digits two: 87,887,890 bytes in
    // all.
    const qint64 commaBytes = numberBytes + 9000LL + 90000LL + 900000LL + 9000000LL * 2;
    // 999 is the last number without a comma and 1000 the first with one.
    QTest::newRow("commas 999") << "textnum-commas" << 10000000LL << commaBytes << 999LL
                                << QByteArray("999").toHex(' ');
    QTest::newRow("commas 1000") << "textnum-commas" << 10000000LL << commaBytes << 1000LL
                                 << QByteArray("1,000").toHex(' ');
    QTest::newRow("commas 1234567") << "textnum-commas" << 10000000LL << commaBytes << 1234567LL
                                    << QByteArray("1,234,567").toHex(' ');
}

// The totals worked out by the parser are checked before the keys are made, then against the list
// itself, so a wrong formula and a wrong generator fail at different lines. Every row generates
// its whole set again, over 15 million keys for the text rows.
void TestKeySets::keys() {
    QFETCH(QString, set);
    QFETCH(qint64, count);
    QFETCH(qint64, bytes);
    QFETCH(qint64, index);
    QFETCH(QByteArray, key);
    const KeySet s = parsed(set.toUtf8().constData());
    QCOMPARE(qint64(s.keys), count);
    QCOMPARE(qint64(s.keyBytes), bytes);
    WordList words;
    QCOMPARE(generateKeys(s, words), count);
    QCOMPARE(qint64(words.size()), count);
    // Sums the key lengths, not the bytes of the buffer behind them, which can be fewer where keys
    // share a prefix.
    QCOMPARE(words.bytesOfFirst(words.size()), bytes);
    QCOMPARE(shown(words[static_cast<std::size_t>(index)]), key);
}

// These rows are only parsed, so sets of many gigabytes cost no memory here.
void TestKeySets::largeCounts_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("bytes");
    // The suite's own titles give these counts.
    QTest::newRow("text 63^4") << "text:Foooooooooo:Baaaaaaaaar" << 15752961LL << 15752961LL * 26;
    QTest::newRow("textnum 10^7") << "textnum" << 10000000LL << 68888890LL;
    // The sum of the ways to choose 0 to 7 of 40 bits, the last of them 18,643,560.
    QTest::newRow("sparse 5 bytes 7 bits") << "sparse:40:7" << 23242039LL << 23242039LL * 5;
    QTest::newRow("sparse 1024 bytes 2 bits") << "sparse:8192:2" << 33558529LL << 33558529LL * 1024;
    // A byte total of -1 means that it is not checked.
    QTest::newRow("twobytes up to 20") << "twobytes:20" << 86536545LL << -1LL;
    QTest::newRow("twobytes 48") << "twobytes:48:48" << 73360440LL << 73360440LL * 48;
    // 4096 places of 255 values: at this length no key has two non-zero bytes.
    QTest::newRow("onebyte 4096") << "twobytes:4096:4096" << 1044480LL << 1044480LL * 4096;
    // Two blocks up to 23 deep: 2 + 4 + ... + 2^23 = 2^24 - 2.
    QTest::newRow("permutation 2 blocks")
        << "permutation:64-bytes [0, high bit; BE]" << 16777214LL << -1LL;
    QTest::newRow("zeroes") << "zeroes:204800" << 204800LL << 204800LL * 204799 / 2;
    QTest::newRow("cyclic") << "cyclic:8:16:1000000" << 1000000LL << 128000000LL;
}

void TestKeySets::largeCounts() {
    QFETCH(QString, set);
    QFETCH(qint64, count);
    QFETCH(qint64, bytes);
    const KeySet s = parsed(set.toUtf8().constData());
    QCOMPARE(qint64(s.keys), count);
    if (bytes >= 0) {
        QCOMPARE(qint64(s.keyBytes), bytes);
    }
}

// Sharing is checked by address, since equal bytes would also be found in separate copies.
void TestKeySets::prefixesShareOneBuffer() {
    // 20 GB of zero keys held in one buffer of 204,799 bytes.
    const KeySet zeroes = parsed("zeroes:204800");
    QCOMPARE(zeroes.bufferBytes, std::uint64_t{204799});
    // The buffer takes 204,799 of these bytes, which leaves less than 9 for each of the 204,800
    // keys.
    QVERIFY(zeroes.heldBytes() < 2'000'000);
    WordList words;
    generateKeys(zeroes, words);
    QCOMPARE(words.size(), std::size_t{204800});
    QCOMPARE(words[204799].size(), std::size_t{204799});
    QCOMPARE(words[1].data(), words[204799].data());
    // Looks at the longest key only; a shorter key that starts at the same address is covered by
    // it.
    QCOMPARE(words[204799].find_first_not_of('\0'), std::string_view::npos);
    // Lengths 0 + 1 + 2 + 3: a shared byte counts once for every key it belongs to.
    QCOMPARE(words.bytesOfFirst(4), std::int64_t{6});

    // A permutation key is held in the longest key that follows it.
    const KeySet blocks = parsed("permutation:4-bytes [3 low bits; LE]");
    // Only the 8^7 = 2,097,152 keys of full depth take room, 28 bytes each: 58,720,256 bytes for
    // keys that add up to 65,739,296.
    QCOMPARE(blocks.bufferBytes, std::uint64_t{2097152} * 28);
    generateKeys(blocks, words);
    QCOMPARE(words[0].data(), words[6].data());
    // Key 7 is the next one of full depth, so it starts right after the 28 bytes that keys 0 to 6
    // share.
    QCOMPARE(words[7].data(), words[6].data() + 28);
}

void TestKeySets::cyclicKeysRepeatDistinctCycles() {
    // All 256 one-byte cycles, each once, each key its cycle three times.
    WordList words;
    generateKeys(parsed("cyclic:1:3:256"), words);
    QCOMPARE(words.size(), std::size_t{256});
    // 256 keys with 256 different first bytes leave no cycle repeated and none out.
    std::set<char> cycles;
    for (std::string_view key : words) {
        QCOMPARE(key.size(), std::size_t{3});
        QVERIFY(key[0] == key[1] && key[1] == key[2]);
        cycles.insert(key[0]);
    }
    QCOMPARE(cycles.size(), std::size_t{256});
    // Eight-byte cycles of four repeats: 32-byte keys.
    generateKeys(parsed("cyclic:8:4:1000"), words);
    QCOMPARE(words[999].size(), std::size_t{32});
    // Compares the first cycle with the fourth, at bytes 24 to 31.
    QCOMPARE(words[999].substr(0, 8), words[999].substr(24, 8));
}

void TestKeySets::keyedListKeepsEveryByte() {
    // Line feeds and zero bytes belong to the keys, and an empty key counts.
    WordList words;
    // The numbers are the ends of the keys, each key starting where the one before ends: 0 to 0, 0
    // to 2 and 2 to 4. The length 4 is given because the literal holds a zero byte, at which the
    // string would otherwise stop.
    words.assignKeys(std::string("a\n\0b", 4), std::vector<std::uint32_t>{0, 2, 4});
    QCOMPARE(words.size(), std::size_t{3});
    QVERIFY(words[0].empty());
    QCOMPARE(words[1], std::string_view("a\n"));
    QCOMPARE(words[2], std::string_view("\0b", 2));
    QCOMPARE(words.bytesOfFirst(2), std::int64_t{2});
    QCOMPARE(words.bytesOfFirst(3), std::int64_t{4});
    // With starts given as well, keys may overlap: both begin at byte 0, and their lengths add up
    // to 4 over a buffer of 3 bytes.
    words.assignKeys(std::string("xyz"), std::vector<std::uint64_t>{3, 1},
                     std::vector<std::uint64_t>{0, 0});
    QCOMPARE(words[0], std::string_view("xyz"));
    QCOMPARE(words[1], std::string_view("x"));
    QCOMPARE(words.bytesOfFirst(2), std::int64_t{4});
    // A file read after keys is split at its line feeds again.
    QCOMPARE(words.assign("p\n\nq"), std::int64_t{3});
    // The 3 returned above includes the empty line, which does not become a word.
    QCOMPARE(words.size(), std::size_t{2});
    QCOMPARE(words[1], std::string_view("q"));
}

// The message column holds a part of the error that tells this refusal from the others, not the
// whole text.
void TestKeySets::refusals_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown family") << "foo:1"
                                    << "unknown family \"foo\"";
    QTest::newRow("empty") << ""
                           << "unknown family \"\"";
    QTest::newRow("text without parameters") << "text"
                                             << "a parameter is missing";
    QTest::newRow("text without suffix") << "text:Foo"
                                         << "a parameter is missing";
    QTest::newRow("sparse missing K") << "sparse:16"
                                      << "a parameter is missing: sparse:BITS:K";
    QTest::newRow("sparse extra") << "sparse:16:2:1"
                                  << "too many parameters";
    QTest::newRow("sparse letters") << "sparse:16:x"
                                    << "K \"x\" is not a number";
    // Only digits make a number, so a sign is refused even before a valid value.
    QTest::newRow("sparse sign") << "sparse:+16:2"
                                 << "BITS \"+16\" is not a number";
    QTest::newRow("sparse empty number") << "sparse::2"
                                         << "BITS \"\" is not a number";
    // 4294967296 is 2^32, the first value past 32 bits. It is refused as a number and does not
    // wrap round to 0, which would give the message about multiples of 8.
    QTest::newRow("sparse over 32 bits") << "sparse:4294967296:1"
                                         << "is not a number";
    QTest::newRow("sparse not bytes") << "sparse:12:2"
                                      << "BITS must be a positive multiple of 8";
    // Zero is a multiple of 8, so it needs the word positive to be refused.
    QTest::newRow("sparse no bits") << "sparse:0:0"
                                    << "BITS must be a positive multiple of 8";
    QTest::newRow("sparse K over BITS") << "sparse:8:9"
                                        << "K must be at most BITS";
    QTest::newRow("sparse over 2^31 keys") << "sparse:65536:3"
                                           << "more than 2147483647 keys, the most a run takes";
    // 4294967288 is the largest multiple of 8 in 32 bits. The count for K = 9 does not fit 64
    // bits, so the expected text names the limit alone.
    QTest::newRow("sparse over 2^64 keys, no count given") << "sparse:4294967288:9"
                                                           << "more than 2147483647 keys";
    // Refused at once: counting them one size at a time would take hours.
    QTest::newRow("sparse of every bit") << "sparse:4294967288:4294967288"
                                         << "more than 2147483647 keys";
    QTest::newRow("twobytes of every length") << "twobytes:4294967295"
                                              << "more than 2147483647 keys";
    QTest::newRow("zeroes none") << "zeroes:0"
                                 << "N must be at least 1";
    QTest::newRow("zeroes over 2^31") << "zeroes:2147483648"
                                      << "more than 2147483647 keys";
    // A number must be digits to its end: reading up to the x would give 2147483647 and accept the
    // set.
    QTest::newRow("zeroes at 2^31 - 1 would fit the count") << "zeroes:2147483647x"
                                                            << "N \"2147483647x\" is not a number";
    QTest::newRow("twobytes short") << "twobytes:1"
                                    << "the length must be at least 2";
    // The second length is there to repeat the first, so two different ones are refused, not taken
    // as a range.
    QTest::newRow("twobytes two lengths") << "twobytes:4:5"
                                          << "takes one length twice";
    QTest::newRow("textnum parameter") << "textnum:5"
                                       << "textnum takes no parameter";
    QTest::newRow("permutation unknown") << "permutation:8-bytes"
                                         << "unknown permutation family";
    QTest::newRow("permutation no name") << "permutation"
                                         << "a parameter is missing";
    QTest::newRow("cyclic missing count") << "cyclic:4:4"
                                          << "a parameter is missing";
    QTest::newRow("cyclic no repeats") << "cyclic:4:0:10"
                                       << "must be at least 1";
    QTest::newRow("cyclic long cycle") << "cyclic:9:2:10"
                                       << "CYCLELEN must be at most 8";
    // One byte has 256 values, so a 257th distinct cycle does not exist.
    QTest::newRow("cyclic too many short cycles")
        << "cyclic:1:4:257"
        << "COUNT must be at most 256: CYCLELEN bytes hold";
    QTest::newRow("standard is not a family") << "standard"
                                              << "unknown family \"standard\"";
}

// Every refusal must leave the set empty, quote the whole text it was given and stay on one line,
// whatever its reason.
void TestKeySets::refusals() {
    QFETCH(QString, set);
    QFETCH(QString, message);
    const KeySetParse p = parseKeySet(set.toStdString());
    QVERIFY(!p.set);
    const QString error = QString::fromStdString(p.error);
    QVERIFY2(error.startsWith("key set \"" + set + "\": "), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!error.contains('\n'));
}

void TestKeySets::tooLargeForMemory() {
    // 33,558,529 keys of 1,024 bytes: 34.4 GB of keys, with the run's 28
    // bytes a key and the index.
    const KeySet big = parsed("sparse:8192:2");
    // An empty result means that the set fits, otherwise it holds the reason. The keys alone, 34.4
    // GB, pass this limit of 24 GB.
    const std::optional<std::string> why = keySetTooLarge(big, std::uint64_t{24'000'000'000});
    QVERIFY(why);
    QVERIFY2(QString::fromStdString(*why).startsWith(
                 "key set \"sparse:8192:2\": 33558529 keys of 34363933696 bytes need "),
             why->c_str());
    // Without a known amount of memory nothing is refused.
    QVERIFY(!keySetTooLarge(big, std::nullopt));
    // The keys and 28 bytes for each come to about 35.3 GB, which leaves some 4.7 GB below this
    // limit for the index.
    QVERIFY(!keySetTooLarge(big, std::uint64_t{40'000'000'000}));
    // Shared prefixes count once: 20 GB of zero keys fit in a megabyte.
    QVERIFY(!keySetTooLarge(parsed("zeroes:204800"), std::uint64_t{8'000'000}));
}

void TestKeySets::batteryParses() {
    // Without this an empty battery would pass, as the loop would check nothing.
    QVERIFY(!standardKeySets().empty());
    std::uint64_t keys = 0;
    for (std::string_view set : standardKeySets()) {
        const KeySetParse p = parseKeySet(set);
        QVERIFY2(p.set, p.error.c_str());
        keys += p.set->keys;
    }
    // The limit is held against the sum over the battery, so a set added to it can fail here
    // although it would fit alone.
    QVERIFY(keys < kMaxWords);
}

// Builds a main without a GUI application, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestKeySets)
#include "tst_key_sets.moc"
