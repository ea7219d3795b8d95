// QA scripts from anywhere (the fuzzer's, a monkey's) run inside bounds: game time per advance and
// in all, and a sandbox in which the network and the file system stay out of reach.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/qa/qa_runner.h"
#include "platform/engine.h"

namespace slots::testing {
namespace {

struct Bounded {
    std::ostringstream out, err;
    qa::Runner runner{out, err};
    explicit Bounded(qa::Runner::Limits limits) { runner.SetLimits(limits); }
    // Runs the lines in order; the number of the line that failed, or 0.
    int Run(std::initializer_list<const char*> lines) {
        int n = 0;
        for (const char* line : lines)
            if (!runner.RunLine(line, ++n)) return n;
        return 0;
    }
};

TEST(ScriptLimits, GameTimeIsBoundedPerAdvanceAndInAll) {
    const qa::Runner::Limits limits{.maxAdvance = 10, .maxTotalAdvance = 25, .sandbox = false};
    const struct {
        std::initializer_list<const char*> lines;
        int failsAt;
    } cases[] = {
        {{"start Game", "advance 10", "advance 10", "advance 5"}, 0},
        {{"start Game", "advance 10.5"}, 2},
        {{"start Game", "advance 10", "advance 10", "advance 5.5"}, 4},
        {{"start Game", "advance 20", "advance 1"}, 2},
        {{"start Game", "wait-http 20"}, 2},
        {{"start Game", "advance 10", "wait-http 10", "drag PayPages 5 0 6"}, 4},
    };
    for (const auto& c : cases) {
        Bounded b(limits);
        EXPECT_EQ(b.Run(c.lines), c.failsAt) << *c.lines.begin() << " ... " << *(c.lines.end() - 1) << ": " << b.err.str();
        if (c.failsAt) {
            EXPECT_NE(b.err.str().find("advances at most"), std::string::npos) << b.err.str();
        }
    }
}

TEST(ScriptLimits, TheSandboxKeepsTheNetworkAndTheFilesOutOfReach) {
    Bounded b({.maxAdvance = 10, .maxTotalAdvance = 20, .sandbox = true});
    ASSERT_EQ(b.Run({"start Game"}), 0) << b.err.str();
    const platform::HttpTransport* offline = platform::Engine::Current().http.transport();
    ASSERT_EQ(b.Run({"server http://127.0.0.1:9", "click butRank", "wait-http 2"}), 0) << b.err.str();
    EXPECT_EQ(platform::Engine::Current().http.transport(), offline) << "the engine went online";
    EXPECT_EQ(b.Run({"pick /etc/hostname"}), 1);
    EXPECT_NE(b.err.str().find("pick reads no file"), std::string::npos) << b.err.str();
}

}  // namespace
}  // namespace slots::testing
