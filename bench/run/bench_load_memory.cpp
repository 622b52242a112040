// Peak resident memory while loading a word file.
//
//   build-run/bench/run/bench_load_memory [FILE]
//
// Without FILE it writes a 100,000,000-word file (about 1 GB) to a temporary
// folder first, in small chunks, so that making it adds nothing to the peak.
// Prints the file's size, the peak before and after loading, and the peak as
// a multiple of the file size. The whole process counts, Qt and the C++
// runtime included.

#include "word_file.h"

#include "run/word_list.h"

#include <QString>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace {

// ru_maxrss is in kilobytes on Linux.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::string dir;
        std::string path;
        if (argc > 1) {
            path = argv[1];
        } else {
            dir = hashdemo::bench::makeTempDir();
            path = dir + "/words.txt";
            hashdemo::bench::writeWordFile(path, 100'000'000);
        }
        const double fileMegabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
        const double before = peakMegabytes();

        hashdemo::WordList words;
        const hashdemo::LoadResult result =
            hashdemo::loadWordFile(QString::fromStdString(path), words);
        const double after = peakMegabytes();
        if (!dir.empty()) {
            hashdemo::bench::removeTree(dir);
        }
        if (!result.ok) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), qPrintable(result.error));
            return 1;
        }
        std::printf("file: %s\n", path.c_str());
        std::printf("size: %.1f MB, %zu words, %lld fields\n", fileMegabytes, words.size(),
                    static_cast<long long>(result.fields));
        std::printf("peak resident memory: %.1f MB before loading, %.1f MB after\n", before, after);
        std::printf("peak / file size: %.2f (target at most 1.50)\n", after / fileMegabytes);
        return after <= 1.5 * fileMegabytes ? 0 : 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_load_memory: %s\n", e.what());
        return 1;
    }
}
