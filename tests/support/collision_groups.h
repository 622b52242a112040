#pragma once
// A word list whose collision groups under Additive are known by hand, for
// the tests of how the groups are bounded and ordered in every output.

#include <QByteArray>

namespace hashdemo::test {

// Under Additive: "ab"/"ba" (197); 700 three-letter words of one byte sum
// (303); "zz", "{y", "y{" (246); then ten more pairs "ac"/"ca" to "al"/"la".
// Thirteen groups; the ten shown are the 700, the three, then eight pairs
// by their first word, "ab" to "ai". No word holds a backslash, so that
// every word prints as it is.
inline QByteArray largeGroups() {
    QByteArray bytes("ab\nba\n");
    int n = 0;
    for (char a = 'A'; a <= 'z' && n < 700; ++a) {
        for (char b = 'A'; b <= 'z' && n < 700; ++b) {
            const int c = 300 - a - b;
            if (c >= 'A' && c <= 'z' && a != '\\' && b != '\\' && c != '\\') {
                const char word[] = {a, b, static_cast<char>(c), '\n'};
                bytes.append(word, sizeof word);
                ++n;
            }
        }
    }
    bytes += "zz\n{y\ny{\n";
    for (char c = 'c'; c <= 'l'; ++c) {
        const char pair[] = {'a', c, '\n', c, 'a', '\n'};
        bytes.append(pair, sizeof pair);
    }
    return bytes;
}

} // namespace hashdemo::test
