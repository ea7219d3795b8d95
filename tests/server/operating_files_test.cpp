// The files an operator installs beside the server: the systemd unit (checked by
// systemd-analyze, hardened, and starting the server with options it has) and the OpenAPI
// description of the wire protocol (validated and held against the real server's answers by
// server/api/check-api.mjs, on the Node modules pinned in server/api/package-lock.json).

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "game_client.h"
#include "pg_cluster.h"

namespace server_test {
namespace {

const std::string kSource = SLOTS_SOURCE_DIR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unit with its ExecStart pointed at the server under test.
std::string UnitForTest(const std::string& dir) {
  std::string unit = ReadFile(kSource + "/server/deploy/slots-server.service");
  EXPECT_NE(unit.find("ExecStart=/usr/local/bin/slots-server "), std::string::npos);
  unit = std::regex_replace(unit, std::regex("ExecStart=/usr/local/bin/slots-server"), "ExecStart=" + ServerBinary());
  const std::string path = dir + "/slots-server.service";
  std::ofstream(path) << unit;
  return path;
}

TEST(SystemdUnitTest, VerifiesCleanlyAndIsHardened) {
  TempDir dir;
  const std::string unit = UnitForTest(dir.path());
  // Any complaint (an unknown key, a missing binary) fails: systemd-analyze only warns of some.
  const CommandResult verify = RunCommand({"systemd-analyze", "verify", unit});
  EXPECT_EQ(verify.exit_code, 0) << verify.output;
  EXPECT_EQ(verify.output, "");

  const CommandResult security = RunCommand({"systemd-analyze", "security", "--offline=true", unit});
  EXPECT_EQ(security.exit_code, 0) << security.output;
  std::smatch level;
  ASSERT_TRUE(std::regex_search(security.output, level, std::regex("Overall exposure level for [^:]*: ([0-9.]+)")))
      << security.output;
  // 0 is the most confined, 10 the least; under 2 systemd calls it "OK".
  EXPECT_LE(std::stod(level[1]), 2.0) << security.output;
}

TEST(SystemdUnitTest, StartsTheServerWithOptionsItHas) {
  const std::string unit = ReadFile(kSource + "/server/deploy/slots-server.service");
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(unit, exec, std::regex("ExecStart=\\S+ ([^\n]*)")));
  const CommandResult help = RunCommand({ServerBinary(), "--help"});
  ASSERT_EQ(help.exit_code, 0);
  const std::string options = exec[1];
  int count = 0;
  const std::regex option("--[a-z-]+");
  for (std::sregex_iterator it(options.begin(), options.end(), option), end; it != end; ++it, ++count) {
    EXPECT_NE(help.output.find(it->str()), std::string::npos) << it->str() << " is not an option of slots-server";
  }
  EXPECT_GE(count, 4);
}

TEST(ApiDescriptionTest, IsValidAndMatchesTheServersAnswers) {
  const std::string api = kSource + "/server/api";
  ASSERT_TRUE(std::filesystem::exists(api + "/node_modules/@apidevtools/swagger-parser"))
      << "the description's validator is not installed: scripts/setup runs npm ci in server/api";
  if (PgCluster::BinDir().empty()) GTEST_SKIP() << "PostgreSQL is not installed";
  TempDir dir;
  struct statvfs fs {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
  const std::uint64_t free_mb = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize >> 20;
  if (free_mb + 1024 > (std::uint64_t{1} << 20)) GTEST_SKIP() << "more free disk here than the server can keep";
  ServerProcess up({"--db", dir.path() + "/server.db"});
  // A server whose database goes away after it started, for the 503 answers.
  auto cluster = std::make_unique<PgCluster>();
  ServerProcess down({"--db", cluster->Url()});
  cluster.reset();
  // Tight limits for the 403 and 429 answers (as check-api.mjs expects them), and more free disk
  // kept than there is for the 507 answers.
  ServerProcess limited({"--db", dir.path() + "/limited.db", "--max-players-per-game", "1", "--max-avatars-per-game",
                         "1", "--records-rate-per-device", "1/h,1", "--uploads-rate-per-device", "1/h,1",
                         "--jackpot-rate-per-address", "1/h,4"});
  ServerProcess full({"--db", dir.path() + "/full.db", "--min-free-disk", std::to_string(free_mb + 1024)});
  const std::string picture = dir.path() + "/avatar.jpg";
  std::ofstream(picture, std::ios::binary) << MakeJpeg(64, 64);

  const auto url = [](const ServerProcess& s) { return "http://127.0.0.1:" + std::to_string(s.port()); };
  const CommandResult check =
      RunCommand({"node", api + "/check-api.mjs", api + "/openapi.yaml", url(up), url(down), url(limited), url(full),
                  picture});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("answers match the description"), std::string::npos) << check.output;
}

}  // namespace
}  // namespace server_test
