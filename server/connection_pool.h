#pragma once
// A pool of database connections, one lent to each thread that needs one. Connections are opened
// on demand and kept for reuse; a broken one is discarded instead of being returned.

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
    ~Lease() {
      if (connection_) pool_->Return(std::move(connection_));
    }
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }
    // Closes the connection instead of returning it (after it broke).
    void Discard() { connection_.reset(); }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  // `open` makes a new connection or throws; at most `max_idle` connections are kept for reuse.
  ConnectionPool(std::function<std::unique_ptr<Connection>()> open, std::size_t max_idle)
      : open_(std::move(open)), max_idle_(max_idle) {}

  // Lends an idle connection, or opens a new one (which may throw).
  Lease Acquire() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(connection));
      }
    }
    return Lease(*this, open_());
  }

 private:
  void Return(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < max_idle_) idle_.push_back(std::move(connection));
  }

  std::function<std::unique_ptr<Connection>()> open_;
  std::size_t max_idle_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace server
