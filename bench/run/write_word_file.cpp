// Writes the benchmarks' word file of N words to PATH, for the timed
// commands in the README (the batch tool and the window on big files).
//
//   build/release/bench/run/write_word_file N PATH

#include "word_file.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_word_file N PATH\n");
        return 2;
    }
    try {
        const std::uint64_t words = std::strtoull(argv[1], nullptr, 10);
        const std::uint64_t bytes = hashdemo::bench::writeWordFile(argv[2], words);
        std::printf("%s: %llu words, %llu bytes\n", argv[2], static_cast<unsigned long long>(words),
                    static_cast<unsigned long long>(bytes));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_word_file: %s\n", e.what());
        return 1;
    }
}
