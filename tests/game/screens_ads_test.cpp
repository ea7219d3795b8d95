// The advertising hooks over the local advertising layer: the lobby's banner, the key check of
// the interstitial loader, the scheduler's one interstitial per scene start, and the machine
// scenes' interstitial of the first network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/advertising.h"

using namespace platform;

namespace slots {
namespace {

// Each test runs scenes on an engine over an in-memory settings store and judges the hooks by what
// the local advertising layer records: its list of requests and the state of its screen. Time
// moves only through Advance, so loading and frame counts are exact. Store, engine and counters
// last for one test, so requests and shown interstitials add up over the scene starts within it.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.log.echoLevel = -1;
        // Added before a scene starts, because the key note can be logged during the start itself.
        engine.log.AddListener([this](LogLevel level, const std::string& m) {
            if (level == LogLevel::Debug) keyNotes.push_back(m);
            warnings += level >= LogLevel::Warning;
        });
        content::RegisterScenes();
    }
    int Requests(const std::string& network, const std::string& call) const {
        int n = 0;
        for (auto& r : engine.ads.requests) n += r.network == network && r.call == call;
        return n;
    }
    int KeyNotes() const {
        // keyNotes holds every debug message, so the note is picked out by its text.
        int n = 0;
        for (auto& w : keyNotes) n += w.find("SDK key") != std::string::npos;
        return n;
    }

    // Declared before the engine, which is built on it: members are destroyed in reverse order, so
    // the store outlives the engine.
    MemorySettingsStore store;
    Engine engine{store};
    std::vector<std::string> keyNotes;  // debug-level messages: the key note is for us, not players
    int warnings = 0;
};

TEST_F(AdsTest, TheLobbyPutsABannerAtTheBottomAndItsStripShows) {
    ASSERT_TRUE(engine.StartScene("Lobby"));
    engine.Advance(0.1);
    EXPECT_EQ(Requests("first", "initialize"), 1);
    EXPECT_EQ(Requests("first", "banner"), 1);
    EXPECT_TRUE(engine.ads.screen.banner);
    EXPECT_EQ(engine.ads.screen.bannerType, BannerType::ThreeD);
    EXPECT_EQ(engine.ads.screen.bannerPosition, BannerPosition::Bottom);
    EXPECT_TRUE(engine.scene()->FindObject("AdBanner")->activeSelf());
}

TEST_F(AdsTest, APlaceholderOrEmptyKeyLeavesADebugNoteAndNoInterstitialEverShows) {
    // nullptr stands for no stored key at all. The vector names the element type because a bare
    // list mixing literals and nullptr would not deduce one.
    for (const char* key : std::vector<const char*>{"", "insert SDK key here", nullptr}) {
        // The rounds share one fixture, so the log counters start afresh here. The request and
        // interstitial counts may run on, as they must stay 0 throughout.
        keyNotes.clear();
        warnings = 0;
        if (key) store.SetString("adSdkKey", key);
        else store.DeleteKey("adSdkKey");  // the default is the placeholder
        ASSERT_TRUE(engine.StartScene("Lobby"));
        engine.Advance(3);
        EXPECT_EQ(KeyNotes(), 1) << (key ? key : "(default)");
        EXPECT_EQ(warnings, 0) << "players see no warning about our key";
        EXPECT_EQ(Requests("second", "initialize"), 0);
        EXPECT_EQ(engine.ads.screen.interstitialsShown, 0);
    }
}

TEST_F(AdsTest, WithAKeyTheSchedulerPreloadsEveryFrameUntilReadyAndShowsOne) {
    // Set before the start, since the loader reads the key and makes its first preload before any
    // frame advances.
    store.SetString("adSdkKey", "k-123");
    engine.ads.loadSeconds = 0.5;
    ASSERT_TRUE(engine.StartScene("Lobby"));
    EXPECT_EQ(KeyNotes(), 0);
    EXPECT_EQ(engine.ads.SecondDefaultInstance()->sdkKey(), "k-123");
    EXPECT_EQ(Requests("second", "preload"), 1) << "the loader's own preload";
    engine.Advance(0.25);  // 15 frames, not ready yet
    // One preload from the loader plus one for each of the 15 frames: 1 + 15 = 16.
    EXPECT_EQ(Requests("second", "preload"), 16);
    EXPECT_EQ(engine.ads.screen.interstitialsShown, 0);
    // 0.75 s have now passed, beyond the 0.5 s load time.
    engine.Advance(0.5);
    EXPECT_EQ(engine.ads.screen.interstitialsShown, 1);
    EXPECT_EQ(engine.ads.screen.interstitialNetwork, "second");
    // Taken after the show: had the scheduler kept asking, the next 2 s would add about 120
    // requests.
    const int preloads = Requests("second", "preload");
    engine.Advance(2);
    EXPECT_EQ(engine.ads.screen.interstitialsShown, 1) << "one per scene start";
    EXPECT_EQ(Requests("second", "preload"), preloads);

    EXPECT_TRUE(engine.scene()->FindObject("AdInterstitial")->activeSelf());
    engine.scene()->FindObject("butCloseAd")->GetComponent<Button>()->Click();
    EXPECT_FALSE(engine.scene()->FindObject("AdInterstitial")->activeSelf());

    ASSERT_TRUE(engine.StartScene("Lobby"));
    engine.Advance(1);
    // The count runs over both starts: one from each.
    EXPECT_EQ(engine.ads.screen.interstitialsShown, 2) << "the next start shows the next one";
}

TEST_F(AdsTest, AMachineStartShowsTheFirstNetworksInterstitialLoadedByAnEarlierStart) {
    ASSERT_TRUE(engine.StartScene("Game"));
    engine.Advance(1);
    // The show is requested even with nothing loaded and puts nothing on screen; the load
    // requested in the same start supplies the next one.
    EXPECT_EQ(Requests("first", "show"), 1);
    EXPECT_EQ(Requests("first", "load"), 1);
    EXPECT_EQ(engine.ads.screen.interstitialsShown, 0) << "nothing was loaded before the first start";
    // Another machine on the same engine: the loaded interstitial outlives the scene change.
    ASSERT_TRUE(engine.StartScene("Game2"));
    engine.Advance(0.1);
    EXPECT_EQ(engine.ads.screen.interstitialsShown, 1);
    EXPECT_EQ(engine.ads.screen.interstitialNetwork, "first");
}

}  // namespace
}  // namespace slots
