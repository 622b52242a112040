#pragma once
// Large buffers are first touched by the loop that fills them, and the kernel
// then maps them 4 KiB at a time, each page a fault of its own: on a 100 MB
// word file that was half the time of loading it, and the share grows with the
// file, since smaller buffers are reused from the heap without new faults.
// Asking for transparent huge pages over a buffer makes it one fault per
// 2 MiB. The advice is only a hint: where the kernel has no huge pages or
// declines, nothing changes, and the bytes are never touched.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace hashdemo {

inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Below this a buffer is left alone: its interior would hold at most one huge
// page, and the heap reuses such buffers anyway.
inline constexpr std::size_t kLargeBuffer = std::size_t{8} << 20;

// The whole huge pages inside [address, address + bytes): the first boundary
// at or after the start up to the last one at or before the end. Empty
// (begin == end) when no whole huge page fits. Never reaches outside the
// buffer, which may share its first and last pages with other data.
struct PageSpan {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};
PageSpan hugePageSpan(std::uintptr_t address, std::size_t bytes);

// Advises huge pages over the whole huge pages of a buffer of at least
// kLargeBuffer bytes; does nothing for smaller ones or where the system has
// no such advice.
void adviseHugePages(const void* data, std::size_t bytes);

// A fresh buffer's pages are mapped, and cleared by the kernel, at their
// first touch: for a buffer of hundreds of megabytes, on the one core that
// fills it, that costs as much as the filling. This asks the kernel to map the
// whole huge pages of a buffer of at least kLargeBuffer bytes ahead
// (MADV_POPULATE_WRITE), a piece on each core, which spreads that cost; with
// one core to be had, it does nothing. The bytes are not changed, and pages
// already mapped (a buffer the heap reuses) cost only a look. Where the kernel
// has no such advice, nothing happens.
void mapAheadOnEveryCore(const void* data, std::size_t bytes);

// An uninitialised array of `count` elements with the advice given before any
// element is written.
template <class T> std::unique_ptr<T[]> makeLargeArray(std::size_t count) {
    auto array = std::make_unique_for_overwrite<T[]>(count);
    adviseHugePages(array.get(), count * sizeof(T));
    return array;
}

// reserve(), then the advice over the new capacity, before the caller fills it.
template <class Container> void reserveLarge(Container& c, std::size_t count) {
    c.reserve(count);
    adviseHugePages(c.data(), c.capacity() * sizeof(*c.data()));
}

} // namespace hashdemo
