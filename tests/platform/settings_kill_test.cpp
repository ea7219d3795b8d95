// The settings file survives its writer being killed at any moment: a real process (the
// settings-writer test helper) flushes an increasing balance in a loop and is sent SIGKILL
// after a random delay, many times over. Real wall-clock delays are the point of this test.
// Every other kill first waits until the writer has flushed once, so that on a loaded machine,
// where starting a process can take longer than the delay, kills still land among the writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/settings.h"
#include "tests/helpers/settings_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t StartWriter(const std::string& path, std::int64_t start) {
    std::string helper = SLOTS_TEST_HELPERS, name = "settings-writer", first = std::to_string(start);
    char* argv[] = {helper.data(), name.data(), const_cast<char*>(path.c_str()), first.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

std::optional<std::int64_t> ParseBalance(const std::string& text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// The balance the file holds now (the writer replaces it whole, so a read never sees half).
std::int64_t BalanceOnDisk(const std::string& path) {
    platform::FileSettingsStore store(path);
    return ParseBalance(store.GetString("mm")).value_or(-1);
}

TEST(SettingsKill, EveryKillLeavesABalanceThatWasWritten) {
    std::string tmpl = ::testing::TempDir() + "slots-settings-kill-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const std::string path = (dir / "settings.txt").string();
    {
        platform::FileSettingsStore first(path);
        first.SetString("mm", "0");
        first.SetString("trail", test_helpers::SettingsWriterTrail(0));
        ASSERT_TRUE(first.Flush());
    }

    constexpr int kKills = 200;
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delay_us(0, 25000);
    std::int64_t last = 0;  // the writers continue one sequence: run k starts at last + 1
    int survived = 0, advanced = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        pid_t pid = StartWriter(path, last + 1);
        ASSERT_GT(pid, 0) << "cannot start " << SLOTS_TEST_HELPERS;
        if (kill % 2) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (BalanceOnDisk(path) <= last && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ASSERT_GT(BalanceOnDisk(path), last) << "the writer wrote nothing for 60 s";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself (status " << status << ")";

        platform::FileSettingsStore store(path);
        ASSERT_TRUE(store.HasKey("mm")) << "the file was empty or torn";
        auto balance = ParseBalance(store.GetString("mm"));
        ASSERT_TRUE(balance.has_value()) << "balance text '" << store.GetString("mm") << "'";
        ASSERT_GE(*balance, last) << "the balance went back";
        ASSERT_EQ(store.GetString("trail"), test_helpers::SettingsWriterTrail(*balance))
            << "the two keys come from different writes";
        ++survived;
        advanced += *balance > last;
        last = *balance;
    }
    std::printf("settings kill test: %d of %d kills left a written balance (%d after new writes, "
                "last balance %lld)\n",
                survived, kKills, advanced, static_cast<long long>(last));
    EXPECT_GT(advanced, 0) << "the writer never flushed: the kills proved nothing";
    fs::remove_all(dir);
}

}  // namespace
