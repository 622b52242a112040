#pragma once
// The first touch of a large buffer on every core.
//
// oneTBB before any Qt header: Qt's `emit` macro breaks its headers.
#include <tbb/parallel_for.h>

#include "analysis/large_buffer.h"

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hashdemo {

// A fresh buffer's pages are mapped, and cleared by the kernel, at their
// first touch: for a buffer of hundreds of megabytes, on the one core that
// fills it, that costs as much as the filling. Asking the kernel to map them
// ahead (MADV_POPULATE_WRITE), a piece on each core, spreads that cost. The
// bytes are not changed, and pages already mapped (a buffer the heap reuses)
// cost only a look. Where the kernel has no such advice, nothing happens.
inline void mapAheadOnEveryCore(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (bytes < kLargeBuffer)
        return;
    // Whole huge pages only, so that no piece reaches outside the buffer.
    const PageSpan span = hugePageSpan(reinterpret_cast<std::uintptr_t>(data), bytes);
    constexpr std::uintptr_t kPiece = 4 * kHugePageSize;
    const std::uintptr_t pieces = (span.end - span.begin + kPiece - 1) / kPiece;
    tbb::parallel_for(std::uintptr_t{0}, pieces, [&](std::uintptr_t p) {
        const std::uintptr_t from = span.begin + p * kPiece;
        const std::uintptr_t to = std::min(span.end, from + kPiece);
        (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace hashdemo
