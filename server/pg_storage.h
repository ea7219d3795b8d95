#pragma once
// Storage in a PostgreSQL database, which any number of server processes may share. Rows are
// locked in one order by every transaction (jackpot pools, rate buckets, games, totals), so that
// two servers never wait for each other in a cycle.

#include <memory>
#include <mutex>
#include <string>

#include "connection_pool.h"
#include "housekeeping.h"
#include "storage.h"
#include "top_ten_cache.h"

namespace server {

class PgStorage final : public Storage {
 public:
  // Connects to `url` ("postgresql://…", libpq syntax) and creates or upgrades the schema if
  // needed; throws StorageError.
  PgStorage(std::string url, const StoragePolicy& policy);
  ~PgStorage() override;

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
  void Housekeep(std::int64_t now_us) override;

  class Connection;

 private:
  std::string url_;
  StoragePolicy policy_;
  ConnectionPool<Connection> pool_;
  TopTenCache top_cache_;
  // The jackpot's writer has a connection of its own: readers holding every pooled one never
  // keep it waiting.
  std::mutex jackpot_mutex_;
  std::unique_ptr<Connection> jackpot_db_;
  PruneSchedule prune_;  // of the housekeeping thread
};

}  // namespace server
