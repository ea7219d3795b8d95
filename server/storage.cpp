#include "storage.h"

#include "pg_storage.h"
#include "sqlite_storage.h"

namespace server {

bool IsPostgresUrl(std::string_view url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::unique_ptr<Storage> OpenStorage(const std::string& url) {
  if (IsPostgresUrl(url)) return std::make_unique<PgStorage>(url);
  return std::make_unique<SqliteStorage>(url);
}

}  // namespace server
