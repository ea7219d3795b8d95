// The game's server survives being killed under load with player records and avatar uploads:
// players post records and upload pictures without pause while the server is sent SIGKILL at a
// random moment, many times over, each time restarted on the same database. After each restart
// the database opens, every record and avatar that was answered is there (or the newer one that
// was in flight), and no record is torn. The jackpot's own kill test is jackpot_load_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game_client.h"

namespace server_test {
namespace {

constexpr int kClients = 4;
constexpr int kDevicesPerClient = 2;  // with the observer, all fit in the ranking's top ten

using ServerKillTest = BackendTest;
SLOTS_INSTANTIATE_BACKENDS(ServerKillTest);

std::string DeviceName(int client, int k) { return "kill-" + std::to_string(client) + "-" + std::to_string(k); }

// Version n of a device's record: every field tells n, so a torn record shows.
Player Version(const std::string& device, long n) {
    return Player{.device = device, .name = std::string("v").append(std::to_string(n)), .exp = std::to_string(1000 + n),
                  .level = std::to_string(n % 1000), .credit = std::to_string(n), .avatar = "-1"};
}

// What a device's player got answered and what it sent last, for records and pictures.
struct Device {
    long recordAnswered = 0, recordSent = 0;
    long pictureAnswered = -1, pictureSent = -1;
    std::map<long, std::string> pictures;  // the versions still in question
};

// Version n of a device's picture: one of eight far-apart colours, so that the server's own
// encoding of it still tells which version it was.
constexpr unsigned char kColours[8][3] = {{230, 30, 30}, {30, 230, 30}, {30, 30, 230}, {230, 230, 30},
                                         {230, 30, 230}, {30, 230, 230}, {240, 240, 240}, {20, 20, 20}};
std::string Picture(long n) {
    const unsigned char* c = kColours[n % 8];
    return MakeSolidJpeg(8 + static_cast<int>(n % 13), 8 + static_cast<int>(n % 7), c[0], c[1], c[2],
                         30 + static_cast<int>(n % 60));
}
// Whether a stored picture shows version n's colour.
bool Shows(const std::string& stored, long n) {
    const auto colour = JpegCentreColour(stored);
    int distance = 0;
    for (int k = 0; k < 3; ++k) distance = std::max(distance, std::abs(colour[static_cast<std::size_t>(k)] - kColours[n % 8][k]));
    return distance < 40;
}

TEST_P(ServerKillTest, AKilledServerLosesNoAnsweredRecordOrAvatar) {
    const int kKills = GetParam() == Backend::kSqlite ? 12 : 4;
    std::map<std::string, Device> devices;
    for (int c = 0; c < kClients; ++c)
        for (int k = 0; k < kDevicesPerClient; ++k) devices[DeviceName(c, k)] = {};
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> load_ms(60, 300);
    int survived = 0;
    long answered = 0;

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        auto server = StartServer({"--no-rate-limits"});
        std::atomic<bool> gone{false};
        std::mutex mutex;
        std::vector<std::thread> players;
        for (int c = 0; c < kClients; ++c) {
            players.emplace_back([&, c] {
                auto client = server->Client();
                for (long step = 0; !gone; ++step) {
                    const std::string name = DeviceName(c, static_cast<int>(step % kDevicesPerClient));
                    Device& d = devices.at(name);  // each device belongs to one player thread
                    if (step % 3 != 2) {
                        const long n = d.recordAnswered + 1;
                        {
                            std::lock_guard lock(mutex);
                            d.recordSent = n;
                        }
                        const auto res = PostForm(*client, "/SLOTs/PHP/Control.php", RecordFields("update", "Game", Version(name, n)));
                        if (!res || res->status != 200) return;  // the server is gone
                        std::lock_guard lock(mutex);
                        d.recordAnswered = n;
                        ++answered;
                    } else {
                        const long n = d.pictureSent + 1;
                        const std::string jpeg = Picture(n);
                        {
                            std::lock_guard lock(mutex);
                            d.pictureSent = n;
                            d.pictures[n] = jpeg;
                        }
                        const auto res = UploadAvatar(*client, "Game", name, jpeg);
                        if (!res || res->status != 200 || res->body != "Done") return;
                        std::lock_guard lock(mutex);
                        d.pictureAnswered = n;
                        for (auto it = d.pictures.begin(); it != d.pictures.end() && it->first < n;) it = d.pictures.erase(it);
                        ++answered;
                    }
                }
            });
        }
        // The kill comes a random while after the load is under way: on a loaded machine the
        // players may take long to get their first answers.
        const long before = [&] {
            std::lock_guard lock(mutex);
            return answered;
        }();
        for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             std::chrono::steady_clock::now() < limit;) {
            {
                std::lock_guard lock(mutex);
                if (answered >= before + 10) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(load_ms(rng)));
        server->Kill();
        gone = true;
        for (auto& t : players) t.join();

        // The database opens again, and holds what was answered.
        auto again = StartServer({"--no-rate-limits"});
        auto client = again->Client();
        const auto health = client->Get("/healthz");
        ASSERT_TRUE(health && health->status == 200) << "the database does not open cleanly";
        const nlohmann::json ranking = GetRank(*client, "Game", Player{.device = "observer"});
        std::map<std::string, nlohmann::json> rows;
        for (const auto& row : ranking["Items"]) rows[row["User"].get<std::string>()] = row;
        for (auto& [name, d] : devices) {
            SCOPED_TRACE(name);
            if (d.recordSent > 0 && !rows.count(name)) {
                ASSERT_EQ(d.recordAnswered, 0) << "an answered record is lost";
                d.recordSent = 0;  // the first post was in flight and is not there
            } else if (d.recordSent > 0) {
                const nlohmann::json& row = rows[name];
                const long n = std::stol(row["Credit"].get<std::string>());
                EXPECT_TRUE(n == d.recordAnswered || n == d.recordSent)
                    << "record " << n << " stored; answered " << d.recordAnswered << ", sent " << d.recordSent;
                const Player v = Version(name, n);
                EXPECT_EQ(row["Name"], v.name) << "a torn record";
                EXPECT_EQ(row["EXP"], v.exp) << "a torn record";
                EXPECT_EQ(row["Level"], std::stoi(v.level)) << "a torn record";
                d.recordAnswered = d.recordSent = n;  // the next round goes on from what is stored
            }
            if (d.pictureSent >= 0) {
                const auto got = client->Get("/SLOTs/PHP/avatars/Game/" + name + ".jpg");
                ASSERT_TRUE(got);
                if (d.pictureAnswered >= 0) {
                    ASSERT_EQ(got->status, 200) << "an answered avatar is lost";
                }
                if (got->status == 200) {
                    long found = -1;
                    for (const auto& [n, bytes] : d.pictures)
                        if (Shows(got->body, n)) found = n;
                    EXPECT_TRUE(found >= 0 && found >= d.pictureAnswered) << "the avatar is not one answered or in flight";
                    d.pictureAnswered = d.pictureSent = found;
                    for (auto it = d.pictures.begin(); it != d.pictures.end();)
                        it = it->first == found ? std::next(it) : d.pictures.erase(it);
                } else {
                    d.pictureSent = -1;  // the first upload was in flight and is not there
                    d.pictures.clear();
                }
            }
        }
        ++survived;
    }
    std::printf("server kill test (%s): survived %d of %d kills under record and avatar load (%ld requests answered)\n",
                BackendName(GetParam()).c_str(), survived, kKills, answered);
    EXPECT_GT(answered, 10 * kKills) << "the load hardly ran: the kills proved little";
}

}  // namespace
}  // namespace server_test
