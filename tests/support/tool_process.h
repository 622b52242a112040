#pragma once
// Running the batch tool as a process, and the word files its tests and the
// window-agreement test run it on. The test target defines HASHDEMO_CLI_PATH.

#include "tests/support/test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

namespace hashdemo::test {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Waits for a started tool and takes what it wrote.
inline ToolRun finishTool(QProcess& process) {
    ToolRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return run; // a crash or a hang: exit code -1 fails every check
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline ToolRun runTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(HASHDEMO_CLI_PATH), arguments);
    return finishTool(process);
}

// Each command line runs once; the rows that read the same output share it.
class ToolRuns {
public:
    const ToolRun& operator()(const QStringList& arguments) {
        auto it = runs_.find(arguments);
        if (it == runs_.end()) {
            it = runs_.emplace(arguments, runTool(arguments)).first;
        }
        return it->second;
    }

private:
    std::map<QStringList, ToolRun> runs_;
};

// "ab" and "ba" are anagrams: Additive gives both 197.
inline const QByteArray kAnagramBytes("ab\nba\nab");
// NUL, bytes above 127, invalid UTF-8, CR: any bytes are words.
inline constexpr char kBinaryChars[] = "\0\xff\xfe\r\n\x80 abc\0\n\xc3\x28\n\r\r\n";
inline const QByteArray kBinaryBytes(kBinaryChars, sizeof kBinaryChars - 1);

// Squares modulo a prime: every residue twice, so half of the 20000 words
// repeat.
inline QByteArray manyWords() {
    QByteArray many;
    for (int i = 1; i <= 20000; ++i) {
        many += "w" + QByteArray::number((i * i) % 10007, 36) + "\n";
    }
    return many;
}

// A folder of word files for one test program.
class FixtureDir {
public:
    bool isValid() const { return dir_.isValid(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString path(const char* name) const { return path(QString::fromUtf8(name)); }
    bool write(const char* name, const QByteArray& bytes) const {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    bool mkdir(const char* name) const { return QDir(dir_.path()).mkdir(QString::fromUtf8(name)); }

private:
    QTemporaryDir dir_;
};

} // namespace hashdemo::test
