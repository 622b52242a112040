#pragma once
// The --hashes listing in each output format: one line (text), one object
// (JSON) or one row (CSV) per word, written in pieces so that a long list
// needs no second copy.

#include "cli/batch_output.h"

namespace hashdemo::cli {

class HashListing {
public:
    enum class Format { Text, Json, Csv };

    // `several`: more than one function is listed; the text format then
    // heads each function's lines with "# NAME (code N)".
    HashListing(Format format, const Sink& out, bool several);

    // Before the first function: JSON's opening bracket, CSV's header.
    void begin();
    void add(const FunctionChoice& function, const HashLists& lists);
    // After the last one: JSON's closing bracket.
    void end();

private:
    Format format_;
    const Sink& out_;
    bool several_;
    bool first_ = true; // no JSON object written yet
};

} // namespace hashdemo::cli
