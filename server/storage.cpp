/*
 * Chooses the storage back-end by the URL's prefix, names the metrics counter of a refused write
 * and supplies wall-clock time in microseconds.
 */
#include "storage.h"

#include <chrono>

#include "pg_storage.h"
#include "sqlite_storage.h"

namespace server {

bool IsPostgresUrl(std::string_view url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::unique_ptr<Storage> OpenStorage(const std::string& url, const StoragePolicy& policy) {
  if (IsPostgresUrl(url)) return std::make_unique<PgStorage>(url, policy);
  return std::make_unique<SqliteStorage>(url, policy);
}

const char* RefusalCounter(const Refusal& refusal) {
  // A 403 that names itself "claim_window" is not counted as "quota".
  if (refusal.counted_as) return refusal.counted_as;
  switch (refusal.status) {
    case 403: return "quota";
    case 429: return "rate_limited";
    case 507: return "low_disk";
    default: return "other";
  }
}

std::int64_t WallClockMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace server
