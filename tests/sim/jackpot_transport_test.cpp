// The simulator's in-process jackpot: the server's pool rules behind the game's own requests.
#include <gtest/gtest.h>

#include <memory>

#include "app/sim/jackpot_transport.h"
#include "platform/engine.h"

namespace slots::sim {
namespace {

// Drives the simulator's in-process jackpot through the engine's own HTTP client: the fixture
// installs a transport seeded with 1000, and the tests post forms and check the replies against
// the transport's counters. GoogleTest builds a new fixture for each test, so pool and counters
// start afresh.
class JackpotTransportTest : public ::testing::Test {
protected:
    JackpotTransportTest() {
        auto t = std::make_unique<JackpotTransport>(1000);
        // Taken before the move below empties t; the pointer does not own the transport.
        jackpot = t.get();
        engine.http.SetTransport(std::move(t));
    }
    // Posts as the machine does and returns the finished request.
    platform::HttpRequestRef Post(const std::string& add, const std::string& win, const std::string& name = "game1") {
        auto req = engine.http.PostForm("http://127.0.0.1:8080/SLOTs/PHP/jackpot.php",
                                        {{"name", name}, {"add", add}, {"isJackpot", win}});
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(req->isDone()) << "answered at its first poll";
        return req;
    }
    platform::MemorySettingsStore store;
    // Declared after store, which it is built from, so it is also destroyed first.
    platform::Engine engine{store};
    JackpotTransport* jackpot = nullptr;
};

TEST_F(JackpotTransportTest, ContributionsFeedThePoolAndAWinPaysAllOfItThenRefills) {
    EXPECT_EQ(Post("0", "False")->text(), "1000");
    EXPECT_EQ(Post("45000", "False")->text(), "46000");
    EXPECT_EQ(Post("0", "True")->text(), "46000") << "the whole pool";
    EXPECT_EQ(Post("0", "False")->text(), "1000") << "refilled with the seed";
    // The three "False" posts count, even the two that add 0; the winning post does not.
    EXPECT_EQ(jackpot->contributions(), 3);
    EXPECT_EQ(jackpot->wins(), 1);
    EXPECT_EQ(jackpot->paid(), 46000);
}

TEST_F(JackpotTransportTest, BadInputIsRefusedAndChangesNothing) {
    struct Case {
        const char* add;
        const char* win;
        const char* name;
    };
    // Each row spoils one field only: four amounts, then the win flag, then the name.
    const Case cases[] = {{"-5", "False", "game1"}, {"12x", "False", "game1"}, {"", "False", "game1"},
                          {"100000001", "False", "game1"}, {"5", "maybe", "game1"}, {"5", "False", "../etc"}};
    for (const Case& c : cases) {
        auto req = Post(c.add, c.win, c.name);
        EXPECT_EQ(req->status(), 400) << c.add << " " << c.win << " " << c.name;
        EXPECT_FALSE(req->error().empty());
    }
    EXPECT_EQ(jackpot->refused(), 6);
    // Still the seed, so not even the valid 5 of the last two rows went in.
    EXPECT_EQ(jackpot->pool().Amount(), 1000);
}

TEST_F(JackpotTransportTest, OtherRequestsFailAsOffline) {
    auto req = engine.http.PostForm("http://127.0.0.1:8080/SLOTs/PHP/Control.php", {{"type", "update"}});
    ASSERT_TRUE(req->isDone());
    EXPECT_FALSE(req->error().empty());
    EXPECT_EQ(jackpot->contributions(), 0);
}

}  // namespace
}  // namespace slots::sim
