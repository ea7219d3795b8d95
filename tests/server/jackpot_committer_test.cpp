// Group commit: requests that arrive while a commit runs are committed together in the next one,
// and every caller gets its own answer only after its commit.

#include "jackpot_committer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "jackpot_pool.h"

namespace {

using server::JackpotCommitter;
using server::JackpotPool;
using server::JackpotRequest;
using server::StorageError;

// Storage that keeps pools in memory, records each commit's size, can hold a commit until
// released, and can be told to fail the next commit. With deferred syncs, a written group becomes
// durable only when the test says so.
class FakeStorage final : public server::Storage {
 public:
  std::vector<std::optional<server::Refusal>> SavePlayers(std::span<const server::RecordWrite> writes,
                                                          std::int64_t) override {
    return std::vector<std::optional<server::Refusal>>(writes.size());
  }
  server::RankingView ReadRanking(std::string_view, std::string_view, int) override {
    return {std::make_shared<const server::TopRows>(), std::nullopt};
  }
  std::optional<server::Refusal> Charge(std::span<const server::RateCharge>, std::int64_t) override {
    return std::nullopt;
  }
  std::optional<server::Refusal> SaveAvatar(std::string_view, std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<server::AvatarRow> LoadAvatar(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  void ReplaceOldAvatar(std::string_view, std::string_view, std::optional<std::string_view>) override {}
  void Housekeep(std::int64_t) override {}
  std::int64_t JackpotAmount(std::string_view game, std::int64_t seed) override {
    std::lock_guard lock(mutex_);
    const auto it = pools_.find(std::string(game));
    return it == pools_.end() ? seed : it->second.Amount();
  }
  std::vector<server::JackpotAnswer> ApplyJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                                                  std::int64_t) override {
    std::unique_lock lock(mutex_);
    batches_.push_back(requests.size());
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hold_; });
    if (batches_.size() == fail_commit_) throw StorageError("disk full");
    std::vector<server::JackpotAnswer> answers;
    for (const JackpotRequest& r : requests) {
      answers.push_back({pools_.try_emplace(r.game, seed).first->second.Apply(r.add, r.win), std::nullopt});
    }
    return answers;
  }

  WrittenJackpot WriteJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                              std::int64_t now_us) override {
    WrittenJackpot written{ApplyJackpot(requests, seed, now_us), 0};
    std::lock_guard lock(mutex_);
    if (deferred_) written.sync = batches_.size();
    return written;
  }
  void AwaitDurable(std::uint64_t sync) override {
    std::unique_lock lock(mutex_);
    awaited_ = std::max(awaited_, sync);
    changed_.notify_all();
    changed_.wait(lock, [&] { return durable_ >= sync; });
    if (failed_sync_ != 0 && sync == failed_sync_) throw StorageError("sync failed");
  }

  void DeferSyncs() {
    std::lock_guard lock(mutex_);
    deferred_ = true;
  }
  // Makes the group commits up to `sync` (counting from 1) durable; `failed` fails that one's sync.
  void MakeDurable(std::uint64_t sync, std::uint64_t failed = 0) {
    std::lock_guard lock(mutex_);
    durable_ = sync;
    failed_sync_ = failed;
    changed_.notify_all();
  }
  // Waits until somebody waits for the sync of group `sync` (false when nobody did for long).
  bool AwaitWaiterFor(std::uint64_t sync) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return awaited_ >= sync; });
  }

  void Hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  // Makes the commit with this number (counting from 1) fail.
  void FailCommit(std::size_t number) {
    std::lock_guard lock(mutex_);
    fail_commit_ = number;
  }
  // Waits until `count` commits have begun.
  void AwaitCommits(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return batches_.size() >= count; });
  }
  // The same, false when they did not begin for long.
  bool AwaitCommitsFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return batches_.size() >= count; });
  }
  std::vector<std::size_t> Batches() {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, JackpotPool> pools_;
  std::vector<std::size_t> batches_;
  bool hold_ = false;
  std::size_t fail_commit_ = 0;
  bool deferred_ = false;
  std::uint64_t durable_ = 0;
  std::uint64_t awaited_ = 0;
  std::uint64_t failed_sync_ = 0;
};

// A contribution of `add` to the pool "Game".
JackpotRequest Contribution(std::int64_t add) {
  JackpotRequest request;
  request.game = "Game";
  request.add = add;
  return request;
}

// Waits until `count` requests queue behind the commit in progress.
void AwaitPending(JackpotCommitter& committer, std::size_t count) {
  while (committer.PendingCount() < count) std::this_thread::yield();
}

TEST(JackpotCommitter, RequestsArrivingDuringACommitShareTheNextOne) {
  FakeStorage storage;
  JackpotCommitter committer(storage, 1000, JackpotCommitter::Mode::kGroup);
  storage.Hold();
  std::int64_t first = 0;
  std::thread opener([&] { first = committer.Submit(Contribution(1)).amount; });
  storage.AwaitCommits(1);

  constexpr int kWaiting = 20;
  std::vector<std::int64_t> answers(kWaiting);
  std::vector<std::thread> callers;
  for (int i = 0; i < kWaiting; ++i) {
    callers.emplace_back([&, i] { answers[i] = committer.Submit(Contribution(10)).amount; });
  }
  AwaitPending(committer, kWaiting);
  storage.Release();
  opener.join();
  for (auto& t : callers) t.join();

  EXPECT_EQ(storage.Batches(), (std::vector<std::size_t>{1, kWaiting}));
  EXPECT_EQ(first, 1001);
  std::sort(answers.begin(), answers.end());
  for (int i = 0; i < kWaiting; ++i) EXPECT_EQ(answers[i], 1001 + 10 * (i + 1));
}

TEST(JackpotCommitter, ACallerSlowToTakeItsAnswerKeepsNoLaterRequestWaiting) {
  // Made before the committer, whose reply threads use them until it is gone.
  std::promise<void> told, release;
  std::shared_future<void> released = release.get_future().share();
  FakeStorage storage;
  JackpotCommitter committer(storage, 0, JackpotCommitter::Mode::kGroup);
  committer.SubmitAsync(Contribution(1), [&told, released](server::JackpotAnswer, std::exception_ptr) {
    told.set_value();
    released.wait();
  });
  told.get_future().wait();
  // While the first caller still holds its answer, the next request is committed and answered.
  auto second = std::async(std::launch::async, [&] { return committer.Submit(Contribution(2)).amount; });
  const bool answered = second.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  release.set_value();
  EXPECT_TRUE(answered);
  EXPECT_EQ(second.get(), 3);
}

TEST(JackpotCommitter, AGroupIsToldOnlyOnceDurableWhileTheNextIsWritten) {
  FakeStorage storage;
  storage.DeferSyncs();
  JackpotCommitter committer(storage, 0, JackpotCommitter::Mode::kGroup);
  std::vector<std::pair<std::string, bool>> commits;
  std::mutex commits_mutex;
  committer.set_commit_observer([&](std::size_t requests, bool ok) {
    std::lock_guard lock(commits_mutex);
    commits.emplace_back(std::to_string(requests), ok);
  });
  auto first = std::async(std::launch::async, [&] { return committer.Submit(Contribution(1)).amount; });
  storage.AwaitCommits(1);
  // The writer does not wait for the first group's sync: the second group is written meanwhile.
  auto second = std::async(std::launch::async, [&] { return committer.Submit(Contribution(2)).amount; });
  EXPECT_TRUE(storage.AwaitCommitsFor(2)) << "the writer waited for the sync";
  EXPECT_TRUE(storage.AwaitWaiterFor(1)) << "nobody waits for the group's sync";
  EXPECT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "told before durable";

  storage.MakeDurable(1);
  EXPECT_EQ(first.get(), 1);
  EXPECT_TRUE(storage.AwaitWaiterFor(2)) << "nobody waits for the group's sync";
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "told before durable";
  // A group whose sync fails is answered with the failure, though it was written.
  storage.MakeDurable(2, 2);
  EXPECT_THROW(second.get(), StorageError);
  committer.Stop();
  EXPECT_EQ(commits, (std::vector<std::pair<std::string, bool>>{{"1", true}, {"1", false}}));
}

TEST(JackpotCommitter, PerRequestModeCommitsEachRequestAlone) {
  FakeStorage storage;
  JackpotCommitter committer(storage, 0, JackpotCommitter::Mode::kPerRequest);
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) callers.emplace_back([&] { committer.Submit(Contribution(1)); });
  for (auto& t : callers) t.join();
  EXPECT_EQ(storage.Batches(), std::vector<std::size_t>(8, 1));
  EXPECT_EQ(storage.JackpotAmount("Game", 0), 8);
}

TEST(JackpotCommitter, AFailedCommitFailsEveryRequestInItAndTheNextOneWorks) {
  FakeStorage storage;
  JackpotCommitter committer(storage, 0, JackpotCommitter::Mode::kGroup);
  storage.FailCommit(2);
  storage.Hold();
  std::thread opener([&] { committer.Submit(Contribution(1)); });
  storage.AwaitCommits(1);
  std::vector<std::thread> callers;
  int failures = 0;
  std::mutex failures_mutex;
  for (int i = 0; i < 5; ++i) {
    callers.emplace_back([&] {
      try {
        committer.Submit(Contribution(100));
      } catch (const StorageError&) {
        std::lock_guard lock(failures_mutex);
        ++failures;
      }
    });
  }
  AwaitPending(committer, 5);
  storage.Release();
  opener.join();
  for (auto& t : callers) t.join();
  EXPECT_EQ(failures, 5);
  EXPECT_EQ(committer.Submit(Contribution(2)).amount, 3);
}

TEST(JackpotCommitter, StopCommitsWhatIsPendingThenRefusesNewRequests) {
  FakeStorage storage;
  JackpotCommitter committer(storage, 0, JackpotCommitter::Mode::kGroup);
  storage.Hold();
  std::vector<std::thread> callers;
  callers.emplace_back([&] { committer.Submit(Contribution(5)); });
  storage.AwaitCommits(1);
  for (int i = 0; i < 3; ++i) callers.emplace_back([&] { committer.Submit(Contribution(5)); });
  AwaitPending(committer, 3);
  std::thread stopper([&] { committer.Stop(); });
  storage.Release();
  stopper.join();
  for (auto& t : callers) t.join();
  EXPECT_EQ(storage.Batches(), (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(storage.JackpotAmount("Game", 0), 20);
  EXPECT_THROW(committer.Submit(Contribution(5)), std::runtime_error);
}

}  // namespace
