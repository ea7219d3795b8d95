#include "wal_checkpointer.h"

#include <sqlite3.h>

#include <cstdio>

#include "storage.h"

namespace server {

WalCheckpointer::WalCheckpointer(const std::string& path, int pages, int restart_pages)
    : pages_(pages), restart_pages_(restart_pages) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    throw StorageError("cannot open SQLite database " + path + ": " + why);
  }
  // In write-ahead mode from the start (a connection opened before the database was switched to
  // it would find no log to copy); the copy syncs the database as the commits sync the log.
  char* error = nullptr;
  if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    sqlite3_close(db_);
    throw StorageError("SQLite: " + why);
  }
  thread_ = std::thread([this] { Loop(); });
}

WalCheckpointer::~WalCheckpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_close(db_);
}

void WalCheckpointer::Watch(sqlite3* db) { sqlite3_wal_hook(db, &WalCheckpointer::OnCommit, this); }

// Runs on the committing thread, after its commit (and the release of the write lock): most often
// only a look at the log's length and a wake-up.
int WalCheckpointer::OnCommit(void* self, sqlite3* db, const char* schema, int log_pages) {
  auto* checkpointer = static_cast<WalCheckpointer*>(self);
  const int seen = checkpointer->seen_log_.exchange(log_pages, std::memory_order_relaxed);
  int last = checkpointer->checkpointed_log_.load(std::memory_order_relaxed);
  if (log_pages < seen || log_pages < last) {  // the log has started over
    checkpointer->checkpointed_log_.store(0, std::memory_order_relaxed);
    last = 0;
  }
  if (log_pages >= checkpointer->restart_pages_) {
    int log = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK && log >= 0) {
      checkpointer->checkpointed_log_.store(log, std::memory_order_relaxed);
      ++checkpointer->commit_checkpoints_;
    }
    return SQLITE_OK;
  }
  if (log_pages - last >= checkpointer->pages_) {
    {
      std::lock_guard lock(checkpointer->mutex_);
      checkpointer->due_ = true;
    }
    checkpointer->wake_.notify_one();
  }
  return SQLITE_OK;
}

void WalCheckpointer::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return due_ || stopping_; });
    if (stopping_) return;
    due_ = false;
    running_ = true;
    lock.unlock();
    int log = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    // SQLITE_BUSY: another process's checkpoint is running; its copy serves as well.
    if (rc == SQLITE_OK && log >= 0) {
      checkpointed_log_.store(log, std::memory_order_relaxed);
      ++checkpoints_;
      if (copied == log) ++complete_;
    } else if (rc != SQLITE_BUSY) {
      std::fprintf(stderr, "slots-server: checkpoint of the write-ahead log: %s\n", sqlite3_errmsg(db_));
    }
    lock.lock();
    running_ = false;
    if (!due_) idle_.notify_all();
  }
}

void WalCheckpointer::AwaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !due_ && !running_; });
}

}  // namespace server
