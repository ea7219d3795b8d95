/*
 * Runs posted jobs in order of arrival on a fixed set of threads, each of which lowers its own
 * priority before its first job.
 */
#include "low_priority_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace server {

LowPriorityPool::LowPriorityPool(int threads, int nice) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this, nice] { Loop(nice); });
}

LowPriorityPool::~LowPriorityPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void LowPriorityPool::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void LowPriorityPool::Loop(int nice) {
  // Only this thread: on Linux a thread's nice value is its own. Raising it needs no privilege.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::clamp(getpriority(PRIO_PROCESS, 0) + nice, -20, 19));
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // Reached with no jobs only when stopping, so jobs posted before the destructor still run.
    if (jobs_.empty()) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    // Run without the lock, so that other threads can post and take jobs meanwhile.
    job();
    lock.lock();
  }
}

}  // namespace server
