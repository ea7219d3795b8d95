#pragma once
// Makes ranking posts durable before they are answered, many in one transaction: a writer thread
// takes every post that arrived while the previous commit was running and saves them together
// (Storage::SavePlayers), then wakes their callers. A database that commits several transactions
// at once (PostgreSQL) may be given several writers: each takes what waits when it is free, so
// that a group is saved while another one's commit is still being synced. Each caller learns its own outcome
// (saved, or refused with nothing changed); when a group's commit fails, every caller of the
// group is told so and nothing of the group is kept.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "storage.h"

namespace server {

class RecordCommitter {
 public:
  // Posts in one group at most: a group holds the database's write lock while it runs, and the
  // jackpot's commits wait for at most one group.
  static constexpr std::size_t kMaxBatch = 256;

  using Clock = std::function<std::int64_t()>;  // microseconds of the wall clock

  // Saves into `storage` (which must outlive this) with `writers` writer threads (at least 1),
  // settling each group at the time `clock` tells.
  explicit RecordCommitter(Storage& storage, Clock clock = WallClockMicros, int writers = 1);
  RecordCommitter(const RecordCommitter&) = delete;
  RecordCommitter& operator=(const RecordCommitter&) = delete;
  // Stop()s.
  ~RecordCommitter();

  // Saves `write` and returns once it is committed: nothing, or the refusal (which changed
  // nothing). Throws StorageError when the group's commit failed (nothing of it was saved), and
  // std::runtime_error once stopped. Safe to call from any number of threads.
  std::optional<Refusal> Submit(RecordWrite write);

  // Commits everything already submitted, then refuses new posts. Idempotent.
  void Stop();

  // Posts waiting for the next group commit (for tests and diagnostics).
  std::size_t Waiting() {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

  // Told of each group commit (its number of posts, and whether it became durable), on a writer
  // thread (several at once when there are several writers). Set it before the first post.
  void set_commit_observer(std::function<void(std::size_t posts, bool ok)> observer) {
    commit_observer_ = std::move(observer);
  }

 private:
  // One caller's post and where its outcome goes. Each caller is woken alone, outside the
  // queue's lock: waking a whole group on one condition made them all take that lock at once,
  // in the way of the next group's posts.
  struct Pending {
    RecordWrite write;
    std::optional<Refusal> refusal;
    std::exception_ptr error;
    std::promise<void> done;
  };

  void WriterLoop();

  Storage& storage_;
  const Clock clock_;

  std::mutex mutex_;
  std::condition_variable wake_writer_;
  std::vector<Pending*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> writers_;
  std::function<void(std::size_t, bool)> commit_observer_;
};

}  // namespace server
