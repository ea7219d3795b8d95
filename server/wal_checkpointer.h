#pragma once
// Copies a SQLite database's write-ahead log back into the database on a thread of its own, so
// that no commit pays for the copy. SQLite would otherwise run it inside the commit that crosses
// its mark, while that commit holds the write lock: the jackpot's writer, whose requests wait for
// their commit, would then wait for the copy and its two disk syncs as well.
//
// Each connection of the process is watched: its commits tell how long the log is, and SQLite's
// own checkpoints are off on it. Once the log holds `pages` pages, a passive checkpoint copies
// what no reader still needs (it never waits for readers or writers, and never holds writers up);
// the next writer then starts the log over from its beginning, so that the file stops growing.
// Writers that commit without a pause leave it no such moment, though: the log then grows on
// (it grew to 2 GB while 64 connections registered players), so a commit that finds the log at
// `restart_pages` copies the rest itself, as SQLite would, and the next transaction of its
// connection starts the log over. By then the thread has copied nearly all of it.
// Servers in other processes on the same file run checkpointers of their own; one at a time
// works, the others find nothing left to copy.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace server {

class WalCheckpointer {
 public:
  static constexpr int kDefaultPages = 1000;  // 4 MB of 4 KiB pages
  static constexpr int kDefaultRestartPages = 10000;  // 40 MB

  // Opens a connection of its own to the database at `path`, creating the file if need be (throws
  // StorageError), and starts the thread.
  explicit WalCheckpointer(const std::string& path, int pages = kDefaultPages,
                           int restart_pages = kDefaultRestartPages);
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;
  // Stops the thread and closes the connection (the last connection's close copies the whole log).
  ~WalCheckpointer();

  // Turns SQLite's own checkpoints on commit off for `db` and has its commits wake this thread
  // (or, past `restart_pages`, copy the log themselves). The connection must be closed before
  // this is destroyed.
  void Watch(sqlite3* db);

  // Checkpoints run so far, and how many of them copied the whole log (for tests and diagnostics).
  std::uint64_t checkpoints() const { return checkpoints_.load(); }
  std::uint64_t complete_checkpoints() const { return complete_.load(); }
  std::uint64_t commit_checkpoints() const { return commit_checkpoints_.load(); }  // run by commits
  // Waits until no checkpoint is due or running (for tests).
  void AwaitIdle();

 private:
  static int OnCommit(void* self, sqlite3* db, const char* schema, int log_pages);
  void Loop();

  const int pages_;
  const int restart_pages_;
  // The log's length after the last checkpoint: a log that could not start over is copied again
  // once it has grown by `pages_` more, not after every commit.
  std::atomic<int> checkpointed_log_{0};
  std::atomic<int> seen_log_{0};  // after the last commit
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
  bool running_ = false;
  bool stopping_ = false;
  std::condition_variable idle_;
  std::atomic<std::uint64_t> checkpoints_{0};
  std::atomic<std::uint64_t> complete_{0};
  std::atomic<std::uint64_t> commit_checkpoints_{0};
  std::thread thread_;
};

}  // namespace server
