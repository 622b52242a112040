// known_answers: a registry row's known answers (its results for
// kKnownAnswerWords, "" "a" "hello" "caf\xc3\xa9" and the fox sentence), as
// the row's function gives them, written as the `knownAnswers` of the row.
// For a new library row: write its struct and its row with {} for the
// answers, build, and copy the line this prints; tst_library_hashes then
// checks them against its own direct call of the library, and the published
// vectors tie the library to its algorithm.
//
//   build/release/tests/hash/known_answers [NAME...]   # the rows named, or every row
//   build/release/tests/hash/known_answers --verify    # every row's own answers
//
// With --verify it prints the rows whose answers differ from their function's
// and exits 1 if there is one.

#include "hash/hash_functions.h"

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

using hashdemo::HashFunctionInfo;

std::array<std::uint32_t, hashdemo::kKnownAnswerCount> answersOf(const HashFunctionInfo& row) {
    std::array<std::uint32_t, hashdemo::kKnownAnswerCount> answers{};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        answers[i] = static_cast<std::uint32_t>(row.fn(hashdemo::kKnownAnswerWords[i]));
    }
    return answers;
}

void print(const HashFunctionInfo& row) {
    std::printf("%s: {", row.name);
    const auto answers = answersOf(row);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        std::printf("%s0x%08" PRIx32, i == 0 ? "" : ", ", answers[i]);
    }
    std::printf("},\n");
}

} // namespace

int main(int argc, char** argv) {
    const auto rows = hashdemo::everyHashFunction();
    if (argc == 2 && std::strcmp(argv[1], "--verify") == 0) {
        int differ = 0;
        for (const HashFunctionInfo& row : rows) {
            if (answersOf(row) != row.knownAnswers) {
                std::printf("differs, its function gives ");
                print(row);
                ++differ;
            }
        }
        return differ == 0 ? 0 : 1;
    }
    if (argc == 1) {
        for (const HashFunctionInfo& row : rows) {
            print(row);
        }
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const HashFunctionInfo* row = hashdemo::hashFunctionNamed(argv[i]);
        if (row == nullptr) {
            std::fprintf(stderr, "known_answers: no row named %s\n", argv[i]);
            return 2;
        }
        print(*row);
    }
    return 0;
}
