#pragma once
#include "analysis/progress.h"
#include "hash/mxc_hashGene.h"
#include "run/word_list.h"

#include <cstdint>
#include <vector>

namespace hashdemo {

// Hashes every word in order with the generator, appending each hash and the
// duration of its call. An empty word list leaves both lists untouched;
// otherwise both are emptied first. Progress: i * 100 / U per word.
void generateHashes(const WordList& words, mxc_hashGene& gen, std::vector<std::int32_t>& hashes,
                    std::vector<float>& times, const Progress& progress = {});

} // namespace hashdemo
