#pragma once
// A bounded pool of database connections, one lent to each thread that needs one. Connections
// are opened on demand up to a limit (further callers wait for one to come back) and kept for
// reuse; a broken one is discarded instead of being returned.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace server {

template <class Connection>
class ConnectionPool {
 public:
  // A borrowed connection; it goes back to the pool when the lease ends, unless discarded.
  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_->Return(std::move(connection_)); }
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }
    // Closes the connection instead of returning it (after it broke).
    void Discard() { connection_.reset(); }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  // `open` makes a new connection or throws; at most `max_open` exist at once.
  ConnectionPool(std::function<std::unique_ptr<Connection>()> open, std::size_t max_open)
      : open_(std::move(open)), max_open_(max_open) {}

  // Lends an idle connection, opens a new one (which may throw), or waits for one to return.
  Lease Acquire() {
    {
      std::unique_lock lock(mutex_);
      returned_.wait(lock, [this] { return !idle_.empty() || open_count_ < max_open_; });
      if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(connection));
      }
      ++open_count_;
    }
    try {
      return Lease(*this, open_());
    } catch (...) {
      Return(nullptr);
      throw;
    }
  }

 private:
  // Takes a connection back; nothing means it was closed.
  void Return(std::unique_ptr<Connection> connection) {
    {
      std::lock_guard lock(mutex_);
      if (connection) {
        idle_.push_back(std::move(connection));
      } else {
        --open_count_;
      }
    }
    returned_.notify_one();
  }

  std::function<std::unique_ptr<Connection>()> open_;
  const std::size_t max_open_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_count_ = 0;
};

}  // namespace server
