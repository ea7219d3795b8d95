#pragma once
// Small blocks for what the game makes and lets go many times a second (routine frames, the
// objects a coin flight spawns and their components, life tokens): a freed block waits, by its
// size rounded up to 64 bytes, for the next one of that size, so a steady frame allocates
// nothing once as many were alive before (a class that runs dry takes as many
// blocks again as it has made, at least 4 KiB of them).
// Blocks above 4 KiB go to the heap as ever.
//
// Each thread has its own pool (the simulator plays machines on several threads); a block freed
// on another thread than the one that made it joins that thread's pool. A thread's free blocks
// are let go when it ends. Under AddressSanitizer every block is its own heap allocation, so that
// a use after free is still caught.
#include <cstddef>
#include <memory>

namespace platform {

void* PoolAllocate(std::size_t size);
void PoolFree(void* block, std::size_t size) noexcept;

// An allocator on the pool, for containers and shared pointers.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT: converts like std::allocator
    T* allocate(std::size_t n) { return static_cast<T*>(PoolAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace platform
