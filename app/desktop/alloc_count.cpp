// The counting allocator: operator new and malloc replaced by thin wrappers of glibc's own
// allocator (glibc lets a program replace malloc this way), each counting on its thread.
#include "app/desktop/alloc_count.h"

#if !defined(SLOTS_NO_ALLOC_COUNT)

#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// Glibc's own entry points, still reachable under these names once malloc is replaced. A wrapper
// below that called malloc instead would land in itself or be counted twice.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
// Constant-initialised, so reading them never allocates (not even on a new thread).
thread_local std::uint64_t ours = 0;
// Calls are counted, not live blocks: free lowers none of the three counters, so a stretch of work
// is measured by subtracting two readings.
thread_local std::uint64_t library = 0;
thread_local std::uint64_t bytes = 0;

// Calls __libc_malloc directly, since going through malloc would add the same request to library
// as well.
void* New(std::size_t size) {
    ++ours;
    bytes += size;
    // A request for 0 bytes must still yield a non-null pointer, and malloc(0) may return null. It
    // becomes 1 byte here, while bytes has grown by 0.
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// Blocks from __libc_memalign are released by plain __libc_free, so the aligned deletes need no
// path of their own.
void* NewAligned(std::size_t size, std::size_t alignment) {
    ++ours;
    bytes += size;
    if (void* p = __libc_memalign(alignment, size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    ++library;
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    ++library;
    return __libc_calloc(n, size);
}
// Counts one per call, even when the block is resized in place.
void* realloc(void* p, std::size_t size) {
    ++library;
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t size) { return New(size); }
void* operator new[](std::size_t size) { return New(size); }
// Cannot share New: an exception leaving a noexcept function ends the program. Failure is returned
// as null instead, and the attempt has already been counted.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++ours;
    bytes += size;
    return __libc_malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++ours;
    bytes += size;
    return __libc_malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t a) { return NewAligned(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return NewAligned(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    ++ours;
    bytes += size;
    return __libc_memalign(static_cast<std::size_t>(a), size ? size : 1);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    ++ours;
    bytes += size;
    return __libc_memalign(static_cast<std::size_t>(a), size ? size : 1);
}

// Size and alignment are ignored in all these forms, because glibc finds the block's extent
// itself; null is accepted.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }

namespace slots::desktop {
bool CountingAllocations() { return true; }
// The values must follow the field order of AllocationCount. They belong to the calling thread, so
// both readings of a difference have to come from the same one.
AllocationCount AllocationsSoFar() { return {ours, library, bytes}; }
}  // namespace slots::desktop

#else

namespace slots::desktop {
// The readings below are then zero, so a caller asks this to tell "nothing allocated" from "not
// measured".
bool CountingAllocations() { return false; }
AllocationCount AllocationsSoFar() { return {}; }
}  // namespace slots::desktop

#endif
