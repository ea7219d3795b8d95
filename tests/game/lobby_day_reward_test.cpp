// The day reward screen: the tiles are labelled from the reward list and the third day is
// always the marked one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "features/start_up_controller.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

using namespace platform;

namespace slots {
namespace {

// Checks what StartUpController writes on the day reward tiles and which tile it switches on.
// Start builds a small scene with a chosen number of tiles and rewards, runs it in the engine and
// keeps the controller it finds there. TextOf and Marked read the tiles through that controller,
// so it must be set before either is called. The last test skips Start and opens the screen in the
// real Lobby scene instead.
class DayRewardTest : public ::testing::Test {
protected:
    // Tiles with the scene's own texts; `rewards` of them get a reward.
    void Start(int tiles, int rewards) {
        // The counts are captured by value, so the builder stays valid whenever the engine calls
        // it.
        Engine::RegisterScene("days", [tiles, rewards](Scene& s) {
            GameObject* screen = s.CreateObject("Screen");
            auto* c = screen->AddComponent<StartUpController>();
            for (int i = 0; i < tiles; ++i) {
                GameObject* tile = s.CreateObject("Tile" + std::to_string(i), &screen->transform);
                tile->AddComponent<Toggle>();
                // The order of these parts fixes the child indexes passed to TextOf: 0 is Frame, 1
                // Name, 2 Icon and 3 Day. All start with one text, so a test can tell a part that
                // was written from one left alone.
                for (const char* part : {"Frame", "Name", "Icon", "Day"})
                    s.CreateObject(part, &tile->transform)->AddComponent<Text>()->text = "as designed";
                c->daysRewards.push_back(&tile->transform);
                c->days.push_back(GetSprite("Days/Day" + std::to_string(i)));
                c->daysCount.push_back(GetSprite("Days/Count" + std::to_string(i)));
            }
            for (int i = 0; i < rewards; ++i) c->reward.push_back({"REWARD " + std::to_string(i), 1000 * i});
            c->showDay = s.CreateObject("Today")->AddComponent<Image>();
            c->showDayCount = s.CreateObject("TodayNumber")->AddComponent<Image>();
        });
        ASSERT_TRUE(engine.StartScene("days"));
        controller = FindInScene<StartUpController>();
        ASSERT_NE(controller, nullptr);
    }
    std::string TextOf(int tile, int child) const {
        return controller->daysRewards[static_cast<std::size_t>(tile)]->GetChild(child)->gameObject->GetComponent<Text>()->text;
    }
    bool Marked(int tile) const {
        return controller->daysRewards[static_cast<std::size_t>(tile)]->gameObject->GetComponent<Toggle>()->isOn;
    }

    // Declared before the engine that is built on it: members are destroyed in reverse order, so
    // the store outlives the engine.
    MemorySettingsStore store;
    Engine engine{store};
    StartUpController* controller = nullptr;
};

TEST_F(DayRewardTest, SevenTilesReadDayOneToSevenAndTheThirdIsMarked) {
    Start(7, 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(TextOf(i, 1), "REWARD " + std::to_string(i));
        EXPECT_EQ(TextOf(i, 3), "DAY " + std::to_string(i + 1));
        EXPECT_EQ(TextOf(i, 0), "as designed");
        EXPECT_EQ(Marked(i), i == 2) << i;
    }
    EXPECT_EQ(controller->showDay->sprite->path, "Days/Day2");
    EXPECT_EQ(controller->showDayCount->sprite->path, "Days/Count2");
}

// Three rewards cover tiles 0 to 2, so index 2 is the last one labelled, and 3 and 4 keep the
// designed text.
TEST_F(DayRewardTest, TilesBeyondTheRewardsKeepTheirSceneTexts) {
    Start(5, 3);
    EXPECT_EQ(TextOf(2, 3), "DAY 3");
    EXPECT_EQ(TextOf(3, 1), "as designed");
    EXPECT_EQ(TextOf(4, 3), "as designed");
    EXPECT_TRUE(Marked(2));
}

TEST_F(DayRewardTest, TheLobbyOpensItsDayRewardScreen) {
    content::RegisterScenes();
    ASSERT_TRUE(engine.StartScene("Lobby"));
    GameObject* screen = engine.scene()->FindObject("DayRewardScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->activeSelf());
    engine.scene()->FindObject("butDayReward")->GetComponent<Button>()->Click();
    engine.Advance(0.5);
    // Start did not run here, so the controller has to be looked up before TextOf and Marked can
    // use it.
    controller = FindInScene<StartUpController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(TextOf(0, 3), "DAY 1");
    EXPECT_EQ(TextOf(6, 3), "DAY 7");
    // The lobby's calendar counts the streak (features/day_reward.h): a new player is on day 1.
    EXPECT_TRUE(Marked(0));
    EXPECT_FALSE(Marked(2));
    engine.scene()->FindObject("butCloseDayReward")->GetComponent<Button>()->Click();
    engine.Advance(0.5);
    EXPECT_FALSE(screen->activeSelf());
}

}  // namespace
}  // namespace slots
