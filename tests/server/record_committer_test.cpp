// Grouped record commits: posts that arrive while a commit runs are saved together in the next
// one, each caller gets its own outcome only once its group is committed, and a failed group
// fails each of its posts and saves none.

#include "record_committer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "storage.h"

namespace {

using server::RecordCommitter;
using server::RecordWrite;
using server::Refusal;
using server::StorageError;

// Storage that keeps the saved devices, records each group's size, can hold a group until
// released, can be told to fail a group, and refuses the device "over".
class FakeStorage final : public server::Storage {
 public:
  std::vector<std::optional<Refusal>> SavePlayers(std::span<const RecordWrite> writes, std::int64_t) override {
    std::unique_lock lock(mutex_);
    groups_.push_back(writes.size());
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hold_; });
    if (groups_.size() == fail_group_) throw StorageError("disk full");
    std::vector<std::optional<Refusal>> outcomes;
    for (const RecordWrite& w : writes) {
      if (w.record.device == "over") {
        outcomes.push_back(Refusal{403, "quota: full", 0});
      } else {
        saved_.insert(w.record.device);
        outcomes.emplace_back();
      }
    }
    return outcomes;
  }
  server::RankingView ReadRanking(std::string_view, std::string_view, int) override {
    return {std::make_shared<const server::TopRows>(), std::nullopt};
  }
  std::optional<Refusal> Charge(std::span<const server::RateCharge>, std::int64_t) override { return std::nullopt; }
  std::optional<Refusal> SaveAvatar(std::string_view, std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<server::AvatarRow> LoadAvatar(std::string_view, std::string_view) override { return std::nullopt; }
  void ReplaceOldAvatar(std::string_view, std::string_view, std::optional<std::string_view>) override {}
  std::int64_t JackpotAmount(std::string_view, std::int64_t seed) override { return seed; }
  std::vector<server::JackpotAnswer> ApplyJackpot(std::span<const server::JackpotRequest>, std::int64_t,
                                                  std::int64_t) override {
    return {};
  }
  void Housekeep(std::int64_t) override {}

  void Hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }
  void FailGroup(std::size_t number) {
    std::lock_guard lock(mutex_);
    fail_group_ = number;
  }
  // Waits until `count` groups have started.
  void AwaitGroups(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return groups_.size() >= count; });
  }
  std::vector<std::size_t> groups() {
    std::lock_guard lock(mutex_);
    return groups_;
  }
  std::set<std::string> saved() {
    std::lock_guard lock(mutex_);
    return saved_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  std::size_t fail_group_ = 0;
  std::vector<std::size_t> groups_;
  std::set<std::string> saved_;
};

RecordWrite Post(const std::string& device) {
  RecordWrite write;
  write.record.game = "Game";
  write.record.device = device;
  return write;
}

// Submits the posts of `devices` from a thread each, once the first group is held; returns the
// threads and counts the answers in `answered`, outcomes (or "error") in `outcomes`.
struct Callers {
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> outcomes;

  void Start(RecordCommitter& committer, const std::vector<std::string>& devices) {
    for (const std::string& device : devices) {
      threads.emplace_back([this, &committer, device] {
        std::string outcome;
        try {
          const auto refusal = committer.Submit(Post(device));
          outcome = refusal ? std::to_string(refusal->status) : "saved";
        } catch (const StorageError&) {
          outcome = "error";
        }
        ++answered;
        std::lock_guard lock(mutex);
        outcomes.emplace_back(device, outcome);
      });
    }
  }
  void Join() {
    for (auto& t : threads) t.join();
  }
};

TEST(RecordCommitterTest, PostsArrivingDuringACommitAreSavedTogetherAndEachAnsweredOnceCommitted) {
  FakeStorage storage;
  RecordCommitter committer(storage);
  storage.Hold();
  Callers first;
  first.Start(committer, {"a"});
  storage.AwaitGroups(1);
  Callers rest;
  rest.Start(committer, {"b", "c", "over", "d"});
  // They wait for the held commit; nobody is answered before their commit.
  for (int i = 0; i < 200 && committer.Waiting() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(committer.Waiting(), 4u);
  EXPECT_EQ(first.answered + rest.answered, 0);
  storage.Release();
  first.Join();
  rest.Join();
  EXPECT_EQ(storage.groups(), (std::vector<std::size_t>{1, 4}));
  std::map<std::string, std::string> outcomes(rest.outcomes.begin(), rest.outcomes.end());
  EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{"b", "saved"}, {"c", "saved"}, {"over", "403"}, {"d", "saved"}}));
  EXPECT_EQ(storage.saved(), (std::set<std::string>{"a", "b", "c", "d"}));
}

TEST(RecordCommitterTest, AFailedGroupFailsEachOfItsPostsAndTheNextGroupGoesOn) {
  FakeStorage storage;
  RecordCommitter committer(storage);
  storage.FailGroup(2);
  storage.Hold();
  Callers first;
  first.Start(committer, {"a"});
  storage.AwaitGroups(1);
  Callers failed;
  failed.Start(committer, {"b", "c", "d"});
  for (int i = 0; i < 200 && committer.Waiting() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  storage.Release();
  first.Join();
  failed.Join();
  for (const auto& [device, outcome] : failed.outcomes) EXPECT_EQ(outcome, "error") << device;
  EXPECT_EQ(committer.Submit(Post("e")), std::nullopt);
  EXPECT_EQ(storage.saved(), (std::set<std::string>{"a", "e"}));
  committer.Stop();
  EXPECT_THROW(committer.Submit(Post("f")), std::runtime_error);
}

TEST(RecordCommitterTest, SeveralWritersSaveAGroupWhileAnotherOnesCommitIsStillRunning) {
  FakeStorage storage;
  RecordCommitter committer(storage, server::WallClockMicros, 2);
  storage.Hold();
  Callers first;
  first.Start(committer, {"a"});
  storage.AwaitGroups(1);
  Callers second;
  second.Start(committer, {"b"});
  // The second writer takes it (one writer would wait for the held group).
  for (int i = 0; i < 1000 && storage.groups().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::size_t started = storage.groups().size();
  EXPECT_EQ(first.answered + second.answered, 0) << "both are held, neither answered";
  storage.Release();
  EXPECT_EQ(started, 2u) << "the second group waited for the first";
  first.Join();
  second.Join();
  EXPECT_EQ(storage.groups(), (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(storage.saved(), (std::set<std::string>{"a", "b"}));
  committer.Stop();
  EXPECT_THROW(committer.Submit(Post("c")), std::runtime_error);
}

}  // namespace
