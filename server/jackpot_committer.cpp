#include "jackpot_committer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace server {

JackpotCommitter::JackpotCommitter(Storage& storage, std::int64_t seed, Mode mode, Clock clock)
    : storage_(storage), seed_(seed), mode_(mode), clock_(std::move(clock)) {
  if (mode_ == Mode::kGroup) {
    writer_ = std::thread([this] { WriterLoop(); });
    for (std::size_t i = 0; i < kReplyThreads; ++i) repliers_.emplace_back([this] { ReplyLoop(); });
  }
}

JackpotCommitter::~JackpotCommitter() { Stop(); }

JackpotAnswer JackpotCommitter::Submit(JackpotRequest request) {
  std::promise<JackpotAnswer> promise;
  std::future<JackpotAnswer> answer = promise.get_future();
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
    answer = Commit(std::span(&request, 1)).at(0);
  } catch (...) {
    error = std::current_exception();
  }
  if (commit_observer_) commit_observer_(1, !error);
  done(answer, error);
}

void JackpotCommitter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_writer_.notify_one();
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

std::vector<JackpotAnswer> JackpotCommitter::Commit(std::span<const JackpotRequest> requests) {
  std::vector<JackpotAnswer> answers;
  try {
    answers = storage_.ApplyJackpot(requests, seed_, clock_());
  } catch (const std::exception& e) {
    for (const JackpotRequest& r : requests) {
      if (r.win) std::fprintf(stderr, "slots-server: jackpot claim of %s by %s: not settled (%s)\n", r.game.c_str(), r.client.c_str(), e.what());
    }
    throw;
  }
  if (answers.size() != requests.size()) throw StorageError("jackpot commit lost answers");
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const JackpotRequest& r = requests[i];
    if (!r.win) continue;
    if (answers[i].refusal) {
      std::fprintf(stderr, "slots-server: jackpot claim of %s by %s: refused (%s)\n", r.game.c_str(), r.client.c_str(),
                   answers[i].refusal->reason.c_str());
    } else {
      std::fprintf(stderr, "slots-server: jackpot claim of %s by %s: paid %lld\n", r.game.c_str(), r.client.c_str(),
                   static_cast<long long>(answers[i].amount));
    }
  }
  return answers;
}

void JackpotCommitter::WriterLoop() {
  for (;;) {
    std::vector<JackpotRequest> requests;
    Settled group;
    {
      std::unique_lock lock(mutex_);
      wake_writer_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything is committed
      // No waiting for more: whatever piled up during the last commit forms the next group.
      if (queue_.size() <= kMaxBatch) {
        requests.swap(queue_);
        group.done.swap(queue_done_);
      } else {
        const auto end = static_cast<std::ptrdiff_t>(kMaxBatch);
        requests.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + end));
        queue_.erase(queue_.begin(), queue_.begin() + end);
        group.done.assign(std::make_move_iterator(queue_done_.begin()),
                          std::make_move_iterator(queue_done_.begin() + end));
        queue_done_.erase(queue_done_.begin(), queue_done_.begin() + end);
      }
    }
    try {
      group.answers = Commit(requests);
      if (group.answers.size() != group.done.size()) throw StorageError("jackpot commit lost answers");
    } catch (...) {
      group.error = std::current_exception();
    }
    if (commit_observer_) commit_observer_(requests.size(), !group.error);
    // A group succeeds or fails as a whole; each caller learns which.
    {
      std::unique_lock lock(replies_mutex_);
      replies_taken_.wait(lock, [this] { return untold_ < kMaxUntold; });
      untold_ += group.done.size();
      for (std::size_t first = 0; first < group.done.size(); first += kReplyPiece) {
        const auto from = static_cast<std::ptrdiff_t>(first);
        const auto to = static_cast<std::ptrdiff_t>(std::min(group.done.size(), first + kReplyPiece));
        Settled piece;
        piece.error = group.error;
        piece.done.assign(std::make_move_iterator(group.done.begin() + from),
                          std::make_move_iterator(group.done.begin() + to));
        if (!group.error) {
          piece.answers.assign(std::make_move_iterator(group.answers.begin() + from),
                               std::make_move_iterator(group.answers.begin() + to));
        }
        settled_.push_back(std::move(piece));
      }
    }
    wake_replies_.notify_all();
  }
}

void JackpotCommitter::ReplyLoop() {
  for (;;) {
    Settled piece;
    {
      std::unique_lock lock(replies_mutex_);
      wake_replies_.wait(lock, [this] { return writer_done_ || !settled_.empty(); });
      if (settled_.empty()) return;  // the writer is done, and every caller has been told
      piece = std::move(settled_.front());
      settled_.pop_front();
    }
    for (std::size_t i = 0; i < piece.done.size(); ++i) {
      piece.done[i](piece.error ? JackpotAnswer{} : piece.answers[i], piece.error);
    }
    {
      std::lock_guard lock(replies_mutex_);
      untold_ -= piece.done.size();
    }
    replies_taken_.notify_one();
  }
}

}  // namespace server
