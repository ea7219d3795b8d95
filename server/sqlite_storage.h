#pragma once
// Storage in one SQLite file (write-ahead log, full sync, busy timeout), which several server
// processes on one machine may share.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "connection_pool.h"
#include "housekeeping.h"
#include "storage.h"
#include "top_ten_cache.h"
#include "wal_checkpointer.h"
#include "wal_syncer.h"

namespace server {

// SQLite allows one writer at a time. The writers of this process queue here rather than in
// SQLite's busy-wait (only needed against other processes), and the jackpot's commits go first:
// a record or an avatar being written delays them by at most its own transaction. Urgent and
// other writers that both wait take turns, so that neither waits for ever.
class WriteLock {
 public:
  void Lock(bool urgent);
  void Unlock();
  // Writers waiting for the lock (for tests and diagnostics).
  int Waiting();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool held_urgent_ = false;
  bool others_turn_ = false;  // the next holder is one of the other writers
  int urgent_waiting_ = 0;
  int others_waiting_ = 0;
  int waiting_ = 0;
};

class SqliteStorage final : public Storage {
 public:
  // Opens or creates the file at `path` and its schema (upgrading an older one); throws
  // StorageError.
  SqliteStorage(std::string path, const StoragePolicy& policy);
  ~SqliteStorage() override;

  std::vector<std::optional<Refusal>> SavePlayers(std::span<const RecordWrite> writes, std::int64_t now_us) override;
  RankingView ReadRanking(std::string_view game, std::string_view device, int top) override;
  std::optional<Refusal> Charge(std::span<const RateCharge> charges, std::int64_t now_us) override;
  std::optional<Refusal> SaveAvatar(std::string_view game, std::string_view device, std::string_view jpeg) override;
  std::optional<AvatarRow> LoadAvatar(std::string_view game, std::string_view device) override;
  void ReplaceOldAvatar(std::string_view game, std::string_view device,
                        std::optional<std::string_view> jpeg) override;
  std::int64_t JackpotAmount(std::string_view game, std::int64_t seed) override;
  std::vector<JackpotAnswer> ApplyJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                                          std::int64_t now_us) override;
  WrittenJackpot WriteJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                              std::int64_t now_us) override;
  void AwaitDurable(std::uint64_t sync) override;
  void Housekeep(std::int64_t now_us) override;

  class Connection;

 private:
  // Charges and saves one record inside the open transaction of `db`; a refusal leaves what it
  // wrote for the caller to roll back.
  std::optional<Refusal> SaveRecordIn(Connection& db, const RecordWrite& write, std::int64_t now_us);
  // True when the database's file system has less free space than the policy keeps.
  bool LowOnDisk() const;

  // SQLite's process-wide settings, made before the first connection opens (they take effect
  // only then).
  struct LibrarySetup {
    LibrarySetup();
  } library_;
  std::string path_;
  StoragePolicy policy_;
  // Outlives every connection it watches.
  WalCheckpointer checkpointer_;
  // Syncs the log for every connection's commits; outlives them too.
  WalSyncer syncer_;
  ConnectionPool<Connection> pool_;
  WriteLock write_lock_;
  TopTenCache top_cache_;
  // The jackpot's writer has a connection of its own: readers holding every pooled one never
  // keep it waiting.
  std::mutex jackpot_mutex_;
  std::unique_ptr<Connection> jackpot_db_;
  PruneSchedule prune_;  // of the housekeeping thread
  // Record groups being saved, from before their commit until it is durable: a ranking read that
  // may have seen a commit not yet synced waits for a sync before it answers.
  std::atomic<int> records_in_flight_{0};
};

}  // namespace server
