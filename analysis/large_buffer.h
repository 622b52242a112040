#pragma once
// Large buffers are first touched by the loop that fills them, and the kernel
// then maps them 4 KiB at a time, each page a fault of its own: a large share
// of loading a big word file, and one that grows with the file, since smaller
// buffers are reused from the heap without new faults (the figure is in
// bench/results/2027-01-05-choices-in-code.md).
// Asking for transparent huge pages over a buffer makes it one fault per
// 2 MiB. The advice is only a hint: where the kernel has no huge pages or
// declines, nothing changes, and the bytes are never touched.
//
// A huge page must lie whole inside one mapping, on a 2 MiB boundary. A
// buffer of a few MiB from malloc is a mapping of its own, but one that
// starts anywhere, so that at most its interior pages could be huge; its
// capacity is therefore rounded to whole huge pages less the allocator's
// header, which makes its mapping a whole number of huge pages long, and
// Linux places such a mapping on a boundary.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace hashdemo {

inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// From this size on a buffer is given whole huge pages and the advice; a
// smaller one is left alone, as the heap reuses such buffers anyway.
inline constexpr std::size_t kHugePagedBuffer = kHugePageSize;

// From this size on a buffer is also mapped ahead on every core.
inline constexpr std::size_t kLargeBuffer = std::size_t{8} << 20;

// Room left in a rounded capacity for the allocator's header (glibc's is 16
// bytes) and the rounding of its block sizes.
inline constexpr std::size_t kAllocatorHeader = 64;

// The number of elements of `size` bytes to allocate for `count` of them,
// when a container adds `extra` bytes of its own (a string's terminator): as
// many as fill the block's whole huge pages, less kAllocatorHeader, for a
// block of at least kHugePagedBuffer bytes; `count` itself for a smaller one.
std::size_t wholeHugePagesCount(std::size_t count, std::size_t size, std::size_t extra = 0);

// The whole huge pages inside [address, address + bytes): the first boundary
// at or after the start up to the last one at or before the end. Empty
// (begin == end) when no whole huge page fits. Never reaches outside the
// range given.
struct PageSpan {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};
PageSpan hugePageSpan(std::uintptr_t address, std::size_t bytes);

// The 4 KiB pages that hold [address, address + bytes): a buffer's own
// pages, which the advice may cover whole. In a block of its own mapping the
// rest of its first page is the allocator's header; in the heap, a
// neighbour's bytes, which neither advice changes.
PageSpan pagesOf(std::uintptr_t address, std::size_t bytes);

// Advises huge pages over the whole huge pages of the pages of a buffer of at
// least kHugePagedBuffer bytes; does nothing for smaller ones or where the
// system has no such advice.
void adviseHugePages(const void* data, std::size_t bytes);

// A fresh buffer's pages are mapped, and cleared by the kernel, at their
// first touch: for a buffer of hundreds of megabytes, on the one core that
// fills it, that costs as much as the filling. This asks the kernel to map the
// whole huge pages of the pages of a buffer of at least kLargeBuffer bytes ahead
// (MADV_POPULATE_WRITE), a piece on each core, which spreads that cost; with
// one core to be had, it does nothing. The bytes are not changed, and pages
// already mapped (a buffer the heap reuses) cost only a look. Where the kernel
// has no such advice, nothing happens.
void mapAheadOnEveryCore(const void* data, std::size_t bytes);

// An uninitialised array of at least `count` elements, in whole huge pages
// when large, with the advice given before any element is written.
template <class T> std::unique_ptr<T[]> makeLargeArray(std::size_t count) {
    const std::size_t held = wholeHugePagesCount(count, sizeof(T));
    auto array = std::make_unique_for_overwrite<T[]>(held);
    adviseHugePages(array.get(), held * sizeof(T));
    return array;
}

// reserve() of at least `count`, in whole huge pages when large, then the
// advice over the new capacity, before the caller fills it. A container that
// already holds `count` is only advised.
template <class Container> void reserveLarge(Container& c, std::size_t count) {
    if (c.capacity() < count) {
        constexpr bool isString = std::is_same_v<Container, std::string>;
        c.reserve(wholeHugePagesCount(count, sizeof(*c.data()), isString ? 1 : 0));
    }
    adviseHugePages(c.data(), c.capacity() * sizeof(*c.data()));
}

} // namespace hashdemo
