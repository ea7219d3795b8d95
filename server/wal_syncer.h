#pragma once
// Makes the commits of a SQLite database durable on a thread of its own, so that no writer holds
// the write lock while the disk syncs. The connections commit with synchronous=NORMAL (a commit
// is written into the write-ahead log, not synced); each commit then takes a ticket, and one
// sync of the log makes every commit written before it began durable. A caller waits for its
// ticket before it answers, so a reply still promises durability, while the next writer's
// statements run during the sync and one sync serves every commit that came meanwhile.
//
// A failed sync fails every commit it was to cover, and every later one: the kernel may have
// dropped the log's unsynced pages after the failure, and a later sync that succeeds would not
// bring them back (the log's commits are chained, so those after a gap would be lost too). The
// server then answers each write with an error until it is started again.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class WalSyncer {
 public:
  // Syncs `log_path` (a database's "-wal" file), opened at the first sync. A test may give `sync`
  // to stand in for the file's sync (true when it succeeded).
  explicit WalSyncer(std::string log_path, std::function<bool()> sync = nullptr);
  WalSyncer(const WalSyncer&) = delete;
  WalSyncer& operator=(const WalSyncer&) = delete;
  // Syncs what is written, then stops the thread.
  ~WalSyncer();

  // Called right after a commit returned: the ticket that AwaitDurable takes.
  std::uint64_t Written();
  // Returns once the commit of `ticket` is on the disk; throws StorageError when the sync
  // failed. Ticket 0 is durable already.
  void AwaitDurable(std::uint64_t ticket);

  // Syncs so far (for tests and diagnostics).
  std::uint64_t syncs();

 private:
  void Loop();
  // One sync of the log (reopened when the file is not the one open); false when it failed.
  bool SyncLog();

  const std::string log_path_;
  const std::function<bool()> sync_;
  int fd_ = -1;  // of the syncer's thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable synced_;
  std::uint64_t written_ = 0;
  std::uint64_t durable_ = 0;
  std::uint64_t syncs_ = 0;
  bool failed_ = false;
  std::string failure_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
