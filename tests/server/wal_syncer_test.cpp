// The log's syncs: a commit is durable only after a sync that began once it was written, one sync
// serves every commit written before it began, and after a failed sync no commit is durable.

#include "wal_syncer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>

#include "storage.h"
#include "support.h"

namespace {

using server::StorageError;
using server::WalSyncer;

// Stands in for the disk: each sync waits until the test lets it finish, with the outcome given.
class HeldSyncs {
 public:
  bool Sync() {
    std::unique_lock lock(mutex_);
    ++begun_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_ >= begun_; });
    return outcome_;
  }
  // Waits until `count` syncs have begun (false when they did not for long).
  bool AwaitBegun(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return begun_ >= count; });
  }
  // Lets the sync in progress finish with `ok`.
  void Finish(bool ok = true) {
    std::lock_guard lock(mutex_);
    outcome_ = ok;
    ++released_;
    changed_.notify_all();
  }
  int begun() {
    std::lock_guard lock(mutex_);
    return begun_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int begun_ = 0;
  int released_ = 0;
  bool outcome_ = true;
};

bool Waits(std::future<void>& awaited) { return awaited.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; }

TEST(WalSyncer, ACommitIsDurableOnlyAfterASyncThatBeganOnceItWasWritten) {
  HeldSyncs disk;
  WalSyncer syncer("unused", [&disk] { return disk.Sync(); });
  const std::uint64_t first = syncer.Written();
  ASSERT_TRUE(disk.AwaitBegun(1));
  // Written while the first sync runs: that sync may have missed them.
  const std::uint64_t second = syncer.Written();
  const std::uint64_t third = syncer.Written();
  auto first_durable = std::async(std::launch::async, [&] { syncer.AwaitDurable(first); });
  auto third_durable = std::async(std::launch::async, [&] { syncer.AwaitDurable(third); });
  EXPECT_TRUE(Waits(first_durable));

  disk.Finish();
  first_durable.get();
  ASSERT_TRUE(disk.AwaitBegun(2)) << "commits written during a sync were taken for synced by it";
  EXPECT_TRUE(Waits(third_durable));
  disk.Finish();
  third_durable.get();
  syncer.AwaitDurable(second);
  EXPECT_EQ(disk.begun(), 2);
  EXPECT_EQ(syncer.syncs(), 2u);
  syncer.AwaitDurable(0);  // nothing to wait for
}

TEST(WalSyncer, AfterAFailedSyncNoCommitIsDurableAgain) {
  HeldSyncs disk;
  WalSyncer syncer("the log", [&disk] { return disk.Sync(); });
  const std::uint64_t before = syncer.Written();
  disk.Finish(true);
  syncer.AwaitDurable(before);

  const std::uint64_t lost = syncer.Written();
  ASSERT_TRUE(disk.AwaitBegun(2));
  disk.Finish(false);
  EXPECT_THROW(syncer.AwaitDurable(lost), StorageError);
  // The next sync succeeds, but what the failed one was to sync may be gone: later commits are
  // not answered as durable either. What was durable before stays so.
  const std::uint64_t later = syncer.Written();
  ASSERT_TRUE(disk.AwaitBegun(3));
  disk.Finish(true);
  EXPECT_THROW(syncer.AwaitDurable(later), StorageError);
  syncer.AwaitDurable(before);
}

TEST(WalSyncer, SyncsTheRealFileAndFailsWhenItCannotBeOpened) {
  const server_test::TempDir temp("wal-syncer");
  const std::filesystem::path dir = temp.path();
  const std::filesystem::path log = dir / "db-wal";
  std::ofstream(log) << "frames";
  {
    WalSyncer syncer(log.string());
    const std::uint64_t ticket = syncer.Written();
    syncer.AwaitDurable(ticket);
    EXPECT_EQ(syncer.syncs(), 1u);
  }
  WalSyncer missing((dir / "no such dir" / "db-wal").string());
  const std::uint64_t ticket = missing.Written();
  try {
    missing.AwaitDurable(ticket);
    ADD_FAILURE() << "a log that cannot be opened was taken for synced";
  } catch (const StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot sync the write-ahead log"), std::string::npos) << e.what();
  }
}

}  // namespace
