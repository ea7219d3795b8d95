/*
 * Group commit: each Submit queues the address of a Pending on its own stack and blocks on that
 * entry's future, while writer threads take up to kMaxBatch entries at once, save them in one
 * SavePlayers call and hand out the outcomes. The mutex covers only the queue and the stopping
 * flag, so posts keep arriving while a group is being saved.
 */
#include "record_committer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace server {

RecordCommitter::RecordCommitter(Storage& storage, Clock clock, int writers)
    : storage_(storage), clock_(std::move(clock)) {
  for (int i = 0; i < std::max(1, writers); ++i) writers_.emplace_back([this] { WriterLoop(); });
}

RecordCommitter::~RecordCommitter() { Stop(); }

std::optional<Refusal> RecordCommitter::Submit(RecordWrite write) {
  Pending pending{std::move(write), std::nullopt, nullptr, {}};
  std::future<void> done = pending.done.get_future();
  {
    std::lock_guard lock(mutex_);
    // Tested under the same lock as the push: a post is either queued before stopping_ is set, and
    // then still committed, or refused here.
    if (stopping_) throw std::runtime_error("record committer stopped");
    queue_.push_back(&pending);
  }
  wake_writer_.notify_one();
  done.wait();
  // No lock is needed to read the outcome: the writer fills it in before set_value, which the wait
  // synchronizes with.
  if (pending.error) std::rethrow_exception(pending.error);
  return std::move(pending.refusal);
}

void RecordCommitter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_writer_.notify_all();
  for (std::thread& writer : writers_) {
    if (writer.joinable()) writer.join();
  }
}

void RecordCommitter::WriterLoop() {
  std::vector<Pending*> batch;
  std::vector<RecordWrite> writes;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_writer_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything is committed
      // No waiting for more: whatever piled up during the last commit forms the next group.
      const std::size_t take = std::min(queue_.size(), kMaxBatch);
      batch.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
    }
    writes.clear();
    // Order is kept, so outcomes[i] belongs to batch[i].
    for (Pending* p : batch) writes.push_back(std::move(p->write));
    std::vector<std::optional<Refusal>> outcomes;
    std::exception_ptr error;
    try {
      outcomes = storage_.SavePlayers(writes, clock_());
      if (outcomes.size() != batch.size()) throw StorageError("record commit lost outcomes");
    } catch (...) {
      // Kept rather than let out of the thread, which would end the process; every caller of the
      // group rethrows it.
      error = std::current_exception();
    }
    if (commit_observer_) commit_observer_(batch.size(), !error);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (error) {
        batch[i]->error = error;
      } else {
        batch[i]->refusal = std::move(outcomes[i]);
      }
      batch[i]->done.set_value();  // the caller may return at once: batch[i] is gone after this
    }
    batch.clear();
  }
}

}  // namespace server
