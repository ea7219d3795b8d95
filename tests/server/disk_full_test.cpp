// A server whose disk fills. While the free space is below what the server keeps, new records
// and avatars are refused with 507 and the jackpot goes on; when the disk is full indeed (here a
// file size limit, which needs no privileges, stands for it), writes fail with 503 and nothing
// that was answered is lost or damaged.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "game_client.h"

namespace server_test {
namespace {

// A noisy picture, which no encoding makes small.
std::string Noise(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> rgb(256 * 128 * 3);
  for (auto& c : rgb) c = static_cast<unsigned char>(rng());
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), 256, 0, 128, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return jpeg;
}

TEST(DiskFull, BelowTheKeptFreeSpaceNewRecordsAndAvatarsWaitWhileTheJackpotGoesOn) {
  const TempDir dir;
  struct statvfs fs {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
  // The most the option keeps, far above what the disk has, so that other processes freeing
  // space meanwhile cannot lift the disk over it.
  const std::uint64_t kept_mb = std::uint64_t{1} << 20;
  const std::uint64_t free_mb = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize >> 20;
  if (free_mb * 2 > kept_mb) GTEST_SKIP() << "more free disk here than the option can keep";
  const std::string db = dir.path() + "/s.db";
  {
    ServerProcess server({"--db", db});
    auto client = server.Client();
    Update(*client, "Game", Player{.device = "old", .credit = "1"});
    EXPECT_EQ(Jackpot(*client, "Game", "100", false), "10000100");
  }
  // The same server, told to keep more free space than the disk has.
  ServerProcess server({"--db", db, "--min-free-disk", std::to_string(kept_mb)});
  auto client = server.Client();
  const auto fresh = PostForm(*client, "/SLOTs/PHP/Control.php", RecordFields("update", "Game", Player{.device = "new"}));
  EXPECT_EQ(fresh->status, 507);
  EXPECT_EQ(UploadAvatar(*client, "Game", "old", MakeJpeg(64, 64))->status, 507);
  EXPECT_EQ(client->Get("/SLOTs/PHP/avatars/Game/old.jpg")->status, 404);
  // A record already there is kept up to date, and the jackpot keeps its room, new pools included.
  EXPECT_EQ(Update(*client, "Game", Player{.device = "old", .credit = "2"}), "Done");
  EXPECT_EQ(Jackpot(*client, "Game", "5", false), "10000105");
  EXPECT_EQ(Jackpot(*client, "Game2", "5", false), "10000005");
  EXPECT_EQ(Jackpot(*client, "Game", "0", true), "10000105");
  const auto ranking = GetRank(*client, "Game", Player{.device = "old", .credit = "2"});
  ASSERT_EQ(ranking["Items"].size(), 1u);
  EXPECT_EQ(ranking["Items"][0]["Credit"], "2");
}

// Limits the size of the files that processes started meanwhile may write (here: the server's).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = std::min(bytes, saved_.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST(DiskFull, AFullDiskLosesNoAnsweredWriteAndTheServerRecovers) {
  const TempDir dir;
  const std::string db = dir.path() + "/s.db";
  const std::vector<std::string> args{"--db", db, "--no-rate-limits", "--min-free-disk", "0"};
  std::vector<std::string> answered_avatars;
  std::int64_t answered_adds = 0, sent_adds = 0;
  int refused = 0;
  {
    std::unique_ptr<ServerProcess> server;
    {
      const FileSizeLimit limit(3 << 20);  // no file of the database may pass 3 MiB
      server = std::make_unique<ServerProcess>(args);
    }
    auto client = server->Client();
    EXPECT_EQ(Jackpot(*client, "Game", "1", false), "10000001");
    answered_adds = sent_adds = 1;
    // Avatars of new devices, each with a contribution, until writes fail for a while.
    for (int i = 0; i < 2000 && refused < 20; ++i) {
      // (std::string().append: GCC 12 at -O3 warns falsely of overlapping copies in "literal" + string.)
      const std::string device = std::string("d").append(std::to_string(i));
      const auto up = UploadAvatar(*client, "Game", device, Noise(static_cast<std::uint32_t>(i)));
      ASSERT_TRUE(up);
      if (up->status == 200) {
        answered_avatars.push_back(device);
      } else {
        EXPECT_EQ(up->status, 503) << up->body;
        ++refused;
      }
      ++sent_adds;
      const auto add = PostForm(*client, "/SLOTs/PHP/jackpot.php", {{"name", "Game"}, {"add", "1"}, {"isJackpot", "False"}});
      ASSERT_TRUE(add);
      if (add->status == 200) {
        ++answered_adds;
      } else {
        EXPECT_EQ(add->status, 503) << add->body;
      }
    }
    ASSERT_EQ(refused, 20) << "the disk never filled";
    ASSERT_GT(answered_avatars.size(), 10u);
    // The server still answers what it can.
    EXPECT_EQ(client->Get("/healthz")->status, 200);
    EXPECT_EQ(client->Get("/SLOTs/PHP/avatars/Game/" + answered_avatars.front() + ".jpg")->status, 200);
  }
  // With room again: the database is whole and holds every answered write.
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(handle);

  ServerProcess server(args);
  auto client = server.Client();
  for (const std::string& device : answered_avatars) {
    EXPECT_EQ(client->Get("/SLOTs/PHP/avatars/Game/" + device + ".jpg")->status, 200) << "an answered avatar is lost";
  }
  const std::int64_t pool = std::stoll(Jackpot(*client, "Game", "0", false)) - 10'000'000;
  EXPECT_GE(pool, answered_adds) << "an answered contribution is lost";
  EXPECT_LE(pool, sent_adds);
  EXPECT_EQ(UploadAvatar(*client, "Game", "after", MakeJpeg(64, 64))->body, "Done");
  std::printf("disk full test: %zu avatars and %lld contributions answered before the disk filled, %d refused\n",
              answered_avatars.size(), static_cast<long long>(answered_adds), refused);
}

}  // namespace
}  // namespace server_test
