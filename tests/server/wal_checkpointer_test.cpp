// The write-ahead log is copied back by the checkpointer's thread, not by the commits: a watched
// connection's commits leave the copy to it, and the log starts over instead of growing; only a
// log that grew too long is copied by a commit.

#include "wal_checkpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "support.h"

namespace server_test {
namespace {

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

TEST(WalCheckpointer, CopiesTheLogOffTheCommitsSoThatItStartsOver) {
  const TempDir dir;
  const std::string path = dir.path() + "/c.db";
  constexpr int kPages = 10;
  server::WalCheckpointer checkpointer(path, kPages);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, "PRAGMA synchronous=OFF");  // the disk's speed is not what is tested
  Exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, text TEXT)");
  checkpointer.Watch(db);

  // Each commit writes a page or two; after each, the test lets a copy that fell due finish, so
  // that the log's length does not depend on how soon the thread runs.
  const std::string row(3000, 'x');
  for (int i = 0; i < 300; ++i) {
    Exec(db, "INSERT INTO t (text) VALUES ('" + row + "')");
    checkpointer.AwaitIdle();
  }
  EXPECT_GE(checkpointer.checkpoints(), 10u);
  EXPECT_EQ(checkpointer.complete_checkpoints(), checkpointer.checkpoints()) << "no reader held the log back";
  // 300 commits of a page or more each; the log file never grew much past the mark.
  EXPECT_LE(std::filesystem::file_size(path + "-wal"), 4096u * (2 * kPages + 4));
  sqlite3_close(db);
}

// Writers that never pause leave the thread's copies no moment at which the log can start over;
// a commit that finds the log at the second mark copies the rest itself.
TEST(WalCheckpointer, ACommitThatFindsTheLogTooLongCopiesItSoThatItStartsOver) {
  const TempDir dir;
  const std::string path = dir.path() + "/c.db";
  constexpr int kRestartPages = 30;
  server::WalCheckpointer checkpointer(path, 1'000'000, kRestartPages);  // the thread never copies
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, text TEXT)");
  checkpointer.Watch(db);
  const std::string row(3000, 'x');
  for (int i = 0; i < 300; ++i) Exec(db, "INSERT INTO t (text) VALUES ('" + row + "')");
  EXPECT_EQ(checkpointer.checkpoints(), 0u);
  EXPECT_GE(checkpointer.commit_checkpoints(), 10u);
  EXPECT_LE(std::filesystem::file_size(path + "-wal"), 4096u * (kRestartPages + 8));
  sqlite3_close(db);
}

}  // namespace
}  // namespace server_test
