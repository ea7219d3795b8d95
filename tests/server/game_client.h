#pragma once
// The game's side of the wire protocol, as the tests speak it, and the fixture that runs a test
// against each database back-end.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process.h"
#include "support.h"

namespace server_test {

// One player's record as the game posts it (every value is text on the wire).
struct Player {
  std::string device;
  std::string name = "PLAYER";
  std::string exp = "0";
  std::string level = "1";
  std::string credit = "6000000";
  std::string avatar = "-1";
};

// The record form in the game's field order.
Fields RecordFields(const std::string& type, const std::string& game, const Player& player);

// Posts a "getrank" for `player`; the reply's status must be 200 and its body JSON.
nlohmann::json GetRank(httplib::Client& client, const std::string& game, const Player& player);
// Posts an "update" for `player` and returns the reply body (status must be 200).
std::string Update(httplib::Client& client, const std::string& game, const Player& player);
// Posts to the jackpot endpoint and returns the reply body (status must be 200).
std::string Jackpot(httplib::Client& client, const std::string& game, const std::string& add,
                    bool win);
// Uploads `jpeg` as `device`'s avatar in `game`, the way the game does.
httplib::Result UploadAvatar(httplib::Client& client, const std::string& game,
                             const std::string& device, const std::string& jpeg);

// Runs each test once per back-end; PostgreSQL tests are skipped where it is not installed.
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  // Starts a server on this test's database with extra arguments (its stderr into `log_path`).
  std::unique_ptr<ServerProcess> StartServer(const std::vector<std::string>& extra = {},
                                             const std::string& log_path = "") const;

  std::unique_ptr<TestDatabase> database_;
};

}  // namespace server_test

#define SLOTS_INSTANTIATE_BACKENDS(Suite)                                                   \
  INSTANTIATE_TEST_SUITE_P(                                                                 \
      Backends, Suite,                                                                      \
      ::testing::Values(server_test::Backend::kSqlite, server_test::Backend::kPostgres),    \
      [](const ::testing::TestParamInfo<server_test::Backend>& param) {                    \
        return server_test::BackendName(param.param);                                       \
      })
