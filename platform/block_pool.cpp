#include "platform/block_pool.h"

#include <algorithm>
#include <new>
#include <utility>

namespace platform {

namespace {
#if defined(__SANITIZE_ADDRESS__)
#define SLOTS_POOL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLOTS_POOL_BLOCKS 0
#endif
#endif
#ifndef SLOTS_POOL_BLOCKS
#define SLOTS_POOL_BLOCKS 1
#endif

constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;  // pooled blocks are up to 4 KiB

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free[kClasses] = {};
    std::size_t made[kClasses] = {};  // blocks of each class taken from the heap so far
    ~Pool();
};

// Set once this thread's pool is gone: a block freed later goes back to the heap.
thread_local bool poolGone = false;
thread_local Pool pool;

Pool::~Pool() {
    poolGone = true;
    for (FreeBlock*& head : free)
        while (head) ::operator delete(std::exchange(head, head->next));
}

// The class of a block of `size` bytes, or kClasses when it is not pooled.
std::size_t ClassOf(std::size_t size) {
    const std::size_t c = (size + kGrain - 1) / kGrain;
    return SLOTS_POOL_BLOCKS && c > 0 && c <= kClasses ? c - 1 : kClasses;
}
}  // namespace

void* PoolAllocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c == kClasses || poolGone) return ::operator new(size);
    if (!pool.free[c]) {
        // A dry class takes several blocks at once: 4 KiB of them, or as many as it has taken
        // so far when that is more, so it runs dry ever more seldom. A steady frame can still
        // hold one block more for a moment than any frame before (a coin spawned just before
        // another lands); with the refills spaced out like this, the frame that meets one is
        // almost always a frame in which the scene grows, not a steady one.
        const std::size_t bytes = (c + 1) * kGrain;
        const std::size_t take = std::max<std::size_t>({1, 4096 / bytes, pool.made[c]});
        pool.made[c] += take;
        for (std::size_t n = take; n > 0; --n) {
            auto* b = static_cast<FreeBlock*>(::operator new(bytes));
            b->next = pool.free[c];
            pool.free[c] = b;
        }
    }
    FreeBlock* b = pool.free[c];
    pool.free[c] = b->next;
    return b;
}

void PoolFree(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (c == kClasses || poolGone) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    b->next = pool.free[c];
    pool.free[c] = b;
}

}  // namespace platform
