// The game survives being killed at any moment: a real process (the game-autoplay test helper)
// plays a machine in auto mode on a settings file and is sent SIGKILL after a random delay, many
// times over, each time restarting on the file the last one left. After every kill the file
// loads, holds a state the game was about to make durable (the helper prints each one before its
// flush), and that state's level and experience agree with the level curve. Real wall-clock
// delays are the point of this test.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "content/machine_scene.h"
#include "platform/format.h"
#include "platform/settings.h"
#include "progression/experience.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What the game makes durable that must stay consistent: balance, level, total experience and
// the experience inside the level, as stored.
using State = std::tuple<std::string, std::int64_t, std::string, std::string>;

std::string Describe(const State& s) {
    return "mm " + std::get<0>(s) + ", level " + std::to_string(std::get<1>(s)) + ", experience " + std::get<2>(s) +
           " with " + std::get<3>(s) + " in the level";
}

State StateOf(const std::map<std::string, platform::SettingsStore::Value>& values) {
    platform::MemorySettingsStore s;
    for (const auto& [key, value] : values) {
        if (const auto* i = std::get_if<std::int64_t>(&value)) s.SetInt(key, *i);
        else s.SetString(key, std::get<std::string>(value));
    }
    return {s.GetString("mm", "6000000"), s.GetInt("playerLevel", 1), s.GetString("playerEXP", "0"),
            s.GetString("playerCurEXP", "0")};
}

// Why the state's level and experience disagree with the curve from a fresh start (level 1, no
// experience): every level passed took its threshold, the rest is inside the level. Empty if
// they agree.
std::string CurveProblem(const State& s) {
    std::int64_t total = 0, inside = 0;
    try {
        total = std::stoll(std::get<2>(s));
        inside = std::stoll(std::get<3>(s));
    } catch (const std::exception&) {
        return "experience texts that are no numbers";
    }
    double balance = 0;
    if (!platform::ParseDouble(std::get<0>(s), balance) || balance < 0) return "a balance that is no amount";
    slots::Experience curve;  // the machines' curve
    curve.vExpBase = slots::content::kLevelCurveBase;
    curve.vExpMod = slots::content::kLevelCurveFactor;
    std::int64_t passed = 0;
    for (int level = 1; level < std::get<1>(s); ++level) passed += curve.Threshold(level);
    if (inside < 0 || passed + inside != total)
        return "levels passed take " + std::to_string(passed) + ", so " + std::to_string(total - passed) +
               " would be inside the level";
    return "";
}

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

Child StartGame(const std::string& dir, const std::string& machine, unsigned seed) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string helper = SLOTS_TEST_HELPERS, name = "game-autoplay", d = dir, mc = machine, sd = std::to_string(seed);
    char* argv[] = {helper.data(), name.data(), d.data(), mc.data(), sd.data(), nullptr};
    Child c;
    if (::posix_spawn(&c.pid, helper.c_str(), &actions, nullptr, argv, environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    c.out = fds[0];
    return c;
}

// Reads what is there (waiting at most `ms`), appending to `text`; false at end of file.
bool ReadSome(int fd, std::string& text, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
    return true;
}

TEST(CrashSafety, EveryKillDuringAutoPlayLeavesAStateTheGameWroteWithExperienceOnTheCurve) {
    std::string tmpl = ::testing::TempDir() + "slots-game-kill-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const std::string path = (dir / "settings").string();
    {
        platform::FileSettingsStore first(path);  // a fresh install, its store already on disk
        first.SetString("playerName", "KILLTEST");
        ASSERT_TRUE(first.Flush());
    }
    std::set<State> written{StateOf(platform::FileSettingsStore(path).All())};

    constexpr int kKills = 60;
    std::mt19937 rng(20261223);
    // Half the kills come during start-up, half once auto-play runs (the helper says "ready") and
    // has begun its first write, so that each of those kills follows a state of its own however
    // slowly a loaded machine plays.
    std::uniform_int_distribution<int> delay_ms(1, 80);
    int survived = 0, flushes = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const Child child = StartGame(dir.string(), kill % 2 ? "Game2" : "Game", static_cast<unsigned>(kill + 1));
        ASSERT_GT(child.pid, 0) << "cannot start " << SLOTS_TEST_HELPERS;
        std::string printed;
        if (kill % 2) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (printed.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < limit)
                ReadSome(child.out, printed, 10);
            ASSERT_NE(printed.find("ready\n"), std::string::npos) << "auto-play never started";
            const auto began_write = [&] { return printed.find("\nS ", printed.find("ready\n")) != std::string::npos; };
            while (!began_write() && std::chrono::steady_clock::now() < limit) ReadSome(child.out, printed, 10);
            ASSERT_TRUE(began_write()) << "auto-play never wrote";
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms(rng));
        while (std::chrono::steady_clock::now() < until) ReadSome(child.out, printed, 1);
        ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        while (ReadSome(child.out, printed, 1000)) {
        }
        ::close(child.out);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the game ended by itself (status " << status << ")";

        // Every state the game was about to make durable is consistent.
        std::istringstream lines(printed);
        std::string line;
        while (std::getline(lines, line)) {
            if (lines.eof()) break;  // cut off by the kill: not yet written
            if (line == "ready") continue;
            std::istringstream words(line);
            std::string tag, mm, exp, inside;
            std::int64_t level = 0;
            ASSERT_TRUE(words >> tag >> mm >> level >> exp >> inside && tag == "S") << line;
            const State s{mm, level, exp, inside};
            EXPECT_EQ(CurveProblem(s), "") << "the game wrote " << Describe(s);
            written.insert(s);
            ++flushes;
        }

        // The file loads, and holds one of them.
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "the settings file is gone";
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const auto values = platform::FileSettingsStore::Parse(bytes.str());
        ASSERT_TRUE(values.has_value()) << "the settings file is torn or damaged";
        const State stored = StateOf(values->values);
        ASSERT_TRUE(written.count(stored)) << "the file holds a state the game never wrote: " << Describe(stored);
        ASSERT_EQ(CurveProblem(stored), "") << Describe(stored);
        ++survived;
    }
    std::printf("game kill test: survived %d of %d kills during auto-play (%d states written, %zu distinct)\n",
                survived, kKills, flushes, written.size());
    EXPECT_GT(written.size(), static_cast<std::size_t>(kKills / 2)) << "the game hardly played: the kills proved little";
    fs::remove_all(dir);
}

}  // namespace
