// Picture sequences, the wild show and the coin effects, on small scenes of their own and in
// the machine scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "features/coin_effects.h"
#include "features/fairy_controller.h"
#include "platform/picture_sequence.h"
#include "tests/game/feature_fixture.h"
#include "screens/scene_find.h"

namespace slots::testing {
namespace {

using platform::GameObject;

// ---- picture sequences ----------------------------------------------------------------------

std::string FrameName(const std::string& folder, int i) { return folder + "/" + (i < 10 ? "0" : "") + std::to_string(i); }

// Registers frames 00, 01 and so on, the names a folder is searched for. Call it before the
// sequence plays. Tests use folder names of their own, and "TestGif/Nothing" must never be
// registered, as it stands for a folder without frames.
void RegisterSequence(const std::string& folder, int n) {
    for (int i = 0; i < n; ++i) platform::RegisterResource(FrameName(folder, i));
}

class GifTest : public FeatureTest {
protected:
    // A scene holding one image with a frame player set up by `setup` (before it wakes).
    platform::PictureSequence* Make(std::function<void(platform::PictureSequence&)> setup) {
        platform::Engine::RegisterScene("GifScene", [setup](platform::Scene& s) {
            GameObject* o = s.CreateObject("Picture");
            // A picture that belongs to no sequence, so a test can tell "no frame was ever shown"
            // from "frame 0 is shown".
            o->AddComponent<platform::Image>()->sprite = platform::GetSprite("Test/Before");
            setup(*o->AddComponent<platform::PictureSequence>());
        });
        EXPECT_TRUE(engine.StartScene("GifScene"));
        // Points into the scene just started. A second Make in the same test moves it to the new
        // scene's image, so pointers from the earlier call must not be used after that.
        image = engine.scene()->FindObject("Picture")->GetComponent<platform::Image>();
        return engine.scene()->FindObject("Picture")->GetComponent<platform::PictureSequence>();
    }
    std::string Shown() const { return image->sprite ? image->sprite->path : ""; }
    platform::Image* image = nullptr;
};

TEST_F(GifTest, TwentyFramesAtOneTwentiethOfASecondLoopOncePerSecond) {
    RegisterSequence("TestGif/Twenty", 20);
    Make([](platform::PictureSequence& g) { g.folder = "TestGif/Twenty"; });
    // 45 steps of 0.05 s cover 2.25 loops: frame 0 comes back at steps 20 and 40, and the last
    // step shows frame 4.
    for (int step = 0; step < 45; ++step) {
        EXPECT_EQ(Shown(), FrameName("TestGif/Twenty", step % 20)) << "at " << engine.time();
        Advance(0.05);
    }
}

TEST_F(GifTest, OnceStopsOnTheLastFrameAndALoopRestartsAtFrom) {
    RegisterSequence("TestGif/Ten", 10);
    Make([](platform::PictureSequence& g) {
        g.folder = "TestGif/Ten";
        g.loop = false;
    });
    // Ten frames take half a second, so after two seconds a looping sequence would most likely
    // show another frame; one without a loop must rest on frame 9.
    Advance(2.0);
    EXPECT_EQ(Shown(), FrameName("TestGif/Ten", 9));

    Make([](platform::PictureSequence& g) {
        g.folder = "TestGif/Ten";
        g.loopFrom = 5;
    });
    // The first pass starts at frame 0 and runs to the end; only the repeats begin at frame 5.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 7, 8, 9, 5};
    for (int frame : expected) {
        EXPECT_EQ(Shown(), FrameName("TestGif/Ten", frame)) << "at " << engine.time();
        Advance(0.05);
    }
}

TEST_F(GifTest, BlurHideFadesTheLastTenFramesAndSwitchesTheObjectOff) {
    RegisterSequence("TestGif/Thirty", 30);
    platform::PictureSequence* gif = Make([](platform::PictureSequence& g) {
        g.folder = "TestGif/Thirty";
        g.fadeOut = true;
    });
    for (int frame = 0; frame < 30; ++frame) {
        EXPECT_EQ(Shown(), FrameName("TestGif/Thirty", frame));
        // The fade counts the frames left: frame 20 is still at (30 - 20) / 10 = 1, frame 25 at
        // 0.5 and the last, 29, at 0.1. The picture never reaches zero while it shows; switching
        // the object off takes that last step.
        const float alpha = frame < 20 ? 1.0f : static_cast<float>(30 - frame) / 10.0f;
        EXPECT_FLOAT_EQ(image->color.a, alpha) << "frame " << frame;
        EXPECT_TRUE(gif->gameObject()->activeSelf());
        Advance(0.05);
    }
    EXPECT_FALSE(gif->gameObject()->activeSelf()) << "off instead of a 31st frame";
    EXPECT_EQ(Shown(), FrameName("TestGif/Thirty", 29));
    // Switched on again it starts over at full opacity.
    gif->gameObject()->SetActive(true);
    EXPECT_FLOAT_EQ(image->color.a, 1.0f);
    EXPECT_EQ(Shown(), FrameName("TestGif/Thirty", 0));
}

TEST_F(GifTest, AnEmptyOrMissingFolderChangesNothing) {
    platform::PictureSequence* gif = Make([](platform::PictureSequence& g) { g.folder = "TestGif/Nothing"; });
    Advance(1.0);
    EXPECT_EQ(Shown(), "Test/Before");
    // The play ends at once instead of waiting for frames, so no routine is left running.
    EXPECT_FALSE(gif->playing.IsRunning());

    // A running sequence pointed at an empty folder stops where it is.
    RegisterSequence("TestGif/Four", 4);
    // A new folder takes effect with Play, not with the assignment. At 0.05 s a frame, 0.1 s later
    // frame 2 shows.
    gif->folder = "TestGif/Four";
    gif->Play();
    Advance(0.1);
    const std::string at = Shown();
    EXPECT_EQ(at, FrameName("TestGif/Four", 2));
    gif->folder = "TestGif/Nothing";
    gif->Play();
    Advance(1.0);
    // The last picture stays: stopping neither clears the image nor goes back to frame 0.
    EXPECT_EQ(Shown(), at);
}

TEST_F(GifTest, AnEmptyPathPlaysTheScenesFramesSkippingMissingOnes) {
    Make([](platform::PictureSequence& g) {
        g.folder = "";
        // The missing middle frame takes no time of its own, so the two good ones alternate every
        // 0.05 s without a gap.
        g.frames = {platform::GetSprite("Test/A"), nullptr, platform::GetSprite("Test/C")};
    });
    const char* expected[] = {"Test/A", "Test/C", "Test/A", "Test/C"};
    for (const char* frame : expected) {
        EXPECT_EQ(Shown(), frame) << "at " << engine.time();
        Advance(0.05);
    }
}

TEST_F(GifTest, FramesThatCannotBeShownEndThePlayInsteadOfHangingTheGame) {
    platform::PictureSequence* gif = Make([](platform::PictureSequence& g) {
        g.folder = "";
        // With no frame to show there is nothing to wait for between two passes; a loop that kept
        // trying would never give control back, and the Advance below would not return.
        g.frames = {nullptr, nullptr};
    });
    Advance(0.5);  // returns: the frame routine ended
    EXPECT_FALSE(gif->playing.IsRunning());
    RegisterSequence("TestGif/Three", 3);
    gif->folder = "TestGif/Three";
    gif->loopFrom = 7;  // beyond the end
    gif->Play();
    // Three frames are over after 0.15 s. The loop start of 7 then has no frame to offer, so the
    // routine ends with frame 2 still showing.
    Advance(0.5);
    EXPECT_EQ(Shown(), FrameName("TestGif/Three", 2));
    EXPECT_FALSE(gif->playing.IsRunning());
}

// ---- wild show ------------------------------------------------------------------------------

class WildShowTest : public FeatureTest {
protected:
    void SetUp() override {
        StartMachine("Game");
        fairy = FindInScene<FairyController>();
        ASSERT_NE(fairy, nullptr);
        // At and Rest index the characters 0 and 1 without a check of their own, so a different
        // count has to stop the test here.
        ASSERT_EQ(fairy->animator.size(), 2u);
    }
    platform::Vec3 At(int c) const { return fairy->animator[static_cast<std::size_t>(c)]->transform()->position(); }
    // The first child of a character's point object marks where it rests, and a finished flight
    // brings it back there.
    platform::Vec3 Rest(int c) const { return fairy->pointObj[static_cast<std::size_t>(c)]->transform.GetChild(0)->position(); }
    bool Flying(int c) const { return !(c == 0 ? fairy->wild1Ready : fairy->wild2Ready); }
    FairyController* fairy = nullptr;
};

TEST_F(WildShowTest, TheFirstRequestFliesTheNextFourAreIgnoredAndTheSixthFlies) {
    // Despite the name, speed is the length of a flight in seconds, so a larger value means a
    // slower flight.
    const float flight = fairy->speed[0];
    std::vector<bool> flew;
    for (int request = 1; request <= 11; ++request) {
        fairy->WildShow(0);
        flew.push_back(Flying(0));
        Advance(flight + 0.1);  // every flight is over before the next request
        EXPECT_FALSE(Flying(0));
    }
    // Requests 1, 6 and 11 fly: after each one let through, four are swallowed.
    EXPECT_EQ(flew, (std::vector<bool>{true, false, false, false, false, true, false, false, false, false, true}));
}

TEST_F(WildShowTest, AFlightFollowsThePathAndReturnsToRestWithTheSoundAtThreeSeconds) {
    const double t0 = engine.time();
    fairy->WildShow(1);
    EXPECT_TRUE(Flying(1));
    EXPECT_FALSE(Flying(0));
    Advance(fairy->speed[1] / 2);
    EXPECT_GT((At(1) - Rest(1)).Length(), 100.0f) << "on its way";
    // The sound is tied to the time since the request, so it is checked just before and at three
    // seconds.
    RunTo(t0 + 2.99);
    EXPECT_EQ(Plays("wild_show"), 0);
    RunTo(t0 + 3.0);
    EXPECT_EQ(Plays("wild_show"), 1);
    RunTo(t0 + fairy->speed[1]);
    EXPECT_FALSE(Flying(1));
    // Compared with a small tolerance, because the path is computed in floats and need not land on
    // the exact rest position.
    EXPECT_LT((At(1) - Rest(1)).Length(), 1e-3f);
}

TEST_F(WildShowTest, RefusedRequestsStillCount) {
    fairy->WildShow(1);  // 1st: flies
    Advance(1.0);
    const platform::Vec3 onTheWay = At(1);
    // WizardMoveOut(true) and WildShow share one counter, so these four bring it to 4 although the
    // first request came through the other method.
    for (int i = 0; i < 4; ++i) fairy->WizardMoveOut(true);
    EXPECT_EQ(fairy->wildCount, 4);
    fairy->WizardMoveOut(false);
    EXPECT_EQ(fairy->wildCount, 4) << "false asks for nothing";
    fairy->WizardMoveOut(true);  // 6th: let through, but character 1 is still flying
    // The counter is reset when a request is let through, before it is known whether a flight can
    // start. The five-step rhythm therefore holds even when the character is busy.
    EXPECT_EQ(fairy->wildCount, 0);
    EXPECT_EQ(At(1), onTheWay) << "the flight goes on, not started again";
    Advance(fairy->speed[1] + 0.1);
    for (int i = 0; i < 4; ++i) fairy->WildShow(1);
    // The same goes for a character that does not exist: the request uses up the turn and starts
    // nothing, and the next to fly is the 16th.
    fairy->WildShow(5);  // 11th: let through, no such character
    EXPECT_FALSE(Flying(0));
    EXPECT_FALSE(Flying(1));
    fairy->WildShow(1);
    for (int i = 0; i < 3; ++i) fairy->WildShow(1);
    fairy->WildShow(1);  // 16th
    EXPECT_TRUE(Flying(1));
}

// ---- coins ----------------------------------------------------------------------------------

// Marks every coin made and records when it was made, when it went and where.
struct CoinLog {
    // Times are in engine seconds, in the order the coins were made. The other two lists follow
    // the order of leaving, so the same index need not mean the same coin.
    std::vector<double> made;
    std::vector<double> flights;  // seconds from made to gone, in the order they went
    std::vector<platform::Vec3> goneAt;
};
// A global, because the engine creates the probes when coins are copied and the test has no way to
// hand them a pointer. It is set only while a CoinTest runs.
CoinLog* coinLog = nullptr;

// Sits on the coin template, so every copy brings a probe that logs its own making and its own
// end. The counts below rely on the template itself not being logged.
class CoinProbe final : public platform::Behaviour<CoinProbe> {
public:
    void Awake() override {
        madeAt_ = platform::Now();
        if (coinLog) coinLog->made.push_back(madeAt_);
    }
    void OnDestroy() override {
        // A coin may be destroyed after TearDown has cleared the pointer, and its log must not be
        // written to then.
        if (!coinLog) return;
        coinLog->flights.push_back(platform::Now() - madeAt_);
        coinLog->goneAt.push_back(transform()->position());
    }

private:
    double madeAt_ = 0;
};

class CoinTest : public FeatureTest {
protected:
    void SetUp() override { coinLog = &log; }
    // Cleared while the fixture still exists, since the log is a member and dies with it.
    void TearDown() override { coinLog = nullptr; }
    CoinFly* Make() {
        platform::Engine::RegisterScene("CoinScene", [](platform::Scene& s) {
            GameObject* coin = s.CreateTemplate("Coin");
            coin->AddComponent<CoinProbe>();
            auto* fly = s.CreateObject("Fx")->AddComponent<CoinFly>();
            fly->objFly = coin;
            fly->startPos = &s.CreateObject("From")->transform;
            fly->endPos = &s.CreateObject("To")->transform;
            // The start stays at the origin, so a coin that arrives is told apart from one that
            // never moved; both coordinates are checked later.
            fly->endPos->localPosition = {-400, 300, 0};
            fly->sound = platform::GetClip("coin_test", 0.5f);
        });
        EXPECT_TRUE(engine.StartScene("CoinScene"));
        return engine.scene()->FindObject("Fx")->GetComponent<CoinFly>();
    }
    CoinLog log;
};

TEST_F(CoinTest, AStreamSpawnsACoinEveryTwentiethOfASecondUntilItsTimeIsCovered) {
    const struct {
        float seconds;
        // A 3 s stream makes coins at 0, 0.05 and so on up to 3.0 itself, which is 61. Exact sums
        // would give 101 for 5 s; the 100 rests on how the added-up steps round, so changing the
        // way the time is summed can change this count.
        std::size_t coins;
    } cases[] = {{3.0f, 61}, {5.0f, 100}, {0.05f, 2}};  // a sum equal to the time goes on
    for (auto c : cases) {
        // Emptied before the new scene starts. The coins of the previous case have all arrived by
        // then, so none is logged into the wrong case.
        log = {};
        CoinFly* fly = Make();
        const double t0 = engine.time();
        fly->RunAnim(c.seconds);
        // The longest flight is half the stream's time, 2.5 s for the 5 s stream, so three more
        // seconds bring in even the last coin.
        Advance(c.seconds + 3.0);
        ASSERT_EQ(log.made.size(), c.coins) << c.seconds;
        for (std::size_t i = 0; i < log.made.size(); ++i) EXPECT_NEAR(log.made[i] - t0, 0.05 * static_cast<double>(i), 1e-6);
        ASSERT_EQ(log.flights.size(), c.coins) << "every coin is gone on arrival";
        for (auto& at : log.goneAt) {
            EXPECT_NEAR(at.x, -400, 1e-3);
            EXPECT_NEAR(at.y, 300, 1e-3);
        }
    }
}

TEST_F(CoinTest, EveryCoinArrivesAfterHalfASecondToHalfTheStreamsTime) {
    CoinFly* fly = Make();
    // A fixed seed keeps the check on the spread of flight times repeatable.
    engine.random.Seed(17);
    fly->RunAnim(3.0f);
    // The last coin leaves at 3 s and flies for at most 1.5 s, so all are down by 4.5 s.
    Advance(6.0);
    ASSERT_EQ(log.flights.size(), 61u);
    // A coin leaves the tree at the end of the step in which it arrives.
    const auto [shortest, longest] = std::minmax_element(log.flights.begin(), log.flights.end());
    EXPECT_GE(*shortest, 0.5 - 1e-6);
    EXPECT_LE(*longest, 1.5 + 1e-6);
    EXPECT_GT(*longest - *shortest, 0.5) << "the flight times are spread";
    EXPECT_EQ(Plays("coin_test"), 1) << "one sound per stream";
}

TEST_F(FeatureTest, ABalanceRiseSendsCoinsToTheBalanceAndAFallDoesNot) {
    StartMachine("Game");
    ASSERT_NE(m->fxCoin, nullptr);
    // Counts the children by name, so anything else placed under the effect object is left out.
    auto coins = [&] {
        int n = 0;
        for (int i = 0; i < m->fxCoin->transform.childCount(); ++i) n += m->fxCoin->transform.GetChild(i)->gameObject->name == "Coin";
        return n;
    };
    // The fall comes first, while no coin can be left over from a rise.
    m->SetMoney(m->money - 1000);
    Advance(0.2);
    EXPECT_EQ(coins(), 0);
    m->SetMoney(m->money + 5000);
    // Looked at early, while the first coins are still on their way; after landing they are gone
    // and could not be counted.
    Advance(0.2);
    EXPECT_GT(coins(), 0);
    EXPECT_EQ(Plays("coin_fly"), 1);
    Advance(5.0);
    EXPECT_EQ(coins(), 0) << "all arrived";
}

TEST_F(FeatureTest, TheCoinShowerShowsForItsDelayAndNeedsARenderer) {
    platform::Engine::RegisterScene("DropScene", [](platform::Scene& s) {
        GameObject* with = s.CreateObject("With");
        // The renderer starts switched off, so finding it on later proves that the message did it.
        with->AddComponent<platform::SpriteRenderer>()->SetEnabled(false);
        with->AddComponent<platform::Animator>();
        auto* drop = with->AddComponent<CoinDrop>();
        drop->fxTitleObject = s.CreateObject("Title", &with->transform);
        GameObject* without = s.CreateObject("Without");
        without->AddComponent<platform::Animator>();
        without->AddComponent<CoinDrop>()->fxTitleObject = s.CreateObject("Title2", &without->transform);
    });
    ASSERT_TRUE(engine.StartScene("DropScene"));
    engine.Advance(0.02);  // Start hides the titles
    GameObject* with = Find("With");
    EXPECT_FALSE(SelfShown(Find("Title")));
    // The method is reached by its name as text, so renaming it in CoinDrop means changing this
    // string as well.
    with->SendMessage("ShowMotion");
    EXPECT_TRUE(with->GetComponent<platform::SpriteRenderer>()->enabled());
    EXPECT_TRUE(SelfShown(Find("Title")));
    EXPECT_EQ(with->GetComponent<platform::Animator>()->lastTrigger(), "CoinDrop");
    // Both steps straddle the one-second delay, after which the renderer and the title go off
    // together and the animator gets "Stop".
    Advance(0.99);
    EXPECT_TRUE(SelfShown(Find("Title")));
    Advance(0.02);
    EXPECT_FALSE(with->GetComponent<platform::SpriteRenderer>()->enabled());
    EXPECT_FALSE(SelfShown(Find("Title")));
    EXPECT_EQ(with->GetComponent<platform::Animator>()->lastTrigger(), "Stop");

    // Without a renderer the whole request is dropped: the title stays hidden and the animator,
    // which this object does have, gets no trigger.
    Find("Without")->SendMessage("ShowMotion");
    EXPECT_FALSE(SelfShown(Find("Title2")));
    EXPECT_EQ(Find("Without")->GetComponent<platform::Animator>()->TriggerCount("CoinDrop"), 0);
}

}  // namespace
}  // namespace slots::testing
