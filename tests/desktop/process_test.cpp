// The slots program as a player starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

#include "xvfb.h"

namespace slots::desktop::test {

namespace {

// The status stays -1 when the command could not be started or did not exit normally, which
// matches none of the exact exit codes the tests expect.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs a shell command line (our own, fixed text), collecting its output.
Outcome Shell(const std::string& command) {
    Outcome r;
    // Error output is merged into the pipe, as popen hands over standard output alone and the
    // messages may come on either stream.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads until the program closes its end, before pclose waits for it; a program blocked on a
    // full pipe would otherwise never finish. The buffer is not null-terminated, so the count goes
    // along.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The process ID keeps test processes running at the same time out of each other's data. Tests
// within one process share the directory.
std::string DataDir() { return ::testing::TempDir() + "slots-process-" + std::to_string(getpid()); }

}  // namespace

TEST(SlotsProgram, WithoutADisplayItSaysSoInOneLineAndFails) {
    // Removing the variables makes the result the same on a desktop and on a machine without one.
    const Outcome r = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SLOTS_DATA_DIR=" + DataDir() + " " +
                        SLOTS_DESKTOP_BIN);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
}

TEST(SlotsProgram, BenchmarkPlaysTheHeavyScenesAndEndsWithItsOverallLine) {
    std::string why;
    // A missing Xvfb skips the test, while one that is installed but does not start fails it
    // below.
    if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(UseVirtualDisplay(&why)) << why;
    const Outcome r = Shell("SDL_AUDIODRIVER=dummy SLOTS_DATA_DIR=" + DataDir() + " " + SLOTS_DESKTOP_BIN + " --bench-frames 30");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frame benchmark: software renderer, 1280x720, 9 scenes"), std::string::npos) << r.output;
    for (const char* scene : {"lobby, page swipe:", "line win, coin flight:", "big win count-up:", "free spins, boost:",
                              "bonus wheel:", "chest game:", "risk game:", "ranking list:", "pay table pages:"})
        EXPECT_NE(r.output.find(std::string(scene) + "  "), std::string::npos) << scene << " in " << r.output;
    EXPECT_NE(r.output.find(" 30 frames: median"), std::string::npos) << r.output;
    // The overall line, which scripts read: the last of the report (the sanitizers may add their
    // own summary after it on the other stream).
    const std::regex last(R"(\noverall: median [0-9.]+ ms, p99 [0-9.]+ ms, max [0-9.]+ ms, allocations/frame [0-9.]+, )"
                          R"(peak [0-9.]+ MB\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, last)) << r.output;
    // Searches from the start of the overall line onwards. That line reads "overall: median" and
    // does not match itself, so a hit would mean a scene's row was printed after it.
    EXPECT_EQ(r.output.find("frames: median", static_cast<std::size_t>(m.position(0))), std::string::npos) << r.output;
}

TEST(SlotsProgram, RejectsBadOptions) {
    // Plain http to another host is refused here, while the next test accepts https anywhere and
    // http to this machine.
    for (const char* args : {"--bench-frames -3", "--server http://example.com:8080", "--server ftp://127.0.0.1",
                             "--avatar /nonexistent.png", "--window 10x10"}) {
        const Outcome r = Shell(std::string(SLOTS_DESKTOP_BIN) + " " + args);
        // Status 2 marks a refused option, distinct from the 1 given when the window cannot open.
        EXPECT_EQ(r.status, 2) << args << ": " << r.output;
        // The message must name the option at fault: "--window 10x10" is cut at its first space to
        // "--window".
        const std::string option = std::string(args).substr(0, std::string(args).find(' '));
        EXPECT_NE(r.output.find(option), std::string::npos) << args << ": " << r.output;
    }
}

TEST(SlotsProgram, AcceptsASecureOrLocalServer) {
    // Parsing passes; without a display the game then stops at the window.
    for (const char* server : {"https://slots.example.org", "http://127.0.0.1:9000", "http://localhost:9000"}) {
        const Outcome r = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(SLOTS_DESKTOP_BIN) +
                                " --server " + server);
        // Status 1 together with the display message shows that the program got past its options;
        // a refused address would give 2.
        EXPECT_EQ(r.status, 1) << server << ": " << r.output;
        EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
    }
}

}  // namespace slots::desktop::test
