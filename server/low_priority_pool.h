#pragma once
// A few threads that run heavy work (ranking queries, avatar decodes) at a lower scheduling
// priority than the connections' I/O and the jackpot's writer: when the processors are busy,
// that work waits and the writes go on. At most `threads` such jobs run at once; more wait
// their turn.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace server {

class LowPriorityPool {
 public:
  // `threads` threads (at least 1), each lowered by `nice` steps (Linux schedules by thread; at
  // 19 a busy one gets about a seventieth of a processor that a writer or the I/O wants).
  explicit LowPriorityPool(int threads, int nice = 19);
  ~LowPriorityPool();
  LowPriorityPool(const LowPriorityPool&) = delete;
  LowPriorityPool& operator=(const LowPriorityPool&) = delete;

  // Runs `work` on one of the threads and returns what it returns (or throws what it threw);
  // the caller waits meanwhile.
  template <class Work>
  std::invoke_result_t<Work> Run(Work&& work) {
    std::packaged_task<std::invoke_result_t<Work>()> task(std::forward<Work>(work));
    auto result = task.get_future();
    Post([&task] { task(); });
    return result.get();
  }

 private:
  void Post(std::function<void()> job);
  void Loop(int nice);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace server
