#pragma once
// Storage in a PostgreSQL database, which any number of server processes may share.

#include <string>

#include "connection_pool.h"
#include "storage.h"

namespace server {

class PgStorage final : public Storage {
 public:
  // Connects to `url` ("postgresql://…", libpq syntax) and creates the schema if needed;
  // throws StorageError.
  explicit PgStorage(std::string url);
  ~PgStorage() override;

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
  std::string url_;
  ConnectionPool<Connection> pool_;
};

}  // namespace server
