#pragma once
// Makes jackpot requests durable before they are answered. In group mode one writer thread takes
// every request that arrived while the previous commit was running and commits them together in
// one transaction, then wakes their callers: one disk sync serves many requests. In per-request
// mode each caller commits its own transaction (kept to measure what grouping gains). Every claim
// (a request that says the spin won) is logged on stderr with its outcome once it is settled.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "storage.h"

namespace server {

class JackpotCommitter {
 public:
  enum class Mode { kGroup, kPerRequest };
  static constexpr std::size_t kMaxBatch = 4096;

  using Clock = std::function<std::int64_t()>;  // microseconds of the wall clock

  // Commits into `storage` (which must outlive this), pools starting at `seed`, settling each
  // group at the time `clock` tells.
  JackpotCommitter(Storage& storage, std::int64_t seed, Mode mode, Clock clock = WallClockMicros);
  JackpotCommitter(const JackpotCommitter&) = delete;
  JackpotCommitter& operator=(const JackpotCommitter&) = delete;
  // Stop()s.
  ~JackpotCommitter();

  // Called once a request is committed: with its answer (an amount or a refusal), or with the
  // error (StorageError when the commit failed, std::runtime_error once stopped).
  using Done = std::function<void(JackpotAnswer answer, std::exception_ptr error)>;

  // Applies `request` and returns its answer once it is committed. Throws StorageError when the
  // commit failed, and std::runtime_error once stopped. Safe to call from any number of threads.
  JackpotAnswer Submit(JackpotRequest request);
  // The same without waiting: `done` is called once the request is committed, from the writer
  // thread in group mode (keep it short), or before this returns in per-request mode.
  void SubmitAsync(JackpotRequest request, Done done);

  // Commits everything already submitted, then refuses new requests. Idempotent.
  void Stop();

  std::int64_t seed() const { return seed_; }
  Mode mode() const { return mode_; }
  // Told of each group commit (its number of requests, and whether it became durable), on the
  // writer thread. Set it before the first request.
  void set_commit_observer(std::function<void(std::size_t requests, bool ok)> observer) {
    commit_observer_ = std::move(observer);
  }
  // Requests waiting for the next group commit (for tests and diagnostics).
  std::size_t PendingCount();

 private:
  struct Pending {
    JackpotRequest request;
    Done done;
  };

  void WriterLoop();
  // Settles `requests` in one transaction (throws StorageError) and logs their claims.
  std::vector<JackpotAnswer> Commit(std::span<const JackpotRequest> requests);

  Storage& storage_;
  const std::int64_t seed_;
  const Mode mode_;
  const Clock clock_;

  std::mutex mutex_;
  std::condition_variable wake_writer_;
  std::vector<Pending> queue_;
  bool stopping_ = false;
  std::thread writer_;
  std::function<void(std::size_t, bool)> commit_observer_;
};

}  // namespace server
