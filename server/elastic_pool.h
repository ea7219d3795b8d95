#pragma once
// The server's connection threads: a core of threads that always run, and more, up to a cap,
// while every thread is busy. httplib runs each connection on one thread for as long as the
// client keeps it (an idle client holds its thread until the keep-alive time runs out), so a
// fixed pool lets a crowd of idle or slow clients make everybody else wait; with this one the
// others are served at once while there are fewer such clients than the cap. Threads above the
// core end after a while without work.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class ElasticPool final : public httplib::TaskQueue {
 public:
  // `core` threads start at once; at most `cap` run.
  ElasticPool(std::size_t core, std::size_t cap) : core_(core), cap_(cap < core ? core : cap) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < core_; ++i) Spawn();
  }
  ~ElasticPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(fn));
    if (idle_ < jobs_.size() && running_ < cap_) Spawn();
    wake_.notify_one();
  }

  // Runs what is queued, then ends every thread. Idempotent.
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    std::list<std::thread> all;
    {
      std::lock_guard lock(mutex_);
      all.swap(threads_);
    }
    for (auto& t : all) t.join();
  }

 private:
  static constexpr auto kSpareLife = std::chrono::seconds(10);

  // Under mutex_.
  void Spawn() {
    // Spare threads that have ended are joined here, so that their stacks go.
    for (auto it = threads_.begin(); it != threads_.end() && !ended_.empty();) {
      const auto e = std::find(ended_.begin(), ended_.end(), it->get_id());
      if (e == ended_.end()) {
        ++it;
        continue;
      }
      ended_.erase(e);
      it->join();
      it = threads_.erase(it);
    }
    ++running_;
    threads_.emplace_back([this] { Work(); });
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      const bool woke = wake_.wait_for(lock, kSpareLife, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) {
        // Stopping, or a spare thread with nothing to do: it ends (and is joined by the next
        // Spawn or at shutdown). The core stays.
        if (stopping_) break;
        if (!woke && running_ > core_) {
          ended_.push_back(std::this_thread::get_id());
          break;
        }
        continue;
      }
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
    --running_;
  }

  const std::size_t core_;
  const std::size_t cap_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> threads_;
  std::vector<std::thread::id> ended_;
  std::size_t running_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace server
