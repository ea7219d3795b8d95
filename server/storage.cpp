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

std::int64_t WallClockMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace server
