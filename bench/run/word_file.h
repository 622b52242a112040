#pragma once
// Deterministic word files for the benchmarks: lower-case words of 4 to 14
// letters, one per line, about 10 bytes a line.

#include <cstdint>
#include <string>

namespace hashdemo::bench {

// Writes `words` words to `path` in small chunks, so that making a big file
// adds nothing to the writer's peak memory. Returns the file's size in bytes;
// throws std::runtime_error when the file cannot be written.
std::uint64_t writeWordFile(const std::string& path, std::uint64_t words);

// The file's bytes, read whole with one buffer of its size: what any loader
// must do at the least. Empty when the file cannot be opened.
std::string readWhole(const std::string& path);

// A new empty folder under the system's temporary folder, and its removal.
std::string makeTempDir();
void removeTree(const std::string& path);

// A word file of `words` words in a folder of its own, written when first
// asked for and removed at exit: one per benchmark process, whatever the
// number of benchmarks that read it.
const std::string& generatedWordFile(std::uint64_t words);

} // namespace hashdemo::bench
