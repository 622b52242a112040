// The one UTF-8 decoder behind the tool's terminal text and the report's
// words: which sequences are valid (the boundaries where a decoder is most
// often wrong by one), the code point it reads, and the two forms of an
// escaped byte.

#include "engine/utf8_text.h"

#include <QtTest>

#include <string>

using namespace hashdemo::text;

class TestUtf8Text : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void escapeInvalid_data();
    void escapeInvalid();
};

void TestUtf8Text::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("length");
    QTest::addColumn<uint>("point");

    QTest::newRow("ASCII") << QByteArray("a") << 0 << 1 << 0x61u;
    QTest::newRow("NUL is a character") << QByteArray("\0", 1) << 0 << 1 << 0u;
    QTest::newRow("DEL") << QByteArray("\x7f") << 0 << 1 << 0x7fu;
    QTest::newRow("smallest two-byte") << QByteArray("\xc2\x80") << 0 << 2 << 0x80u;
    QTest::newRow("overlong two-byte") << QByteArray("\xc1\xbf") << 0 << 0 << 0u;
    QTest::newRow("e acute") << QByteArray("\xc3\xa9") << 0 << 2 << 0xe9u;
    QTest::newRow("second byte not a continuation") << QByteArray("\xc3\x41") << 0 << 0 << 0u;
    QTest::newRow("smallest three-byte") << QByteArray("\xe0\xa0\x80") << 0 << 3 << 0x800u;
    QTest::newRow("overlong three-byte") << QByteArray("\xe0\x9f\xbf") << 0 << 0 << 0u;
    QTest::newRow("last before surrogates") << QByteArray("\xed\x9f\xbf") << 0 << 3 << 0xd7ffu;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << 0 << 0 << 0u;
    QTest::newRow("non-character U+FFFF decodes")
        << QByteArray("\xef\xbf\xbf") << 0 << 3 << 0xffffu;
    QTest::newRow("overlong four-byte") << QByteArray("\xf0\x8f\xbf\xbf") << 0 << 0 << 0u;
    QTest::newRow("largest code point") << QByteArray("\xf4\x8f\xbf\xbf") << 0 << 4 << 0x10ffffu;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 0 << 0 << 0u;
    QTest::newRow("lead F5") << QByteArray("\xf5\x80\x80\x80") << 0 << 0 << 0u;
    QTest::newRow("truncated at the end") << QByteArray("a\xe2\x82") << 1 << 0 << 0u;
    QTest::newRow("lone continuation") << QByteArray("\x80") << 0 << 0 << 0u;
    QTest::newRow("decoded where asked, not at 0")
        << QByteArray("\xff\xe2\x82\xac") << 1 << 3 << 0x20acu;
}

void TestUtf8Text::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, at);
    QFETCH(int, length);
    QFETCH(uint, point);
    const Utf8Char c =
        decodeUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())), std::size_t(at));
    QCOMPARE(int(c.length), length);
    if (length > 0) {
        QCOMPARE(uint(c.point), point);
    }
}

void TestUtf8Text::escapeInvalid_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("upper");

    QTest::newRow("valid kept") << QByteArray("caf\xc3\xa9") << QByteArray("caf\xc3\xa9")
                                << QByteArray("caf\xc3\xa9");
    QTest::newRow("controls are valid UTF-8")
        << QByteArray("a\tb") << QByteArray("a\tb") << QByteArray("a\tb");
    QTest::newRow("invalid byte, hex case")
        << QByteArray("\xff") << QByteArray("\\xff") << QByteArray("\\xFF");
    // A truncated sequence is escaped byte by byte, and what follows it is
    // read afresh.
    QTest::newRow("truncated, then ASCII")
        << QByteArray("\xe2\x82z") << QByteArray("\\xe2\\x82z") << QByteArray("\\xE2\\x82z");
    QTest::newRow("backslash kept") << QByteArray("\\") << QByteArray("\\") << QByteArray("\\");
}

void TestUtf8Text::escapeInvalid() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, upper);
    const std::string_view in(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(QByteArray::fromStdString(escapeInvalidUtf8(in, HexCase::Lower)), lower);
    QCOMPARE(QByteArray::fromStdString(escapeInvalidUtf8(in, HexCase::Upper)), upper);
}

QTEST_GUILESS_MAIN(TestUtf8Text)
#include "tst_utf8_text.moc"
