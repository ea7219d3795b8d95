#include "jackpot_committer.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace server {

JackpotCommitter::JackpotCommitter(Storage& storage, std::int64_t seed, Mode mode)
    : storage_(storage), seed_(seed), mode_(mode) {
  if (mode_ == Mode::kGroup) writer_ = std::thread([this] { WriterLoop(); });
}

JackpotCommitter::~JackpotCommitter() { Stop(); }

std::int64_t JackpotCommitter::Submit(JackpotRequest request) {
  if (mode_ == Mode::kPerRequest) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) throw std::runtime_error("jackpot committer stopped");
    }
    return storage_.ApplyJackpot(std::span(&request, 1), seed_).at(0);
  }
  std::future<std::int64_t> answer;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) throw std::runtime_error("jackpot committer stopped");
    queue_.push_back(Pending{std::move(request), {}});
    answer = queue_.back().answer.get_future();
  }
  wake_writer_.notify_one();
  return answer.get();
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
    std::vector<std::int64_t> answers;
    std::exception_ptr error;
    try {
      answers = storage_.ApplyJackpot(requests, seed_);
      if (answers.size() != batch.size()) throw StorageError("jackpot commit lost answers");
    } catch (...) {
      error = std::current_exception();
    }
    // A group succeeds or fails as a whole; each caller learns which.
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (error) {
        batch[i].answer.set_exception(error);
      } else {
        batch[i].answer.set_value(answers[i]);
      }
    }
    batch.clear();
  }
}

}  // namespace server
