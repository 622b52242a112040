/*
 * Supplies explanatory texts for reading the report's figures, as a fixed, ordered list of term
 * and explanation pairs. The list is built once, on the first call, and later calls hand out a
 * view of the same entries. Most of the wording is literal text, but the passage on log2 p takes
 * its scaling and its rule from the quality code, so those two follow the verdicts' own wording.
 */
#include "report/reading_guide.h"

#include "quality/verdict.h"

#include <vector>

namespace hashdemo::report {

// The span owns nothing: it points into a list that lives until the program's static objects are
// destroyed, so a caller may keep it until then and need not free it. The texts are plain, with
// bare &, < and quotes in them, so they must be escaped when written into XHTML.
std::span<const ReadingTerm> readingGuide() {
    // Static because the returned span needs storage that outlasts the call; initialisation on
    // first use is thread-safe. Limits such as k from 8 to 32 or 16 bytes are typed out here, so a
    // changed test limit needs its text changed too. Examples to check the wording against: 1000
    // distinct words need 2^k of at least 4000, so the widths rows start at k = 12; with 1000
    // words, five per bucket allows 200 buckets, so the bucket rows end at k = 7. With n = 1000, f
    // = 750 gives a bias of |1500/1000-1| = 0.5.
    static const std::vector<ReadingTerm> kTerms = {
        {"Unique and distinct",
         "Distinct hashes are the different values the hashes take; unique hashes (the "
         "window's figure) are the values exactly one word has, colliding hashes those that "
         "two or more words share. A word that repeats in the file hashes alike every time, so "
         "the collisions that tell functions apart are those between distinct words: \"Hash "
         "values shared by distinct words\" and the Collisions test."},
        {"value @ count",
         "The most and least frequent collisions read as the hash value, \"@\", and how many "
         "words have it: \"-1234 @ 3\" is the value -1234, given to three words."},
        {"Low and high bits",
         "A table of 2^k slots that takes the slot as h & (2^k-1), or h mod 2^k, uses the low "
         "k bits of the hash; one that takes h >> (32-k) uses the high k bits. A function can "
         "be good on one side and poor on the other: read the side your table uses."},
        {"Widths and bucket rows",
         "The widths rows cover every k from 8 to 32 with 2^k at least four times the distinct "
         "words, tables at most a quarter full as a hash table keeps them, and count the "
         "collisions of the truncated hash against an ideal one. The bucket rows cover every k "
         "from 1 to 20 with at least five words per bucket on average, below which the "
         "chi-squared test of the bucket counts is unreliable, and so the crowded tables a "
         "chained table becomes."},
        {"log2 p and its scaled form",
         "p is the chance that an ideal hash looks at least this bad on the same words; log2 p "
         "is its base-2 logarithm, -20 being about one in a million. " +
             quality::verdictScaling() +
             " The rule: " + quality::verdictRule(quality::RuleTerms::Log2p) + "."},
        {"Heat-map cell",
         "Row i, column j of the avalanche heat map: the bias |2f/n-1| of output bit j when "
         "input bit i (byte i div 8, bit i mod 8 of the word) is flipped, f of n words changing "
         "it. 0, the light end of the scale, is ideal: the bit changes for half the words; 1 "
         "(100 %) means it always or never changes. Rows stop at the longest word's last bit, "
         "at most 16 bytes."},
        {"Bit independence",
         "For each input bit flipped as the avalanche test flips it, every pair of output bits "
         "j < k: a 2x2 table of the flips that changed both, only j, only k or neither, tested "
         "for independence by chi-squared (df 1), or by Fisher's exact test where a cell "
         "expects fewer than 5 flips. The heat map shows input bit i of the worst pair (byte "
         "i div 8, bit i mod 8 of the word): row j, column k is |phi|, the correlation of the "
         "two bits' changes; 0, the light end, is "
         "independent, 1 (100 %) means one bit's change decides the other's. A linear "
         "function such as a CRC changes the same bits together on every word of one length."},
        {"Neighbouring words",
         "Each distinct word beside the next one in the file (first occurrences, in file "
         "order), often near alike in a sorted list of URL paths or e-mail addresses: the bits "
         "in which the two words differ, and the bits in which their hashes differ. A good hash "
         "changes about 16 of the 32 output bits however few input bits "
         "change."},
        {"Across seeds",
         "Under --seeds N a function that takes a seed runs every test under N seeds; a test "
         "fails across them when its number of failed seeds is improbable for an ideal hash "
         "(binomial tail at most 2^-20 at the rate 2^-20), so that one unlucky seed in many "
         "passes. Row i, column j of its seed heat map: the bias of output bit j when bit i of "
         "the seed or key is flipped, over the sampled words under every seed, read as the "
         "avalanche heat map. A seed that only XORs into the hash darkens every cell: each "
         "seed bit flips one output bit always and the others never."},
    };
    // Converts to a pointer and a length without copying an entry; were the vector an ordinary
    // local, the span would dangle here.
    return kTerms;
}

} // namespace hashdemo::report
