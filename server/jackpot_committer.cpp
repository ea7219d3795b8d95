#include "jackpot_committer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace server {

JackpotCommitter::JackpotCommitter(Storage& storage, std::int64_t seed, Mode mode, Clock clock)
    : storage_(storage), seed_(seed), mode_(mode), clock_(std::move(clock)) {
  if (mode_ == Mode::kGroup) writer_ = std::thread([this] { WriterLoop(); });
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
    if (!stopped && mode_ == Mode::kGroup) queue_.push_back(Pending{std::move(request), std::move(done)});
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
  std::vector<Pending> batch;
  std::vector<JackpotRequest> requests;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_writer_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything is committed
      // No waiting for more: whatever piled up during the last commit forms the next group.
      if (queue_.size() <= kMaxBatch) {
        batch.swap(queue_);
      } else {
        const auto end = queue_.begin() + static_cast<std::ptrdiff_t>(kMaxBatch);
        batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(end));
        queue_.erase(queue_.begin(), end);
      }
    }
    requests.clear();
    for (const Pending& p : batch) requests.push_back(p.request);
    std::vector<JackpotAnswer> answers;
    std::exception_ptr error;
    try {
      answers = Commit(requests);
      if (answers.size() != batch.size()) throw StorageError("jackpot commit lost answers");
    } catch (...) {
      error = std::current_exception();
    }
    if (commit_observer_) commit_observer_(batch.size(), !error);
    // A group succeeds or fails as a whole; each caller learns which.
    for (std::size_t i = 0; i < batch.size(); ++i) batch[i].done(error ? JackpotAnswer{} : answers[i], error);
    batch.clear();
  }
}

}  // namespace server
