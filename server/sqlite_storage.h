#pragma once
// Storage in one SQLite file (write-ahead log, full sync, busy timeout), which several server
// processes on one machine may share.

#include <mutex>
#include <string>

#include "connection_pool.h"
#include "storage.h"

namespace server {

class SqliteStorage final : public Storage {
 public:
  // Opens or creates the file at `path` and its schema; throws StorageError.
  explicit SqliteStorage(std::string path);
  ~SqliteStorage() override;

  void SavePlayer(const PlayerRecord& record) override;
  std::vector<RankedPlayer> Ranking(std::string_view game, std::string_view device,
                                    int top) override;
  void SaveAvatar(std::string_view game, std::string_view device, std::string_view jpeg) override;
  std::optional<std::string> LoadAvatar(std::string_view game, std::string_view device) override;
  std::int64_t JackpotAmount(std::string_view game, std::int64_t seed) override;
  std::vector<std::int64_t> ApplyJackpot(std::span<const JackpotRequest> requests,
                                         std::int64_t seed) override;

  class Connection;

 private:
  std::string path_;
  ConnectionPool<Connection> pool_;
  // SQLite allows one writer at a time; writers of this process queue here rather than in
  // SQLite's busy-wait, which is only needed against other processes.
  std::mutex write_mutex_;
};

}  // namespace server
