#pragma once
// "Reading the figures": what the tool's and the report's figures mean for
// someone choosing a hash function for a table. The tool's --help (and so its
// manual page) and the report's section both walk this one list, so that the
// two explain the same figures in the same words.

#include <span>
#include <string>

namespace hashdemo::report {

struct ReadingTerm {
    const char* term; // a short heading: the figure or phrase explained
    std::string text; // whole sentences, plain text, no line breaks
};

// In the order a reader meets the figures: the window's pages first, then
// the quality tests, then their verdicts.
std::span<const ReadingTerm> readingGuide();

} // namespace hashdemo::report
