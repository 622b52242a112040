#pragma once
// What several test programs share: the int32 extremes, QList-to-vector
// conversion for data-driven rows, lists drawn value by value, and the word
// file whose hashes under Additive are known by hand.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <limits>
#include <vector>

namespace hashdemo::test {

inline constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Data rows carry QList<qint32>; the code under test takes spans of int32.
inline std::vector<std::int32_t> toVector(const QList<qint32>& list) {
    return std::vector<std::int32_t>(list.begin(), list.end());
}

// A data row of `count` values, each from draw() in turn.
template <class Draw> QList<qint32> drawnList(int count, Draw draw) {
    QList<qint32> list;
    for (int i = 0; i < count; ++i)
        list << draw();
    return list;
}

// Under Additive a word hashes to its length plus its byte sum: the one-byte
// words 4, 6, 4, 8, 4, 6 and the two-byte word 4 5 hash to 5, 7, 5, 9, 5, 7,
// 11 (byte 10 separates words, so 11 takes two bytes). Two values collide,
// 5 three times and 7 twice; 7 words, 8 bytes, 8 fields (the last empty).
inline const QByteArray kAdditiveCollisions("\x04\n\x06\n\x04\n\x08\n\x04\n\x06\n\x04\x05\n");

} // namespace hashdemo::test
