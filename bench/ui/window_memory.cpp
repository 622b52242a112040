// The window's resident memory after a whole run on a word file: the words,
// their index, hashes and call times are what a run keeps, and the target is
// at most the file's size plus 16 bytes a word.
//
//   build/release/bench/ui/window_memory FILE
//
// (build/release/bench/run/write_word_file 40000000 FILE writes the 400 MB
// file.) Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "ui/wind_demo.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A line of /proc/self/status in MB ("VmRSS", "VmHWM"), 0 when missing.
double statusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stod(line.substr(key.size() + 1)) * 1024.0 / 1e6;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_memory FILE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const QString path = QFile::decodeName(argv[1]);
    int beeps = 0;
    wind_demo::Seams seams;
    seams.chooseFile = [&path](QWidget*) { return QString(path); };
    seams.beep = [&beeps] { ++beeps; };
    wind_demo window(seams);
    window.show();
    const double before = statusMegabytes("VmRSS");
    window.find<QPushButton>("btn_file")->click();
    auto* run = window.find<QPushButton>("btn_demo");
    run->setEnabled(true);
    run->click();
    if (beeps != 1) {
        std::fprintf(stderr, "window_memory: the run did not end with the beep\n");
        return 1;
    }
    const double after = statusMegabytes("VmRSS");
    const double peak = statusMegabytes("VmHWM");
    const double fileMegabytes = static_cast<double>(std::filesystem::file_size(argv[1])) / 1e6;
    // Words as the generated files hold them: one a line.
    std::ifstream in(argv[1], std::ios::binary);
    double words = 0;
    for (char c = 0; in.get(c);) {
        words += c == '\n' ? 1 : 0;
    }
    const double target = fileMegabytes + 16.0 * words / 1e6;
    std::printf("file: %.1f MB, %.0f lines\n", fileMegabytes, words);
    std::printf("resident: %.1f MB before loading, %.1f MB after the run (peak %.1f MB)\n", before,
                after, peak);
    std::printf("after the run: %.1f MB against file + 16 bytes a word = %.1f MB\n", after, target);
    return after <= target ? 0 : 2;
}
