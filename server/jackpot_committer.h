#pragma once
// Makes jackpot requests durable before they are answered. In group mode one writer thread takes
// every request that arrived while the previous commit was being written and writes them together
// in one transaction, then hands the group to reply threads and goes on to the next group at once:
// the reply threads wait for the group's sync (the storage makes it durable) and tell its callers
// (answering thousands of requests costs more than their commit). One disk sync serves many
// requests, and no group waits for the sync or the answers of the one before. In per-request
// mode each caller commits its own transaction (kept to measure what grouping gains). Every claim
// (a request that says the spin won) is logged on stderr with its outcome once it is settled.

#include <condition_variable>
#include <deque>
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
  // The same without waiting: `done` is called once the request is committed, from a reply
  // thread in group mode, or before this returns in per-request mode.
  void SubmitAsync(JackpotRequest request, Done done);

  // Commits everything already submitted and calls its `done`s, then refuses new requests.
  // Idempotent.
  void Stop();

  std::int64_t seed() const { return seed_; }
  Mode mode() const { return mode_; }
  // Told of each group commit (its number of requests, and whether it became durable), once
  // settled, on a reply thread (on the caller's in per-request mode). Set it before the first
  // request.
  void set_commit_observer(std::function<void(std::size_t requests, bool ok)> observer) {
    commit_observer_ = std::move(observer);
  }
  // Requests waiting for the next group commit (for tests and diagnostics).
  std::size_t PendingCount();

 private:
  // Callers of a committed group still to be told, with their requests and answers (a group is
  // told in pieces, so that the reply threads share a large one).
  struct Settled {
    std::vector<Done> done;
    std::vector<JackpotRequest> requests;
    std::vector<JackpotAnswer> answers;
  };
  // A group written into the database, told once its sync has made it durable.
  struct Group {
    std::uint64_t number = 0;  // in the order of the writes
    std::size_t size = 0;
    std::uint64_t sync = 0;     // the storage's ticket for the sync
    std::exception_ptr error;   // of the write, or of the sync
    bool syncing = false;       // a reply thread waits for the sync
    bool settled = false;       // the sync is done (or failed)
    std::vector<Settled> pieces;
    std::size_t next_piece = 0;
  };
  static constexpr std::size_t kReplyThreads = 4;
  static constexpr std::size_t kReplyPiece = 256;
  // Callers waiting for their answers at most before the writer waits for the reply threads: a
  // writer faster than its replies would otherwise pile answers up without bound.
  static constexpr std::size_t kMaxUntold = 2 * kMaxBatch;

  void WriterLoop();
  void ReplyLoop();
  // Logs each claim among `requests` with its outcome: its answer, or `error`.
  static void LogClaims(std::span<const JackpotRequest> requests, std::span<const JackpotAnswer> answers,
                        const std::exception_ptr& error);

  Storage& storage_;
  const std::int64_t seed_;
  const Mode mode_;
  const Clock clock_;

  std::mutex mutex_;
  std::condition_variable wake_writer_;
  // What waits for the next group commit: the requests and, at the same places, their callers.
  std::vector<JackpotRequest> queue_;
  std::vector<Done> queue_done_;
  bool stopping_ = false;
  std::thread writer_;

  std::mutex replies_mutex_;
  std::condition_variable wake_replies_;
  std::deque<Group> groups_;  // written, in order, until told
  std::uint64_t next_group_ = 0;
  std::size_t untold_ = 0;  // callers in groups_
  std::condition_variable replies_taken_;
  bool writer_done_ = false;
  std::vector<std::thread> repliers_;
  std::function<void(std::size_t, bool)> commit_observer_;
};

}  // namespace server
