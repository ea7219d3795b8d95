/*
 * Hands out numbered tickets for commits and lets one background thread sync the log for as many
 * of them as have gathered. Written raises the counter and wakes the thread; Loop notes the
 * counter, syncs without holding the mutex, then publishes the outcome that AwaitDurable waits
 * for. The mutex guards the counters and the failure state, while the file descriptor is the
 * thread's alone until the destructor has joined it.
 */
#include "wal_syncer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "storage.h"

namespace server {

WalSyncer::WalSyncer(std::string log_path, std::function<bool()> sync)
    : log_path_(std::move(log_path)), sync_(std::move(sync)) {
  thread_ = std::thread([this] { Loop(); });
}

WalSyncer::~WalSyncer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  if (fd_ >= 0) close(fd_);
}

std::uint64_t WalSyncer::Written() {
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex_);
    ticket = ++written_;
  }
  wake_.notify_one();
  return ticket;
}

void WalSyncer::AwaitDurable(std::uint64_t ticket) {
  std::unique_lock lock(mutex_);
  synced_.wait(lock, [&] { return durable_ >= ticket || failed_; });
  // Tickets covered before a failure still pass, since durable_ keeps its last good value; those
  // above it throw.
  if (durable_ < ticket) throw StorageError(failure_);
}

std::uint64_t WalSyncer::syncs() {
  std::lock_guard lock(mutex_);
  return syncs_;
}

bool WalSyncer::SyncLog() {
  if (sync_) {
    if (sync_()) return true;
    std::lock_guard lock(mutex_);
    failure_ = "cannot sync the write-ahead log " + log_path_;
    return false;
  }
  // The log is the same file while any connection has the database open; should it have been
  // made anew, the open descriptor would sync the old one.
  struct stat named {}, opened {};
  if (fd_ >= 0 && (stat(log_path_.c_str(), &named) != 0 || fstat(fd_, &opened) != 0 || named.st_ino != opened.st_ino ||
                   named.st_dev != opened.st_dev)) {
    close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) fd_ = open(log_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 || fdatasync(fd_) != 0) {
    const int error = errno;
    std::lock_guard lock(mutex_);
    failure_ = "cannot sync the write-ahead log " + log_path_ + ": " + std::strerror(error);
    return false;
  }
  return true;
}

void WalSyncer::Loop() {
  std::uint64_t attempted = 0;  // written commits that a sync has covered, or failed to
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || written_ > attempted; });
    if (written_ == attempted) return;  // stopping, and everything written is synced
    // The target is fixed before the sync begins: with written_ at 3, commits 4 and 5 arriving
    // meanwhile may miss this sync, so the next round takes 5 and covers both.
    const std::uint64_t target = written_;
    lock.unlock();
    const bool ok = SyncLog();
    lock.lock();
    // Advances after a failed sync too, or the loop would retry without pause and the destructor's
    // join would never return.
    attempted = target;
    ++syncs_;
    if (!ok && !failed_) {
      failed_ = true;
      std::fprintf(stderr, "slots-server: %s; no write is answered as durable until the server starts again\n",
                   failure_.c_str());
    }
    if (!failed_) durable_ = target;
    synced_.notify_all();
  }
}

}  // namespace server
