/*
 * Carries each request from its caller to a commit and its answer back. In group mode SubmitAsync
 * queues request and callback at the same index under mutex_, WriterLoop takes both queues, writes
 * the group and appends it to groups_ under replies_mutex_, and the ReplyLoop threads sync it and
 * call the callbacks. The two mutexes are never held together, and callbacks run with neither
 * held. In per-request mode no thread is started and SubmitAsync does all of this on the caller's
 * thread.
 */
#include "jackpot_committer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <stdexcept>
#include <utility>

namespace server {

JackpotCommitter::JackpotCommitter(Storage& storage, std::int64_t seed, Mode mode, Clock clock)
    : storage_(storage), seed_(seed), mode_(mode), clock_(std::move(clock)) {
  // The threads start in the body, once every member is constructed, because their loops use the
  // mutexes, queues and flags at once.
  if (mode_ == Mode::kGroup) {
    writer_ = std::thread([this] { WriterLoop(); });
    for (std::size_t i = 0; i < kReplyThreads; ++i) repliers_.emplace_back([this] { ReplyLoop(); });
  }
}

JackpotCommitter::~JackpotCommitter() { Stop(); }

JackpotAnswer JackpotCommitter::Submit(JackpotRequest request) {
  std::promise<JackpotAnswer> promise;
  std::future<JackpotAnswer> answer = promise.get_future();
  // The callback may refer to the local promise because get() below waits until it has been set;
  // get() also rethrows the error for the caller.
  SubmitAsync(std::move(request), [&promise](JackpotAnswer value, std::exception_ptr error) {
    if (error) {
      promise.set_exception(error);
    } else {
      promise.set_value(value);
    }
  });
  return answer.get();
}

void JackpotCommitter::SubmitAsync(JackpotRequest request, Done done) {
  bool stopped = false;
  {
    // Checking stopping_ and queueing under one lock leaves no gap: a request is either queued
    // before the stop, and the writer still commits it, or it is refused.
    std::lock_guard lock(mutex_);
    stopped = stopping_;
    if (!stopped && mode_ == Mode::kGroup) {
      queue_.push_back(std::move(request));
      queue_done_.push_back(std::move(done));
    }
  }
  if (stopped) {
    done({}, std::make_exception_ptr(std::runtime_error("jackpot committer stopped")));
    return;
  }
  if (mode_ == Mode::kGroup) {
    wake_writer_.notify_one();
    return;
  }
  JackpotAnswer answer;
  std::exception_ptr error;
  try {
    std::vector<JackpotAnswer> answers = storage_.ApplyJackpot(std::span(&request, 1), seed_, clock_());
    if (answers.size() != 1) throw StorageError("jackpot commit lost answers");
    answer = std::move(answers[0]);
  } catch (...) {
    error = std::current_exception();
  }
  // After a failure `answer` is still the default one; LogClaims looks at the error first and does
  // not read it.
  LogClaims(std::span(&request, 1), std::span(&answer, 1), error);
  if (commit_observer_) commit_observer_(1, !error);
  done(answer, error);
}

void JackpotCommitter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_writer_.notify_one();
  // The writer is joined before writer_done_ is set, since it may still append groups: a reply
  // thread that saw the flag too early could leave with a group yet to come. In group mode a
  // callback must not call Stop(), as a reply thread cannot join itself.
  if (writer_.joinable()) writer_.join();
  {
    std::lock_guard lock(replies_mutex_);
    writer_done_ = true;
  }
  wake_replies_.notify_all();
  for (std::thread& replier : repliers_) {
    if (replier.joinable()) replier.join();
  }
}

std::size_t JackpotCommitter::PendingCount() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void JackpotCommitter::LogClaims(std::span<const JackpotRequest> requests, std::span<const JackpotAnswer> answers,
                                 const std::exception_ptr& error) {
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const JackpotRequest& r = requests[i];
    if (!r.win) continue;
    // The error is tested before the answers because a failed write hands over an empty `answers`,
    // which must not be indexed.
    if (error) {
      std::string why = "unknown failure";
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        why = e.what();
      } catch (...) {
      }
      std::fprintf(stderr, "slots-server: jackpot claim of %s by %s: not settled (%s)\n", r.game.c_str(), r.client.c_str(),
                   why.c_str());
    } else if (answers[i].refusal) {
      std::fprintf(stderr, "slots-server: jackpot claim of %s by %s: refused (%s)\n", r.game.c_str(), r.client.c_str(),
                   answers[i].refusal->reason.c_str());
    } else {
      std::fprintf(stderr, "slots-server: jackpot claim of %s by %s: paid %lld\n", r.game.c_str(), r.client.c_str(),
                   static_cast<long long>(answers[i].amount));
    }
  }
}

void JackpotCommitter::WriterLoop() {
  for (;;) {
    std::vector<JackpotRequest> requests;
    std::vector<Done> done;
    {
      std::unique_lock lock(mutex_);
      wake_writer_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything is committed
      // No waiting for more: whatever piled up during the last commit forms the next group.
      if (queue_.size() <= kMaxBatch) {
        requests.swap(queue_);
        done.swap(queue_done_);
      } else {
        // Both queues are cut at the same place to keep requests and callbacks paired. With 5000
        // waiting, 4096 go now and 904 stay; the next pass takes them without sleeping, as the
        // queue is not empty.
        const auto end = static_cast<std::ptrdiff_t>(kMaxBatch);
        requests.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + end));
        queue_.erase(queue_.begin(), queue_.begin() + end);
        done.assign(std::make_move_iterator(queue_done_.begin()), std::make_move_iterator(queue_done_.begin() + end));
        queue_done_.erase(queue_done_.begin(), queue_done_.begin() + end);
      }
    }
    // Written, not yet synced: the reply threads wait for the sync, and this thread goes on to
    // the next group meanwhile.
    Storage::WrittenJackpot written;
    std::exception_ptr error;
    try {
      written = storage_.WriteJackpot(requests, seed_, clock_());
      // Answers are matched to callers by index, so a wrong count fails the whole group.
      if (written.answers.size() != requests.size()) throw StorageError("jackpot commit lost answers");
    } catch (...) {
      error = std::current_exception();
    }
    // A group succeeds or fails as a whole; each caller learns which.
    Group group;
    group.size = requests.size();
    group.sync = written.sync;
    group.error = error;
    // A group of 600 becomes pieces of 256, 256 and 88, which different reply threads can take.
    for (std::size_t first = 0; first < done.size(); first += kReplyPiece) {
      const auto from = static_cast<std::ptrdiff_t>(first);
      const auto to = static_cast<std::ptrdiff_t>(std::min(done.size(), first + kReplyPiece));
      Settled piece;
      piece.done.assign(std::make_move_iterator(done.begin() + from), std::make_move_iterator(done.begin() + to));
      piece.requests.assign(std::make_move_iterator(requests.begin() + from),
                            std::make_move_iterator(requests.begin() + to));
      if (!error) {
        piece.answers.assign(std::make_move_iterator(written.answers.begin() + from),
                             std::make_move_iterator(written.answers.begin() + to));
      }
      group.pieces.push_back(std::move(piece));
    }
    {
      std::unique_lock lock(replies_mutex_);
      // The limit is tested before the group is added, so untold_ may pass it: at 8191 a full
      // group still enters and makes 12287. Meanwhile mutex_ is free and new requests keep
      // queueing.
      replies_taken_.wait(lock, [this] { return untold_ < kMaxUntold; });
      untold_ += group.size;
      group.number = next_group_++;
      groups_.push_back(std::move(group));
    }
    wake_replies_.notify_all();
  }
}

void JackpotCommitter::ReplyLoop() {
  std::unique_lock lock(replies_mutex_);
  for (;;) {
    // The callers of the oldest group once it is durable; else the sync of the next group that
    // nobody waits for yet (the reply threads wait for the syncs of a few groups at once, and tell
    // each group only after the ones before it).
    Group* front = groups_.empty() ? nullptr : &groups_.front();
    if (front && front->settled && front->next_piece < front->pieces.size()) {
      // next_piece moves on under the lock, so each piece goes to one thread. Piece and error are
      // taken out first because the group may be popped, by this thread or another, before the
      // callbacks run.
      Settled piece = std::move(front->pieces[front->next_piece++]);
      const std::exception_ptr error = front->error;
      if (front->next_piece == front->pieces.size()) groups_.pop_front();
      lock.unlock();
      LogClaims(piece.requests, piece.answers, error);
      for (std::size_t i = 0; i < piece.done.size(); ++i) {
        piece.done[i](error ? JackpotAnswer{} : piece.answers[i], error);
      }
      lock.lock();
      // Counted down only after the callbacks have run, so the writer's limit includes callers
      // still being told.
      untold_ -= piece.done.size();
      replies_taken_.notify_one();
      continue;
    }
    const auto unsynced = std::find_if(groups_.begin(), groups_.end(), [](const Group& g) { return !g.syncing; });
    if (unsynced != groups_.end()) {
      unsynced->syncing = true;
      // Copied before unlocking: the writer may append a group meanwhile, and push_back
      // invalidates deque iterators such as `unsynced`.
      const std::uint64_t number = unsynced->number;
      const std::uint64_t sync = unsynced->sync;
      std::exception_ptr error = unsynced->error;
      lock.unlock();
      if (!error) {
        try {
          storage_.AwaitDurable(sync);
        } catch (...) {
          error = std::current_exception();
        }
      }
      lock.lock();
      // Still there: a group leaves only once settled and told.
      Group& group = groups_[static_cast<std::size_t>(number - groups_.front().number)];
      group.error = error;
      group.settled = true;
      if (commit_observer_) commit_observer_(group.size, !error);
      // Wakes all, since one group may have pieces for several threads and may have held back
      // later groups that settled first.
      wake_replies_.notify_all();
      continue;
    }
    if (writer_done_ && groups_.empty()) return;  // every caller has been told
    wake_replies_.wait(lock);
  }
}

}  // namespace server
