#include "hash/mxc_hashGene.h"

#include <chrono>

mxc_hashGene::mxc_hashGene() : pTyp(1), pMsc(0.0f) {}

void mxc_hashGene::setType(std::int32_t code) {
    pTyp = code;
}

double mxc_hashGene::clockMicroseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::micro>(now).count();
}

std::int32_t mxc_hashGene::hash(std::string_view s) {
    // The interval covers reading the code, the dispatch and the call only.
    return timedHash([this, &s] { return hashdemo::hashFunctionFor(hash_type())(s); },
                     clockMicroseconds, pMsc);
}
