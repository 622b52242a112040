#include "run/key_sets.h"

#include "analysis/large_buffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

namespace hashdemo {

namespace {

// The suite's Text character set: space, digits, upper and lower case.
constexpr std::string_view kAlnum =
    " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::uint32_t kTextCore = 4; // characters that vary in a Text key
constexpr std::uint64_t kTextNumbers = 10000000;
// Keys this long or longer take one non-zero byte in the suite's TwoBytes
// keys of one length: two would be too many keys.
constexpr std::uint32_t kTwoBytesLongest = 56;
constexpr std::uint32_t kByteValues = 255; // the non-zero values of a byte
// Default length of a permutation key, in blocks, for the families of two
// blocks.
constexpr std::uint32_t kDefaultBlocks = 23;
// Bytes the run keeps for every key beside the list (the tool's promise of
// F + 28 n bytes for --quality and --report).
constexpr std::uint64_t kRunBytesPerKey = 28;
// A number parameter: digits only, up to this value.
constexpr std::uint64_t kLargestNumber = std::numeric_limits<std::uint32_t>::max();

constexpr std::array kPermutations = {
    PermutationFamily{"4-bytes [3 low bits; LE]", 7, 4, 7, 0, 0, false},
    PermutationFamily{"4-bytes [3 low bits; BE]", 7, 4, 7, 0, 0, true},
    PermutationFamily{"4-bytes [3 high bits; LE]", 7, 4, 0, 7, 32, false},
    PermutationFamily{"4-bytes [3 high bits; BE]", 7, 4, 0, 7, 32, true},
    PermutationFamily{"4-bytes [3 high+low bits; LE]", 6, 4, 7, 7, 32, false},
    PermutationFamily{"4-bytes [3 high+low bits; BE]", 6, 4, 7, 7, 32, true},
    PermutationFamily{"4-bytes [0, low bit; LE]", kDefaultBlocks, 4, 1, 0, 0, false},
    PermutationFamily{"4-bytes [0, low bit; BE]", kDefaultBlocks, 4, 1, 0, 0, true},
    PermutationFamily{"4-bytes [0, high bit; LE]", kDefaultBlocks, 4, 0, 1, 128, false},
    PermutationFamily{"4-bytes [0, high bit; BE]", kDefaultBlocks, 4, 0, 1, 128, true},
    PermutationFamily{"8-bytes [0, low bit; LE]", kDefaultBlocks, 8, 1, 0, 0, false},
    PermutationFamily{"8-bytes [0, low bit; BE]", kDefaultBlocks, 8, 1, 0, 0, true},
    PermutationFamily{"8-bytes [0, high bit; LE]", kDefaultBlocks, 8, 0, 1, 128, false},
    PermutationFamily{"8-bytes [0, high bit; BE]", kDefaultBlocks, 8, 0, 1, 128, true},
    PermutationFamily{"16-bytes [0, low bit; LE]", kDefaultBlocks, 16, 1, 0, 0, false},
    PermutationFamily{"16-bytes [0, low bit; BE]", kDefaultBlocks, 16, 1, 0, 0, true},
    PermutationFamily{"16-bytes [0, high bit; LE]", kDefaultBlocks, 16, 0, 1, 128, false},
    PermutationFamily{"16-bytes [0, high bit; BE]", kDefaultBlocks, 16, 0, 1, 128, true},
    PermutationFamily{"32-bytes [0, low bit; LE]", kDefaultBlocks, 32, 1, 0, 0, false},
    PermutationFamily{"32-bytes [0, low bit; BE]", kDefaultBlocks, 32, 1, 0, 0, true},
    PermutationFamily{"32-bytes [0, high bit; LE]", kDefaultBlocks, 32, 0, 1, 128, false},
    PermutationFamily{"32-bytes [0, high bit; BE]", kDefaultBlocks, 32, 0, 1, 128, true},
    PermutationFamily{"64-bytes [0, low bit; LE]", kDefaultBlocks, 64, 1, 0, 0, false},
    PermutationFamily{"64-bytes [0, low bit; BE]", kDefaultBlocks, 64, 1, 0, 0, true},
    PermutationFamily{"64-bytes [0, high bit; LE]", kDefaultBlocks, 64, 0, 1, 128, false},
    PermutationFamily{"64-bytes [0, high bit; BE]", kDefaultBlocks, 64, 0, 1, 128, true},
};

constexpr std::array<std::string_view, 18> kStandard = {
    "text:Foo:Bar",
    "text::FooBar",
    "textnum",
    "textnum-commas",
    "sparse:16:6",
    "sparse:32:4",
    "sparse:64:3",
    "sparse:256:3",
    "sparse:1024:2",
    "zeroes:32768",
    "twobytes:8",
    "twobytes:16:16",
    "twobytes:1024:1024",
    "permutation:4-bytes [3 low bits; LE]",
    "permutation:4-bytes [3 high bits; BE]",
    "permutation:4-bytes [3 high+low bits; LE]",
    "cyclic:4:8:1000000",
    "cyclic:8:4:1000000",
};

// Sums and products that say when they pass the largest count any set can
// have: every such set is refused, so the exact figure is never needed.
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kSaturated : sum;
}

std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kSaturated : product;
}

// n choose k, saturated.
std::uint64_t choose(std::uint64_t n, std::uint64_t k) {
    if (k > n) {
        return 0;
    }
    k = std::min(k, n - k);
    // c * (n - i) / (i + 1) is exact at every step; split as below it
    // overflows only when the result does (n stays below 2^32).
    std::uint64_t c = 1;
    for (std::uint64_t i = 0; i < k; ++i) {
        const std::uint64_t whole = multiply(c / (i + 1), n - i);
        c = add(whole, (c % (i + 1)) * (n - i) / (i + 1));
        if (c == kSaturated) {
            return kSaturated;
        }
    }
    return c;
}

std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > kLargestNumber) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        parts.push_back(text.substr(from, colon - from));
        if (colon == std::string_view::npos) {
            return parts;
        }
        from = colon + 1;
    }
}

std::string quoted(std::string_view text) {
    std::string s(1, '"');
    s.append(text);
    s.push_back('"');
    return s;
}

KeySetParse refuse(std::string_view text, std::string why) {
    return {std::nullopt, "key set " + quoted(text) + ": " + std::move(why)};
}

// The numbers of a family of `form` (such as "sparse:BITS:K"), or why not.
std::optional<std::string> numbers(std::string_view form, std::span<const std::string_view> parts,
                                   std::vector<std::uint64_t>& values) {
    const std::vector<std::string_view> names = split(form);
    if (parts.size() != names.size()) {
        return std::string(parts.size() < names.size() ? "a parameter is missing"
                                                       : "too many parameters") +
               ": " + std::string(form);
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::optional<std::uint64_t> value = number(parts[i]);
        if (!value) {
            return std::string(names[i]) + " " + quoted(parts[i]) +
                   " is not a number from 0 to 4294967295";
        }
        values.push_back(*value);
    }
    return std::nullopt;
}

// Digits of n, with a comma between groups of three when asked.
std::size_t numberLength(std::uint64_t n, bool commas) {
    std::size_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return commas ? digits + (digits - 1) / 3 : digits;
}

std::uint64_t textNumberBytes(bool commas) {
    std::uint64_t bytes = 0;
    std::uint64_t first = 0;
    for (std::uint64_t next = 10; first < kTextNumbers; next *= 10) {
        const std::uint64_t last = std::min(next, kTextNumbers);
        bytes += (last - first) * numberLength(first, commas);
        first = last;
    }
    return bytes;
}

std::optional<std::string> parseText(std::string_view text, KeySet& set) {
    const std::size_t colon = text.find(':', 5);
    if (colon == std::string_view::npos) {
        return "a parameter is missing: text:PREFIX:SUFFIX";
    }
    set.family = KeyFamily::Text;
    set.prefix = std::string(text.substr(5, colon - 5));
    set.suffix = std::string(text.substr(colon + 1));
    set.keys = 1;
    for (std::uint32_t i = 0; i < kTextCore; ++i) {
        set.keys *= kAlnum.size();
    }
    set.keyBytes = set.keys * (set.prefix.size() + kTextCore + set.suffix.size());
    set.bufferBytes = set.keyBytes;
    return std::nullopt;
}

std::optional<std::string> parseSparse(std::span<const std::string_view> parts, KeySet& set) {
    std::vector<std::uint64_t> v;
    if (auto why = numbers("sparse:BITS:K", parts, v)) {
        return why;
    }
    if (v[0] == 0 || v[0] % 8 != 0) {
        return "BITS must be a positive multiple of 8";
    }
    if (v[1] > v[0]) {
        return "K must be at most BITS";
    }
    set.family = KeyFamily::Sparse;
    set.bits = static_cast<std::uint32_t>(v[0]);
    set.setBits = static_cast<std::uint32_t>(v[1]);
    set.keys = 1; // the all-zero key
    // Counting stops once the set is too large to run: every parameter
    // costs the parser a few steps, never one per key.
    for (std::uint64_t k = 1; k <= set.setBits && set.keys <= kMaxWords; ++k) {
        set.keys = add(set.keys, choose(set.bits, k));
    }
    set.keyBytes = multiply(set.keys, set.bits / 8);
    set.bufferBytes = set.keyBytes;
    return std::nullopt;
}

std::optional<std::string> parseZeroes(std::span<const std::string_view> parts, KeySet& set) {
    std::vector<std::uint64_t> v;
    if (auto why = numbers("zeroes:N", parts, v)) {
        return why;
    }
    if (v[0] == 0) {
        return "N must be at least 1";
    }
    set.family = KeyFamily::Zeroes;
    set.keys = v[0];
    set.keyBytes = multiply(v[0], v[0] - 1) / 2;
    set.bufferBytes = v[0] - 1;
    set.sharesPrefixes = true;
    return std::nullopt;
}

std::optional<std::string> parseTwoBytes(std::span<const std::string_view> parts, KeySet& set) {
    std::vector<std::uint64_t> v;
    const bool exact = parts.size() == 3;
    if (auto why = numbers(exact ? "twobytes:LEN:LEN" : "twobytes:MAXLEN", parts, v)) {
        return why;
    }
    if (exact && v[0] != v[1]) {
        return "twobytes:LEN:LEN takes one length twice (twobytes:MAXLEN for lengths 2 to "
               "MAXLEN)";
    }
    if (v[0] < 2) {
        return "the length must be at least 2";
    }
    set.family = KeyFamily::TwoBytes;
    set.minLength = exact ? static_cast<std::uint32_t>(v[0]) : 2;
    set.maxLength = static_cast<std::uint32_t>(v[0]);
    set.oneByteOnly = exact && set.maxLength >= kTwoBytesLongest;
    for (std::uint64_t length = set.minLength; length <= set.maxLength; ++length) {
        std::uint64_t keys = length * kByteValues;
        if (!set.oneByteOnly) {
            keys = add(keys, multiply(choose(length, 2), std::uint64_t{kByteValues} * kByteValues));
        }
        set.keys = add(set.keys, keys);
        set.keyBytes = add(set.keyBytes, multiply(keys, length));
        if (set.keys > kMaxWords) {
            break;
        }
    }
    set.bufferBytes = set.keyBytes;
    return std::nullopt;
}

std::optional<std::string> parsePermutation(std::string_view name, KeySet& set) {
    const auto row = std::find_if(kPermutations.begin(), kPermutations.end(),
                                  [&](const PermutationFamily& f) { return f.name == name; });
    if (row == kPermutations.end()) {
        return "unknown permutation family " + quoted(name) + ": one of --help's list";
    }
    set.family = KeyFamily::Permutation;
    set.permutation = static_cast<std::size_t>(row - kPermutations.begin());
    const std::uint64_t blocks = 1 + row->lowBlocks + row->highBlocks;
    std::uint64_t ofLength = 1;
    for (std::uint64_t length = 1; length <= row->maxBlocks; ++length) {
        ofLength = multiply(ofLength, blocks);
        set.keys = add(set.keys, ofLength);
        set.keyBytes = add(set.keyBytes, multiply(ofLength, length * row->blockBytes));
    }
    // Every key is a prefix of the longest key that follows it with zero
    // blocks: only the longest keys are held.
    set.bufferBytes = multiply(ofLength, std::uint64_t{row->maxBlocks} * row->blockBytes);
    set.sharesPrefixes = true;
    return std::nullopt;
}

std::optional<std::string> parseCyclic(std::span<const std::string_view> parts, KeySet& set) {
    std::vector<std::uint64_t> v;
    if (auto why = numbers("cyclic:CYCLELEN:REPEATS:COUNT", parts, v)) {
        return why;
    }
    if (v[0] == 0 || v[1] == 0 || v[2] == 0) {
        return "CYCLELEN, REPEATS and COUNT must be at least 1";
    }
    // Up to 8 bytes the suite's cycles are the images of a Feistel network
    // alone, the construction every cyclic set of the suite uses.
    if (v[0] > 8) {
        return "CYCLELEN must be at most 8";
    }
    // The suite's cycles are distinct: no more of them than CYCLELEN bytes
    // can hold.
    if (v[0] < 4 && v[2] > (std::uint64_t{1} << (8 * v[0]))) {
        return "COUNT must be at most " + std::to_string(std::uint64_t{1} << (8 * v[0])) +
               ": CYCLELEN bytes hold no more distinct cycles";
    }
    set.family = KeyFamily::Cyclic;
    set.cycleLength = static_cast<std::uint32_t>(v[0]);
    set.repeats = static_cast<std::uint32_t>(v[1]);
    set.keys = v[2];
    set.keyBytes = multiply(set.keys, multiply(v[0], v[1]));
    set.bufferBytes = set.keyBytes;
    return std::nullopt;
}

std::optional<std::string> parseFamily(std::string_view text, KeySet& set) {
    const std::vector<std::string_view> parts = split(text);
    const std::string_view family = parts.front();
    if (family == "text") {
        return parseText(text, set);
    }
    if (family == "textnum" || family == "textnum-commas") {
        if (parts.size() > 1) {
            return std::string(family) + " takes no parameter";
        }
        const bool commas = family != "textnum";
        set.family = commas ? KeyFamily::TextNumCommas : KeyFamily::TextNum;
        set.keys = kTextNumbers;
        set.keyBytes = textNumberBytes(commas);
        set.bufferBytes = set.keyBytes;
        return std::nullopt;
    }
    if (family == "sparse") {
        return parseSparse(parts, set);
    }
    if (family == "zeroes") {
        return parseZeroes(parts, set);
    }
    if (family == "twobytes") {
        return parseTwoBytes(parts, set);
    }
    if (family == "cyclic") {
        return parseCyclic(parts, set);
    }
    if (family == "permutation") {
        if (parts.size() < 2) {
            return "a parameter is missing: permutation:NAME";
        }
        return parsePermutation(text.substr(family.size() + 1), set);
    }
    return "unknown family " + quoted(family) +
           ": text, textnum, textnum-commas, sparse, zeroes, twobytes, permutation, cyclic or "
           "standard";
}

// The keys and their ends in a list sized once; Offset is 32 or 64 bits.
template <class Offset> struct Keys {
    std::string bytes;
    std::vector<Offset> ends;
    std::vector<Offset> starts;
    char* out = nullptr;
    std::size_t count = 0;

    explicit Keys(const KeySet& set) {
        reserveLarge(bytes, static_cast<std::size_t>(set.bufferBytes));
        bytes.resize(static_cast<std::size_t>(set.bufferBytes));
        reserveLarge(ends, static_cast<std::size_t>(set.keys));
        ends.resize(static_cast<std::size_t>(set.keys));
        if (set.sharesPrefixes) {
            reserveLarge(starts, static_cast<std::size_t>(set.keys));
            starts.resize(static_cast<std::size_t>(set.keys));
        }
        out = bytes.data();
    }
    std::size_t written() const { return static_cast<std::size_t>(out - bytes.data()); }
    // A key written back to back at `out`, `length` bytes on.
    void endKey(std::size_t length) {
        out += length;
        ends[count++] = static_cast<Offset>(written());
    }
    // A key held elsewhere in the bytes.
    void sharedKey(std::size_t start, std::size_t length) {
        starts[count] = static_cast<Offset>(start);
        ends[count++] = static_cast<Offset>(start + length);
    }
    void finish(const KeySet& set, WordList& words) {
        // Zero keys are held in the zeroed buffer, written by no key.
        const bool written = set.family == KeyFamily::Zeroes || this->written() == set.bufferBytes;
        if (count != set.keys || !written) {
            throw std::logic_error("key set " + set.text + ": sizes do not match its keys");
        }
        words.assignKeys(std::move(bytes), std::move(ends), std::move(starts));
    }
};

template <class Offset> void text(const KeySet& set, Keys<Offset>& k) {
    const std::size_t p = set.prefix.size();
    const std::size_t length = p + kTextCore + set.suffix.size();
    std::string key = set.prefix + std::string(kTextCore, 'X') + set.suffix;
    const std::size_t n = kAlnum.size();
    // The first core character varies fastest, as the key's index in base 63.
    for (std::size_t c3 = 0; c3 < n; ++c3) {
        key[p + 3] = kAlnum[c3];
        for (std::size_t c2 = 0; c2 < n; ++c2) {
            key[p + 2] = kAlnum[c2];
            for (std::size_t c1 = 0; c1 < n; ++c1) {
                key[p + 1] = kAlnum[c1];
                for (std::size_t c0 = 0; c0 < n; ++c0) {
                    key[p] = kAlnum[c0];
                    std::copy_n(key.data(), length, k.out);
                    k.endKey(length);
                }
            }
        }
    }
}

template <class Offset> void textNumbers(bool commas, Keys<Offset>& k) {
    std::array<char, 32> digits{};
    for (std::uint64_t n = 0; n < kTextNumbers; ++n) {
        const auto got = std::to_chars(digits.data(), digits.data() + digits.size(), n);
        const auto count = static_cast<std::size_t>(got.ptr - digits.data());
        if (!commas) {
            std::copy_n(digits.data(), count, k.out);
            k.endKey(count);
            continue;
        }
        // A comma before every group of three digits counted from the right.
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0 && (count - i) % 3 == 0) {
                k.out[at++] = ',';
            }
            k.out[at++] = digits[i];
        }
        k.endKey(at);
    }
}

// Every key with up to `left` more bits set among bits `from` and above, in
// the suite's order: each bit set in turn, its key, then those with more.
template <class Offset>
void sparseFrom(std::uint32_t from, std::uint32_t left, std::string& key, Keys<Offset>& k) {
    const std::uint32_t bits = static_cast<std::uint32_t>(key.size() * 8);
    for (std::uint32_t bit = from; bit < bits; ++bit) {
        const auto mask = static_cast<char>(1U << (bit % 8));
        key[bit / 8] = static_cast<char>(key[bit / 8] ^ mask);
        std::copy_n(key.data(), key.size(), k.out);
        k.endKey(key.size());
        if (left > 1) {
            sparseFrom(bit + 1, left - 1, key, k);
        }
        key[bit / 8] = static_cast<char>(key[bit / 8] ^ mask);
    }
}

template <class Offset> void sparse(const KeySet& set, Keys<Offset>& k) {
    std::string key(set.bits / 8, '\0');
    std::copy_n(key.data(), key.size(), k.out);
    k.endKey(key.size());
    if (set.setBits > 0) {
        sparseFrom(0, set.setBits, key, k);
    }
}

template <class Offset> void zeroes(const KeySet& set, Keys<Offset>& k) {
    // The buffer is zeroed already; key i is its first i bytes.
    for (std::uint64_t i = 0; i < set.keys; ++i) {
        k.sharedKey(0, static_cast<std::size_t>(i));
    }
}

template <class Offset> void twoBytes(const KeySet& set, Keys<Offset>& k) {
    std::string key(set.maxLength, '\0');
    // First every key with one non-zero byte, length by length, then those
    // with two.
    for (std::size_t length = set.minLength; length <= set.maxLength; ++length) {
        for (std::size_t a = 0; a < length; ++a) {
            for (std::uint32_t va = 1; va <= kByteValues; ++va) {
                key[a] = static_cast<char>(va);
                std::copy_n(key.data(), length, k.out);
                k.endKey(length);
            }
            key[a] = '\0';
        }
    }
    if (set.oneByteOnly) {
        return;
    }
    for (std::size_t length = set.minLength; length <= set.maxLength; ++length) {
        for (std::size_t a = 0; a + 1 < length; ++a) {
            for (std::size_t b = a + 1; b < length; ++b) {
                for (std::uint32_t va = 1; va <= kByteValues; ++va) {
                    key[a] = static_cast<char>(va);
                    for (std::uint32_t vb = 1; vb <= kByteValues; ++vb) {
                        key[b] = static_cast<char>(vb);
                        std::copy_n(key.data(), length, k.out);
                        k.endKey(length);
                    }
                    key[b] = '\0';
                }
                key[a] = '\0';
            }
        }
    }
}

struct Permuting {
    const PermutationFamily& family;
    std::vector<std::string> blocks;
    std::vector<std::uint32_t> path; // the block at each place of the key
};

// Every key that extends the first `length` blocks of the path, in the
// suite's order: each block in turn appended, its key, then its longer
// keys. A key shorter than the longest is a prefix of the next longest key
// written (its own followed by block 0s), so it is held there.
template <class Offset> void permuteFrom(std::uint32_t length, Permuting& p, Keys<Offset>& k) {
    const std::size_t blockBytes = p.family.blockBytes;
    for (std::uint32_t block = 0; block < p.blocks.size(); ++block) {
        p.path[length] = block;
        const std::size_t start = k.written();
        k.sharedKey(start, (length + 1) * blockBytes);
        if (length + 1 < p.family.maxBlocks) {
            permuteFrom(length + 1, p, k);
            continue;
        }
        for (std::uint32_t place = 0; place < p.family.maxBlocks; ++place) {
            std::copy_n(p.blocks[p.path[place]].data(), blockBytes, k.out);
            k.out += blockBytes;
        }
    }
}

template <class Offset> void permutation(const KeySet& set, Keys<Offset>& k) {
    const PermutationFamily& f = kPermutations[set.permutation];
    Permuting p{f, {}, std::vector<std::uint32_t>(f.maxBlocks, 0)};
    const std::size_t low = f.bigEndian ? f.blockBytes - 1 : 0;
    const std::size_t high = f.bigEndian ? 0 : f.blockBytes - 1;
    p.blocks.emplace_back(f.blockBytes, '\0');
    for (std::uint32_t v = 1; v <= f.lowBlocks; ++v) {
        p.blocks.emplace_back(f.blockBytes, '\0');
        p.blocks.back()[low] = static_cast<char>(v);
    }
    for (std::uint32_t v = 1; v <= f.highBlocks; ++v) {
        p.blocks.emplace_back(f.blockBytes, '\0');
        p.blocks.back()[high] = static_cast<char>(v * f.highStep);
    }
    permuteFrom(0, p, k);
}

// The suite's random numbers (SMHasher3's util/Random), from their
// description: Threefry-4x64 with 16 rounds (Salmon et al., "Parallel random
// numbers: as easy as 1, 2, 3") keyed by five words, the counter in its
// middle two input words, without the key injection after the last round;
// value o of a stream is word o mod 4 of block o / 4.
class SuiteRandom {
public:
    using Key = std::array<std::uint64_t, 5>;

    static std::array<std::uint64_t, 4> block(const Key& k, std::uint64_t counter) {
        std::array<std::uint64_t, 4> x = {k[0], k[1] + counter, k[2] + counter, k[3]};
        constexpr std::array<std::array<int, 2>, 8> kRotations = {
            {{14, 16}, {52, 57}, {23, 40}, {5, 37}, {25, 33}, {46, 12}, {58, 22}, {32, 32}}};
        for (std::uint64_t round = 0; round < 16; ++round) {
            const auto& r = kRotations[round % 8];
            if (round % 2 == 0) {
                x[0] += x[1];
                x[1] = std::rotl(x[1], r[0]) ^ x[0];
                x[2] += x[3];
                x[3] = std::rotl(x[3], r[1]) ^ x[2];
            } else {
                x[0] += x[3];
                x[3] = std::rotl(x[3], r[0]) ^ x[0];
                x[2] += x[1];
                x[1] = std::rotl(x[1], r[1]) ^ x[2];
            }
            // The key goes in after every fourth round but the last.
            if (round % 4 == 3 && round < 15) {
                const std::uint64_t s = (round + 1) / 4;
                for (std::uint64_t j = 0; j < 4; ++j) {
                    x[j] += k[(s + j) % 5];
                }
                x[3] += s;
            }
        }
        return x;
    }

    // The suite's seeding: its seeds folded by a weak mix into one, and the
    // five words of the key derived from it.
    static std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
        return 3 * a + 5 * b + 4 * a * b + 0x3C6EF372FE94F82BULL;
    }
    static constexpr std::uint64_t kParity = 0x1BD11BDAA9FC1A22ULL;
    static Key key(std::uint64_t seed) {
        const std::uint64_t s = mix(seed, 0); // the suite's default global seed, 0
        Key k{};
        k[1] = (s | 1) * 0x9E3779B97F4A7C15ULL;
        k[2] = (std::rotr(s, 21) | 1) * 0x6A09E667F3BCC90BULL;
        k[3] = (std::rotr(s, 43) | 1) * 0xBB67AE8584CAA73DULL;
        k[4] = kParity ^ k[1] ^ k[2] ^ k[3];
        return k;
    }
    static std::uint64_t value(const Key& k, std::uint64_t offset) {
        return block(k, offset / 4)[offset % 4];
    }
};

// A sequence of distinct elements as the suite draws one (its SEQ_DIST_1
// of a generator fresh from its seed): the round keys of a Feistel network
// from the first values of the generator's side stream (keys two and three
// inverted), element n the network's image of n over the element's bits.
struct DistinctSequence {
    std::array<std::uint32_t, 8> roundKeys{};

    explicit DistinctSequence(std::uint64_t seed) {
        SuiteRandom::Key side = SuiteRandom::key(seed);
        side[2] = ~side[2];
        side[3] = ~side[3];
        for (std::uint64_t n = 0; n < 4; ++n) {
            const std::uint64_t r = SuiteRandom::value(side, n);
            roundKeys[2 * n] = static_cast<std::uint32_t>(r);
            roundKeys[2 * n + 1] = static_cast<std::uint32_t>(r >> 32);
        }
    }

    static std::uint64_t round(std::uint64_t v, std::uint32_t subkey, std::uint64_t index) {
        constexpr std::uint64_t kPhi = 0x9E3779B97F4A7C15ULL;
        v += subkey;
        v *= kPhi;
        v ^= v >> 32;
        v += index;
        v *= kPhi;
        v ^= v >> 32;
        return v;
    }

    std::uint64_t element(std::uint64_t n, std::uint64_t bits) const {
        const std::uint64_t lbits = bits / 2;
        const std::uint64_t rbits = bits - lbits;
        const std::uint64_t lmask = (std::uint64_t{1} << lbits) - 1;
        const std::uint64_t rmask = (std::uint64_t{1} << rbits) - 1;
        const std::uint64_t rounds = bits < 6 ? 4 : bits < 8 ? 3 : 2;
        std::uint64_t l = n & lmask;
        std::uint64_t r = (n >> lbits) & rmask;
        for (std::uint64_t i = 0; i < rounds; ++i) {
            l ^= round(r, roundKeys[2 * i], 2 * i) & lmask;
            r ^= round(l, roundKeys[2 * i + 1], 2 * i + 1) & rmask;
        }
        return (r << lbits) + l;
    }
};

template <class Offset> void cyclic(const KeySet& set, Keys<Offset>& k) {
    // The suite seeds each cyclic set's generator with 214586 and the set's
    // cycle length and repeats; cycle i is element i of its sequence, in
    // little-endian order.
    const std::uint64_t seed =
        SuiteRandom::mix(SuiteRandom::mix(214586, set.cycleLength), set.repeats);
    const DistinctSequence sequence(seed);
    const std::size_t cycle = set.cycleLength;
    const std::size_t length = cycle * set.repeats;
    const std::uint64_t bits = std::uint64_t{8} * cycle;
    std::array<char, 8> bytes{};
    for (std::uint64_t i = 0; i < set.keys; ++i) {
        const std::uint64_t e = sequence.element(i, bits);
        for (std::size_t byte = 0; byte < 8; ++byte) {
            bytes[byte] = static_cast<char>(e >> (8 * byte));
        }
        for (std::size_t at = 0; at < length; at += cycle) {
            std::copy_n(bytes.data(), cycle, k.out + at);
        }
        k.endKey(length);
    }
}

template <class Offset> void generate(const KeySet& set, WordList& words) {
    Keys<Offset> k(set);
    switch (set.family) {
    case KeyFamily::Text:
        text(set, k);
        break;
    case KeyFamily::TextNum:
    case KeyFamily::TextNumCommas:
        textNumbers(set.family == KeyFamily::TextNumCommas, k);
        break;
    case KeyFamily::Sparse:
        sparse(set, k);
        break;
    case KeyFamily::Zeroes:
        zeroes(set, k);
        break;
    case KeyFamily::TwoBytes:
        twoBytes(set, k);
        break;
    case KeyFamily::Permutation:
        permutation(set, k);
        break;
    case KeyFamily::Cyclic:
        cyclic(set, k);
        break;
    }
    k.finish(set, words);
}

std::string gigabytes(std::uint64_t bytes) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f GB", static_cast<double>(bytes) / 1e9);
    return text.data();
}

} // namespace

std::uint64_t KeySet::heldBytes() const {
    const std::uint64_t offset = bufferBytes > std::numeric_limits<std::uint32_t>::max() ? 8 : 4;
    return add(bufferBytes, multiply(keys, sharesPrefixes ? 2 * offset : offset));
}

KeySetParse parseKeySet(std::string_view text) {
    KeySet set;
    set.text = std::string(text);
    if (std::optional<std::string> why = parseFamily(text, set)) {
        return refuse(text, std::move(*why));
    }
    // The count stops short once it passes the limit: no figure is given.
    if (set.keys > kMaxWords) {
        return refuse(text, "more than 2147483647 keys, the most a run takes");
    }
    return {std::move(set), {}};
}

std::optional<std::string> keySetTooLarge(const KeySet& set,
                                          std::optional<std::uint64_t> available) {
    const std::uint64_t needed = add(set.heldBytes(), multiply(set.keys, kRunBytesPerKey));
    if (!available || needed <= *available) {
        return std::nullopt;
    }
    return "key set " + quoted(set.text) + ": " + std::to_string(set.keys) + " keys of " +
           std::to_string(set.keyBytes) + " bytes need " + gigabytes(needed) +
           " of memory, more than the " + gigabytes(*available) + " available";
}

std::int64_t generateKeys(const KeySet& set, WordList& words) {
    words.clear();
    if (set.bufferBytes > std::numeric_limits<std::uint32_t>::max()) {
        generate<std::uint64_t>(set, words);
    } else {
        generate<std::uint32_t>(set, words);
    }
    return static_cast<std::int64_t>(set.keys);
}

std::span<const PermutationFamily> permutationFamilies() {
    return kPermutations;
}

std::span<const std::string_view> standardKeySets() {
    return kStandard;
}

} // namespace hashdemo
