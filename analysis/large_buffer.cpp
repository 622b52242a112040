#include "analysis/large_buffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hashdemo {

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

void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kLargeBuffer) {
        return;
    }
    const PageSpan span = hugePageSpan(reinterpret_cast<std::uintptr_t>(data), bytes);
    if (span.begin == span.end) {
        return;
    }
    // A refusal (no huge pages in this kernel, or memory that is not plain
    // anonymous memory) leaves the buffer as it was, which is all we need.
    (void)::madvise(reinterpret_cast<void*>(span.begin), span.end - span.begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace hashdemo
