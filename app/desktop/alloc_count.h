#pragma once
// Heap allocations counted as they happen, for the frame benchmark: the program's own (every
// operator new of our C++ code and the C++ libraries it uses) apart from those that the C
// libraries make with malloc inside their calls (SDL, the X libraries, the image decoders).
//
// Counting replaces the global allocator of the program it is linked into; it counts on the
// thread that asks (the game's thread), so other threads' work does not blur a frame's
// figure. Under the sanitizers, which bring their own allocator, nothing is counted.
#include <cstdint>

namespace slots::desktop {

struct AllocationCount {
    std::uint64_t ours = 0;     // operator new
    std::uint64_t library = 0;  // malloc, calloc and realloc called by C code
    std::uint64_t bytes = 0;    // bytes asked for by operator new
};

// Whether this program counts (false under the sanitizers).
bool CountingAllocations();
// The allocations made on this thread so far.
AllocationCount AllocationsSoFar();

}  // namespace slots::desktop
