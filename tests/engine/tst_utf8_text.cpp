// The one UTF-8 decoder behind the tool's outputs and the report's words:
// which sequences are valid (the boundaries where a decoder is most often
// wrong by one), the code point it reads; and the one escaped form of
// outside bytes: what it keeps, what it escapes, and that it reads back to
// the same bytes (through a decoder of this test's own, and through
// unescapedBytes()), so that two different words never print the same.

#include "engine/utf8_text.h"

#include <QtTest>

#include <string>

using namespace hashdemo::text;

class TestUtf8Text : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void escaped_data();
    void escaped();
    void everyTwoBytesReadBack();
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

namespace {

// The escaped form read back by its two rules alone: "\\" is a backslash,
// "\x" and two hex digits a byte; every other byte stands for itself.
QByteArray decodeEscaped(const QByteArray& text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.mid(i, 2) == "\\\\") {
            bytes += '\\';
            ++i;
        } else if (text.mid(i, 2) == "\\x") {
            bool ok = false;
            bytes += static_cast<char>(text.mid(i + 2, 2).toInt(&ok, 16));
            if (!ok) {
                return "not a byte at " + QByteArray::number(i);
            }
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

QByteArray escapedForm(const QByteArray& bytes) {
    return QByteArray::fromStdString(
        escapedBytes(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

} // namespace

void TestUtf8Text::escaped_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("valid text kept")
        << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80") << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80");
    QTest::newRow("backslash doubled") << QByteArray("a\\b") << QByteArray("a\\\\b");
    // The word "\x1bab" and ESC "ab" must not print alike.
    QTest::newRow("the text \\x1bab") << QByteArray("\\x1bab") << QByteArray("\\\\x1bab");
    QTest::newRow("ESC then ab") << QByteArray("\x1b"
                                               "ab")
                                 << QByteArray("\\x1bab");
    QTest::newRow("the text \\xff") << QByteArray("\\xff") << QByteArray("\\\\xff");
    QTest::newRow("invalid byte, lowercase hex") << QByteArray("\xff") << QByteArray("\\xff");
    QTest::newRow("line feed, tab, DEL") << QByteArray("\n\t\x7f") << QByteArray("\\x0a\\x09\\x7f");
    QTest::newRow("NUL") << QByteArray("\0z", 2) << QByteArray("\\x00z");
    QTest::newRow("truncated, then ASCII") << QByteArray("\xe2\x82z") << QByteArray("\\xe2\\x82z");
    QTest::newRow("surrogate, byte by byte")
        << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
    QTest::newRow("C1 control NEL as its bytes")
        << QByteArray("\xc2\x85") << QByteArray("\\xc2\\x85");
    QTest::newRow("no-break space is no control")
        << QByteArray("\xc2\xa0") << QByteArray("\xc2\xa0");
    QTest::newRow("right-to-left override") << QByteArray("a\xe2\x80\xae"
                                                          "b")
                                            << QByteArray("a\\xe2\\x80\\xaeb");
    QTest::newRow("first isolate") << QByteArray("\xe2\x81\xa6") << QByteArray("\\xe2\\x81\\xa6");
    QTest::newRow("non-character U+FFFF")
        << QByteArray("\xef\xbf\xbf") << QByteArray("\\xef\\xbf\\xbf");
    QTest::newRow("non-character U+FDD0")
        << QByteArray("\xef\xb7\x90") << QByteArray("\\xef\\xb7\\x90");
    QTest::newRow("U+FFFD kept") << QByteArray("\xef\xbf\xbd") << QByteArray("\xef\xbf\xbd");
    QTest::newRow("backslash before an invalid byte")
        << QByteArray("\\\xff") << QByteArray("\\\\\\xff");
}

void TestUtf8Text::escaped() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, shown);
    QCOMPARE(escapedForm(bytes), shown);
    QCOMPARE(decodeEscaped(shown), bytes);
    QCOMPARE(QByteArray::fromStdString(unescapedBytes(shown.toStdString())), bytes);
}

void TestUtf8Text::everyTwoBytesReadBack() {
    // Every string of two bytes, and each behind a backslash and before an
    // "x": the escaped form reads back to it, so no two of them print alike.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const QByteArray pair{static_cast<char>(a), static_cast<char>(b)};
            for (const QByteArray& bytes : {pair, "\\" + pair + "x"}) {
                const QByteArray shown = escapedForm(bytes);
                if (decodeEscaped(shown) != bytes) {
                    QFAIL(qPrintable(bytes.toHex() + " reads back wrong from " + shown));
                }
                if (QByteArray::fromStdString(unescapedBytes(shown.toStdString())) != bytes) {
                    QFAIL(qPrintable(bytes.toHex() + " unescaped wrong from " + shown));
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestUtf8Text)
#include "tst_utf8_text.moc"
