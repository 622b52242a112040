// What the tool writes of outside bytes on a terminal: invalid UTF-8 and
// controls as \xhh, a backslash doubled, everything else unchanged. The rows aim
// at where a decoder-based escaper and a byte-by-byte one could part: a C1
// control right after a byte that begins no valid sequence, a lone
// continuation byte, a truncated sequence at the end.

#include "cli/terminal_text.h"

#include <QtTest>

using namespace hashdemo;

class TestTerminalText : public QObject {
    Q_OBJECT

private slots:
    void shownText_data();
    void shownText();
};

void TestTerminalText::shownText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("invalid byte, lower-case hex") << QByteArray("\xff") << QByteArray("\\xff");
    QTest::newRow("invalid, then a control") << QByteArray("\xfe\n") << QByteArray("\\xfe\\x0a");
    QTest::newRow("surrogate, byte by byte")
        << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
    QTest::newRow("truncated at the end") << QByteArray("a\xe2\x82") << QByteArray("a\\xe2\\x82");
    QTest::newRow("plain") << QByteArray("word") << QByteArray("word");
    QTest::newRow("escape sequence") << QByteArray("a\x1b[31m") << QByteArray("a\\x1b[31m");
    QTest::newRow("line feed and DEL") << QByteArray("a\n\x7f") << QByteArray("a\\x0a\\x7f");
    QTest::newRow("NUL") << QByteArray("\0z", 2) << QByteArray("\\x00z");
    QTest::newRow("C1 control NEL, as its bytes")
        << QByteArray("\xc2\x85") << QByteArray("\\xc2\\x85");
    QTest::newRow("last C1 control") << QByteArray("\xc2\x9f") << QByteArray("\\xc2\\x9f");
    QTest::newRow("no-break space is no control")
        << QByteArray("\xc2\xa0") << QByteArray("\xc2\xa0");
    QTest::newRow("C1 after a byte that begins nothing")
        << QByteArray("\xe0\xc2\x85") << QByteArray("\\xe0\\xc2\\x85");
    QTest::newRow("lone continuation") << QByteArray("\x85") << QByteArray("\\x85");
    QTest::newRow("truncated C1 at the end") << QByteArray("a\xc2") << QByteArray("a\\xc2");
    // The word \x1b and ESC must not print alike.
    QTest::newRow("backslash doubled") << QByteArray("a\\b") << QByteArray("a\\\\b");
    QTest::newRow("the text \\x1b") << QByteArray("\\x1b") << QByteArray("\\\\x1b");
    QTest::newRow("euro sign") << QByteArray("\xe2\x82\xac") << QByteArray("\xe2\x82\xac");
    QTest::newRow("valid text unchanged")
        << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80") << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80");
}

void TestTerminalText::shownText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, shown);
    const std::string_view in(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(QByteArray::fromStdString(cli::shownText(in)), shown);
}

QTEST_GUILESS_MAIN(TestTerminalText)
#include "tst_terminal_text.moc"
