// Prints the built-in hash of every argument (hex-encoded bytes), one decimal
// value a line. tst_hash runs it as a separate process to show that the
// built-in hash does not depend on a per-process seed.

#include "hash/hash_functions.h"

#include <QByteArray>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray word = QByteArray::fromHex(argv[i]);
        std::printf("%d\n", static_cast<int>(hashdemo::hashBuiltin(
                                std::string_view(word.constData(), word.size()))));
    }
    return 0;
}
