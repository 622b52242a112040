// Start-up and ending, run as separate processes so that the exit code is
// the program's own.

#include "app/display_check.h"

#include <QProcess>
#include <QtTest>

#include <optional>

class TestStartup : public QObject {
    Q_OBJECT

private:
    // The default exit code -1 stands for a process that did not end normally. No test expects it,
    // so such a run fails at the exit code comparison.
    struct Outcome {
        int exitCode = -1;
        QByteArray out, err;
    };

    // Runs one process to its end and blocks meanwhile. The limit of 60 seconds is longer than the
    // probe's own ten, so a probe that hangs in its event loop can still end itself with code 3
    // before it is killed here.
    static Outcome run(const QString& program, const QStringList& args,
                       const QProcessEnvironment& env) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, args);
        Outcome o;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            // Also reached when the program could not be started. The second wait collects the
            // killed process before the QProcess object goes away.
            process.kill();
            process.waitForFinished();
            return o;
        }
        o.exitCode = process.exitCode();
        o.out = process.readAllStandardOutput();
        o.err = process.readAllStandardError();
        return o;
    }

private slots:
    void startAndEnd_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("message");
        // Both ways of failing must show the same message. Its last line feed comes from the
        // probe, which prints one after the text.
        const QByteArray failure("MESSAGE:[wind_demo:Open]\nUnable to create the hash object.\n");
        QTest::newRow("generator factory returns null") << "null" << failure;
        QTest::newRow("generator factory throws") << "throw" << failure;
        // An orderly end prints nothing, so any message box on the way out would show up as output
        // here.
        QTest::newRow("File > Quit") << "quit" << QByteArray();
        QTest::newRow("window closed by the window manager") << "close" << QByteArray();
        QTest::newRow("no display name for Qt to append to dialog titles")
            << "names" << QByteArray("TITLE:Demonstrating Hash\nDISPLAY NAME:hashdemo\n");
    }
    void startAndEnd() {
        QFETCH(QString, mode);
        QFETCH(QByteArray, message);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform needs no display, so the probe can show its window on a machine
        // without one.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Outcome o = run(QStringLiteral(STARTUP_PROBE), {mode}, env);
        QCOMPARE(o.out, message);
        QCOMPARE(o.exitCode, 0); // 3 would be the probe's watchdog
    }

    // No display: one plain line on stderr and exit code 1, not Qt's abort.
    void noDisplay() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The test may itself have been started with a platform set, and the child would inherit
        // it. Left in place, it would count as an explicit choice and the program would not refuse
        // to start.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const Outcome o = run(QStringLiteral(HASHDEMO_EXE), {}, env);
        QCOMPARE(o.exitCode, 1);
        QVERIFY(o.out.isEmpty());
        // One line feed in total, and that one at the end, means exactly one line.
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY(o.err.endsWith('\n'));
        QVERIFY(o.err.contains("xvfb-run -a "));
        QVERIFY(o.err.contains(HASHDEMO_EXE));
    }

    // A start is refused only when all three values are missing; any single one of them is enough
    // to go on.
    void displayCheck_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << true;
        QTest::newRow("X display") << QByteArray(":0") << QByteArray() << QByteArray() << false;
        QTest::newRow("Wayland") << QByteArray() << QByteArray("wayland-0") << QByteArray()
                                 << false;
        QTest::newRow("explicit platform")
            << QByteArray() << QByteArray() << QByteArray("offscreen") << false;
    }
    void displayCheck() {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, platform);
        QFETCH(bool, refused);
        // Empty and unset are the same: "" stands for both.
        auto value = [](const QByteArray& v) { return v.isEmpty() ? nullptr : v.constData(); };
        // The pointers lead into the fetched byte arrays, which outlive the call. The last
        // argument is the program path that the suggested command must repeat.
        const std::optional<std::string> message = hashdemo::noDisplayMessage(
            value(display), value(wayland), value(platform), "build/release/app/hashdemo");
        QCOMPARE(message.has_value(), refused);
        if (message) {
            QVERIFY(message->find("xvfb-run -a build/release/app/hashdemo") != std::string::npos);
            // The text itself has no line feed, though the line the program writes in noDisplay()
            // ends with one.
            QVERIFY(message->find('\n') == std::string::npos);
        }
        // An empty value counts as unset.
        QCOMPARE(hashdemo::noDisplayMessage("", "", "", "x").has_value(), true);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
