#include <tbb/parallel_for.h>

#include "analysis/large_buffer.h"

#include "analysis/every_core.h"

#include <algorithm>
#include <exception>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hashdemo {

namespace {

// The byte at `address` in the buffer's pages (at most a page before it),
// reached from the buffer's own pointer (not made from the integer) so that
// the compiler still knows what it points near. madvise takes a plain
// pointer but writes nothing through it.
[[maybe_unused]] void* byteAt(const void* data, std::uintptr_t address) {
    char* const buffer = const_cast<char*>(static_cast<const char*>(data));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    return address >= start ? buffer + (address - start) : buffer - (start - address);
}

constexpr std::uintptr_t kSmallPageSize = 4096;

// The whole huge pages of a buffer's own pages.
PageSpan hugePagesOfBuffer(const void* data, std::size_t bytes) {
    const PageSpan pages = pagesOf(reinterpret_cast<std::uintptr_t>(data), bytes);
    return hugePageSpan(pages.begin, pages.end - pages.begin);
}

} // namespace

PageSpan hugePageSpan(std::uintptr_t address, std::size_t bytes) {
    constexpr std::uintptr_t mask = kHugePageSize - 1;
    if (bytes > UINTPTR_MAX - address) {
        return {};
    }
    const std::uintptr_t end = (address + bytes) & ~mask;
    if (address > UINTPTR_MAX - mask) {
        return {};
    }
    const std::uintptr_t begin = (address + mask) & ~mask;
    if (end <= begin) {
        return {};
    }
    return {begin, end};
}

std::size_t wholeHugePagesCount(std::size_t count, std::size_t size, std::size_t extra) {
    if (size == 0 || count > (SIZE_MAX - extra - kAllocatorHeader - kHugePageSize) / size) {
        return count;
    }
    const std::size_t bytes = count * size + extra;
    if (bytes < kHugePagedBuffer) {
        return count;
    }
    const std::size_t pages = (bytes + kAllocatorHeader + kHugePageSize - 1) / kHugePageSize;
    return (pages * kHugePageSize - kAllocatorHeader - extra) / size;
}

PageSpan pagesOf(std::uintptr_t address, std::size_t bytes) {
    constexpr std::uintptr_t mask = kSmallPageSize - 1;
    if (bytes > UINTPTR_MAX - address || address + bytes > UINTPTR_MAX - mask) {
        return {};
    }
    return {address & ~mask, (address + bytes + mask) & ~mask};
}

void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kHugePagedBuffer) {
        return;
    }
    const PageSpan span = hugePagesOfBuffer(data, bytes);
    if (span.begin == span.end) {
        return;
    }
    // A refusal (no huge pages in this kernel, or memory that is not plain
    // anonymous memory) leaves the buffer as it was, which is all we need.
    (void)::madvise(byteAt(data, span.begin), span.end - span.begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void mapAheadOnEveryCore(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Every core helps, whichever thread asks. On one thread the advice only
    // moves the faults, and faults taken ahead on one core cost more than
    // faults taken as the buffer is filled (bench/README.md, loading).
    if (bytes < kLargeBuffer || everyCoreThreads() < 2) {
        return;
    }
    const PageSpan span = hugePagesOfBuffer(data, bytes);
    constexpr std::uintptr_t kPiece = 4 * kHugePageSize;
    const std::uintptr_t pieces = (span.end - span.begin + kPiece - 1) / kPiece;
    try {
        onEveryCore([&] {
            tbb::parallel_for(std::uintptr_t{0}, pieces, [&](std::uintptr_t p) {
                const std::uintptr_t from = span.begin + p * kPiece;
                const std::uintptr_t to = std::min(span.end, from + kPiece);
                (void)::madvise(byteAt(data, from), to - from, MADV_POPULATE_WRITE);
            });
        });
    } catch (const std::exception&) {
        // A worker that could not be made: the pages not mapped ahead are
        // mapped as the buffer is filled, as on one core.
    }
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace hashdemo
