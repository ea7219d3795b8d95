// Screenshots of every screen, drawn by the real window; each is checked for what it must show.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/reel.h"
#include "evaluation/highlight_line.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/line_renderer.h"
#include "platform/ui.h"
#include "screens/console.h"
#include "window_fixture.h"

namespace slots::desktop::test {

using namespace platform;

namespace {

const SurfaceRect kScreen{0, 0, 1280, 720};
// Reel by reel, top row first. Neighbouring reels share no symbol: no line pays.
const std::vector<int> kLoseA = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2};
const std::vector<int> kLoseB = {3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
// The first symbol three times along the middle line.
const std::vector<int> kMiddleWin = {1, 0, 2, 3, 0, 4, 5, 0, 1, 2, 3, 4, 5, 4, 3};
// Three scatters (6) and three bonus symbols (9) on the middle line.
const std::vector<int> kScatters = {1, 6, 2, 3, 6, 4, 5, 6, 1, 2, 3, 4, 5, 4, 3};
const std::vector<int> kBonus = {1, 0, 2, 3, 9, 4, 5, 9, 1, 2, 9, 4, 5, 4, 3};

bool Yellowish(const std::uint8_t* c) { return c[0] > 200 && c[1] > 180 && c[2] < 110; }

// A panel that is fully open: active, not fading, not scaling in.
bool FullyShown(const GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* a = o->GetComponent<Animator>();
    return (!a || a->alpha >= 0.999f) && o->transform.localScale.x >= 0.999f;
}

}  // namespace

TEST_F(WindowTest, LobbyDrawsItsPicturesAndLabels) {
    Open("");
    ASSERT_EQ(app->engine().scene()->name(), "Lobby");
    Play(1);
    const Picture shot = Shot("lobby");
    EXPECT_GT(DistinctColours(shot, kScreen), 1000);
    EXPECT_GT(app->drawer().counts().pictures, 10);
    EXPECT_GT(app->drawer().counts().labels, 5);
    EXPECT_TRUE(app->pictures().missing().empty()) << "no picture for " << *app->pictures().missing().begin();
}

TEST_F(WindowTest, ReelsShowTheForcedResultInsideTheirWindow) {
    Open("Game");
    const SurfaceRect reels = app->drawer().ReelClip();
    // Five reels of 1.6 units and three rows of 1.4, at 100 pixels a unit, centred in the frame
    // between the top and the bottom bar.
    EXPECT_NEAR(reels.w, 800, 1);
    EXPECT_NEAR(reels.h, 420, 1);
    EXPECT_NEAR(reels.x + reels.w / 2, 640, 1);
    EXPECT_GT(reels.y, RectOf("TopBar").y + RectOf("TopBar").h);
    EXPECT_LT(reels.y + reels.h, RectOf("BottomBar").y);

    ForceResult(kLoseA);
    SpinAndSettle();
    Play(0.5);
    const Picture a = Shot("machine_result_a");
    ForceResult(kLoseB);
    SpinAndSettle();
    Play(0.5);
    const Picture b = Shot("machine_result_b");
    EXPECT_GT(MeanDifference(a, b, reels), 20);
    EXPECT_GT(DistinctColours(a, reels), 2000);
    // The hidden slots above the window hold other symbols after each spin; the mask keeps
    // them out of sight, so only the unchanged background shows there.
    const SurfaceRect above{reels.x, reels.y - 60, reels.w, 55};
    EXPECT_LT(MeanDifference(a, b, above), 1.0);
}

TEST_F(WindowTest, WinningSpinDrawsItsLineOverTheReels) {
    Open("Game");
    ForceResult(kMiddleWin);
    Click("butSpin");
    ASSERT_TRUE(PlayUntil([&] { return app->drawer().counts().lines > 0; }, 10)) << "no line was drawn";
    Play(0.1);
    const Picture shot = Shot("machine_win_line");
    // The line runs through the middle row: it shows in the gaps between the reels' cells.
    const SurfaceRect reels = app->drawer().ReelClip();
    const int y = static_cast<int>(reels.y + reels.h / 2);
    int yellow = 0;
    for (int k = 1; k <= 4; ++k) {
        const int x = static_cast<int>(reels.x + 160.0f * static_cast<float>(k));
        for (int dy = -2; dy <= 2; ++dy) yellow += Yellowish(shot.At(x, y + dy)) ? 1 : 0;
    }
    EXPECT_GE(yellow, 10) << "the line's colour shows in too few of the gaps";
    // Above and below the middle row there is no line.
    int off = 0;
    for (int k = 1; k <= 4; ++k) off += Yellowish(shot.At(static_cast<int>(reels.x + 160.0f * static_cast<float>(k)), y - 140)) ? 1 : 0;
    EXPECT_EQ(off, 0);
}

// Three of a kind on the top, middle and bottom rows and two of a kind on the two steps: five
// lines pay, two pairs of them ending on the same row of the last reel.
const std::vector<int> kFiveLines = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 4, 5, 4, 5, 3};

TEST_F(WindowTest, EachPayingLineIsDrawnInItsOwnColourWithItsWin) {
    Open("Game");
    ForceResult(kFiveLines);
    Click("butSpin");
    SlotMachine& m = Machine();
    ASSERT_TRUE(PlayUntil([&] { return m.hightlines.size() == 5; }, 10)) << "the five lines were not all drawn";
    ASSERT_EQ(m.bingoList, (std::vector<int>{0, 1, 2, 5, 6}));
    // Once the coins have flown, nothing covers the lines (the display lasts 5 s).
    Play(3.5);
    ASSERT_EQ(m.hightlines.size(), 5u);
    const Picture shot = Shot("machine_paying_lines");
    const auto& view = app->drawer().view();
    auto near = [](const std::uint8_t* c, Color want) {
        const int dr = c[0] - static_cast<int>(want.r * 255), dg = c[1] - static_cast<int>(want.g * 255),
                  db = c[2] - static_cast<int>(want.b * 255);
        return dr * dr + dg * dg + db * db < 50 * 50;
    };
    // The cells of the grid the lines run through: row r of a reel is its slot 2 + r.
    auto cellAt = [&](int reel, int row) {
        return view.ToSurface(m.reels[static_cast<std::size_t>(reel)]->items[static_cast<std::size_t>(2 + row)]->transform()->position());
    };
    std::vector<SurfaceRect> tags;
    for (std::size_t i = 0; i < m.bingoList.size(); ++i) {
        const int k = m.bingoList[i];
        const Color colour = PaylineColour(k);
        SCOPED_TRACE("payline " + std::to_string(k + 1));
        // Its colour shows half way along each of its segments that no other paying line shares.
        int segments = 0, seen = 0;
        for (int p = 0; p < 4; ++p) {
            bool shared = false;
            for (int other : m.bingoList)
                shared = shared || (other != k && PayData::line[other][p] == PayData::line[k][p] &&
                                    PayData::line[other][p + 1] == PayData::line[k][p + 1]);
            if (shared) continue;
            ++segments;
            const Vec2 a = cellAt(p, PayData::line[k][p]), b = cellAt(p + 1, PayData::line[k][p + 1]);
            const int x = static_cast<int>((a.x + b.x) / 2), y = static_cast<int>((a.y + b.y) / 2);
            bool found = false;
            for (int dy = -3; dy <= 3 && !found; ++dy)
                for (int dx = -3; dx <= 3 && !found; ++dx) found = near(shot.At(x + dx, y + dy), colour);
            seen += found;
        }
        EXPECT_GE(segments, 2);
        EXPECT_EQ(seen, segments) << "the line's colour is missing from some of its segments";
        // Its tag, beside the last reel, says what it won in the same colour.
        const GameObject* copy = m.hightlines[i].get();
        ASSERT_NE(copy, nullptr);
        const Transform* tag = copy->transform.Find("WinTag");
        ASSERT_NE(tag, nullptr);
        const auto* label = tag->gameObject->GetComponent<Text>();
        ASSERT_TRUE(label && label->enabled());
        EXPECT_EQ(label->text, FormatMoney(m.winList[i]));
        EXPECT_GT(m.winList[i], 0);
        const Vec2 at = view.ToSurface(tag->position());
        EXPECT_GT(at.x, cellAt(4, 1).x + 80) << "the tag stands beside the last reel";
        const SurfaceRect box{at.x - 80, at.y - 16, 160, 32};
        int ink = 0;
        for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y)
            for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x) ink += near(shot.At(x, y), colour);
        EXPECT_GT(ink, 60) << "the tag's text is not drawn in the line's colour";
        tags.push_back(box);
    }
    for (std::size_t i = 0; i < tags.size(); ++i)
        for (std::size_t j = i + 1; j < tags.size(); ++j) EXPECT_TRUE(tags[i].Intersect(tags[j]).Empty()) << "tags overlap";
    // No two paying lines share a colour.
    for (std::size_t i = 0; i < m.bingoList.size(); ++i)
        for (std::size_t j = i + 1; j < m.bingoList.size(); ++j)
            EXPECT_FALSE(PaylineColour(m.bingoList[i]) == PaylineColour(m.bingoList[j]));
}

TEST_F(WindowTest, FreeSpinPanelShowsWithTheBoostCard) {
    Open("Game");
    const Picture before = Shot("free_spins_before");
    ForceResult(kScatters);
    Click("butSpin");
    GameObject* panel = Machine().freeSpinsObject;
    GameObject* card = Object("SymbolCard");
    ASSERT_TRUE(panel && card);
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(panel) && card->activeInHierarchy(); }, 20)) << "the free-spin panel did not open";
    Play(0.5);
    const Picture shot = Shot("free_spins");
    const SurfaceRect panelRect = [&] {
        for (const HitTarget& h : app->drawer().hitTargets())
            if (h.object.get() && h.object->transform.parent() == &panel->transform) return h.rect;
        return SurfaceRect{};
    }();
    ASSERT_FALSE(panelRect.Empty());
    EXPECT_GT(MeanDifference(before, shot, panelRect), 15);
    EXPECT_GT(MeanDifference(before, shot, RectOf("SymbolCard")), 15);
}

TEST_F(WindowTest, BonusWheelOpensAndTurns) {
    Open("Game");
    const Picture before = Shot("bonus_wheel_before");
    ForceResult(kBonus);
    Click("butSpin");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("BonusScreen")); }, 15)) << "the bonus wheel did not open";
    Play(0.2);
    const Picture wheel = Shot("bonus_wheel");
    const SurfaceRect disc = RectOf("Disc");
    EXPECT_GT(MeanDifference(before, wheel, disc), 30);
    Click("spinBut");
    Play(1);
    const Picture turning = Shot("bonus_wheel_turning");
    EXPECT_GT(MeanDifference(wheel, turning, disc), 10) << "the wheel did not turn on screen";
}

TEST_F(WindowTest, ChestGameOpensThePickedChest) {
    Open("Game2");
    ForceResult(kBonus);
    Click("butSpin");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("BonusScreen")); }, 15)) << "the chest game did not open";
    Play(0.2);
    const Picture closed = Shot("chest_game");
    const SurfaceRect first = RectOf("Chest1"), second = RectOf("Chest2");
    Click("Chest1");
    Play(1.5);
    const Picture opened = Shot("chest_opened");
    EXPECT_GT(MeanDifference(closed, opened, first), 10);
    EXPECT_LT(MeanDifference(closed, opened, second), 1);
}

TEST_F(WindowTest, RiskGameDealsACard) {
    Open("Game");
    ForceResult(kMiddleWin);
    SpinAndSettle();
    auto* risk = Object("butRisk")->GetComponent<Button>();
    ASSERT_TRUE(PlayUntil([&] { return risk->Accepts(); }, 10));
    Click("butRisk");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("RiskScreen")); }, 5)) << "the risk game did not open";
    Play(0.2);
    const Picture table = Shot("risk_game");
    Click("BetRed");
    Play(1.5);
    const Picture dealt = Shot("risk_card");
    // The card lands in the middle of the table.
    const Vec2 centre = UiToSurface({0, 110});
    EXPECT_GT(MeanDifference(table, dealt, {centre.x - 60, centre.y - 80, 120, 160}), 20);
}

TEST_F(WindowTest, TheRiskButtonIsGreyedWhileItRefusesAndBrightWhenItWorks) {
    Open("Game");
    Play(0.5);
    const SurfaceRect button = RectOf("butRisk");
    const Picture refused = Shot("risk_button_refused");  // nothing won yet
    ForceResult(kMiddleWin);
    SpinAndSettle();
    ASSERT_TRUE(Object("butRisk")->GetComponent<Button>()->Accepts());
    const Picture works = Shot("risk_button_works");
    EXPECT_GT(MeanDifference(refused, works, button), 20);
    // Greyed is darker than bright, channel by channel on the whole.
    long dark = 0, bright = 0;
    for (int y = static_cast<int>(button.y); y < static_cast<int>(button.y + button.h); ++y)
        for (int x = static_cast<int>(button.x); x < static_cast<int>(button.x + button.w); ++x)
            for (int c = 0; c < 3; ++c) {
                dark += refused.At(x, y)[c];
                bright += works.At(x, y)[c];
            }
    EXPECT_LT(dark, bright);
}

TEST_F(WindowTest, TheBigWinPanelShowsItsCountAndGoesByItself) {
    Open("Game");
    // Five Sevens on the middle line at 500,000 a line: 73 line bets, 36,500,000.
    Machine().betIndex = 3;
    Machine().SetBet();
    ForceResult({1, 5, 2, 3, 5, 4, 0, 5, 1, 2, 5, 4, 3, 5, 0});
    Click("butSpin");
    GameObject* panel = Object("BigWin");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(panel); }, 10)) << "the big-win panel did not open";
    Play(4.9);  // the count ends 6 s after the settlement
    Shot("big_win");
    EXPECT_EQ(LabelText("bigWinLabel"), "36,500,000");
    EXPECT_FALSE(Object("butRisk")->GetComponent<Button>()->Accepts()) << "no risk game under the panel";
    ASSERT_TRUE(PlayUntil([&] { return !panel->activeInHierarchy(); }, 3)) << "the panel stays";
}

TEST_F(WindowTest, TheSpecialOfferGivesABrokePlayerCreditsWithAClick) {
    Open("Game");
    Machine().SetMoney(30'000);
    GameObject* offer = Object("SpecialOffer");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(offer); }, 2)) << "the offer did not open";
    Shot("special_offer");
    EXPECT_EQ(LabelText("OfferAmount"), "6,000,000 FREE CREDITS");
    Click("ClaimOffer");
    Play(0.5);
    EXPECT_EQ(Machine().money, 6'030'000);
    EXPECT_FALSE(offer->activeInHierarchy());
}

TEST_F(WindowTest, RankingScreenShowsTheEmbeddedServersTable) {
    Open("Game3", true);
    ASSERT_TRUE(app->serverUrl().starts_with("http://127.0.0.1:")) << app->serverUrl();
    const Picture before = Shot("ranking_before");
    Click("butRank");
    // The table comes back from the server: one row, this player's, ranked first.
    GameObject* list = Object("List");
    ASSERT_TRUE(list);
    auto rowName = [&]() -> std::string {
        std::vector<Text*> labels;
        list->GetComponentsInChildren(labels, false);
        for (Text* t : labels)
            if (t->gameObject()->name == "Name" && !t->text.empty()) return t->text;
        return "";
    };
    ASSERT_TRUE(PlayUntilAnswered([&] { return !rowName().empty(); }, 30)) << "no ranking came back";
    Play(0.5);
    const Picture shot = Shot("ranking");
    const Vec2 at = app->drawer().SurfacePointOf(*list);
    EXPECT_GT(MeanDifference(before, shot, {at.x - 300, at.y - 200, 600, 400}), 20);
}

TEST_F(WindowTest, PayTableTurnsItsPages) {
    Open("Game");
    Click("butPayTable");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("PayTableScreen")); }, 5));
    Play(0.3);
    const Picture first = Shot("pay_table");
    Click("butPayNext");
    Play(1.5);
    const Picture second = Shot("pay_table_page2");
    EXPECT_GT(MeanDifference(first, second, {200, 150, 880, 420}), 5);
}

TEST_F(WindowTest, ConsoleShowsTheLogAndClears) {
    Open("Game");
    Log().Warning("window test: a warning in the console");
    Key(SDLK_BACKQUOTE, true);
    Key(SDLK_BACKQUOTE, false);
    Console* console = draw::ConsoleView::Find(*app->engine().scene());
    ASSERT_TRUE(console && console->View()) << "the console did not open";
    const Picture shot = Shot("console");
    // Warnings are yellow.
    auto yellowPixels = [](const Picture& p, const SurfaceRect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) n += Yellowish(p.At(x, y)) ? 1 : 0;
        return n;
    };
    const Rect w = console->View()->rect;
    const SurfaceRect list{w.x, w.y + 20, w.width, w.height - 60};
    EXPECT_GT(yellowPixels(shot, list), 30);
    // Clear empties it.
    const SurfaceRect clear = draw::ConsoleView::ClearRect(w);
    const SDL_Point at{static_cast<int>(clear.x + clear.w / 2), static_cast<int>(clear.y + clear.h / 2)};
    PushMouse(SDL_MOUSEBUTTONDOWN, at);
    PushMouse(SDL_MOUSEBUTTONUP, at);
    Play(0.1);
    EXPECT_TRUE(console->logs.empty());
    EXPECT_EQ(yellowPixels(Shot("console_cleared"), list), 0);
}

}  // namespace slots::desktop::test

namespace slots::desktop::test {

namespace {

// The box of the label named `name`, where the window draws it.
SurfaceRect LabelBox(App& app, GameObject* obj) {
    const Text* t = obj ? obj->GetComponent<Text>() : nullptr;
    if (!t) return {};
    const Vec2 at = app.drawer().SurfacePointOf(*obj);
    return {at.x - t->size.x / 2, at.y - t->size.y / 2, t->size.x, t->size.y};
}

// Pixels of the region where the two pictures differ clearly (by more than 40 in a channel).
int ChangedPixels(const Picture& a, const Picture& b, const SurfaceRect& r) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(720, static_cast<int>(r.y + r.h)); ++y)
        for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(1280, static_cast<int>(r.x + r.w)); ++x) {
            const std::uint8_t *p = a.At(x, y), *q = b.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - q[c]) > 40) {
                    ++n;
                    break;
                }
        }
    return n;
}

}  // namespace

// A label shows on screen when the frame with it differs from the same frame without it, in
// its box.
#define EXPECT_LABEL_DRAWN(name, shot)                                                               \
    do {                                                                                             \
        GameObject* o = Object(name);                                                                \
        ASSERT_NE(o, nullptr);                                                                       \
        const SurfaceRect box = LabelBox(*app, o);                                                   \
        o->SetActive(false);                                                                         \
        const Picture without = app->Capture();                                                      \
        o->SetActive(true);                                                                          \
        EXPECT_GT(ChangedPixels(shot, without, box), 25) << name << " does not show";              \
    } while (0)

TEST_F(WindowTest, TheBottomBarCaptionsItsNumbers) {
    Open("Game");
    Play(1);
    const Picture shot = Shot("bottom_bar_captions");
    for (const char* caption : {"LinesCaption", "LineBetCaption", "TotalBetCaption", "WinCaption", "LevelCaption"})
        EXPECT_LABEL_DRAWN(caption, shot);
    EXPECT_EQ(LabelText("LinesCaption"), "LINES");
}

TEST_F(WindowTest, TheSettingsPanelOpensAndShowsItsToggles) {
    Open("Game");
    Play(1);
    const Picture before = Shot("settings_before");
    Click("butSettings");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("SettingsScreen")); }, 3)) << "the settings did not open";
    const Picture shown = Shot("settings_panel");
    EXPECT_GT(MeanDifference(before, shown, {330, 100, 620, 520}), 20);
    EXPECT_LABEL_DRAWN("QuickSpinToggleTitle", shown);
    const SurfaceRect toggle = RectOf("SoundToggle");
    Click("SoundToggle");
    Play(0.1);
    const Picture off = Shot("settings_sound_off");
    EXPECT_GT(MeanDifference(shown, off, toggle), 10) << "the toggle does not show its new state";
    EXPECT_EQ(app->engine().settings().GetInt("soundOn", 1), 0);
}

TEST_F(WindowTest, TheRankingListHasColumnHeadings) {
    Open("Game");
    Play(1);
    Click("butRank");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("RankingScreen")); }, 3));
    Play(1);
    const Picture shot = Shot("ranking_headings");
    for (const char* heading : {"RankHeading", "NameHeading", "LevelHeading", "ExpHeading", "CreditHeading"})
        EXPECT_LABEL_DRAWN(heading, shot);
    EXPECT_LABEL_DRAWN("RankingStatus", shot);  // offline: the ranking says so
}

TEST_F(WindowTest, TheRiskGameShowsItsStakeAndPot) {
    Open("Game");
    ForceResult(kMiddleWin);
    SpinAndSettle();
    auto* risk = Object("butRisk")->GetComponent<Button>();
    ASSERT_TRUE(PlayUntil([&] { return risk->Accepts(); }, 10));
    Click("butRisk");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("RiskScreen")); }, 5));
    Play(0.2);
    const std::string stake = LabelText("RiskStake");
    EXPECT_EQ(stake, "STAKE " + platform::FormatMoney(Machine().lastWin));
    const Picture shot = Shot("risk_pot");
    EXPECT_LABEL_DRAWN("RiskPot", shot);
    EXPECT_LABEL_DRAWN("RiskStake", shot);
    // "POT" is yellow.
    const SurfaceRect box = LabelBox(*app, Object("RiskPot"));
    int yellow = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y)
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x) yellow += Yellowish(shot.At(x, y)) ? 1 : 0;
    EXPECT_GT(yellow, 20);
}

}  // namespace slots::desktop::test

namespace slots::desktop::test {

TEST_F(WindowTest, F12SavesNumberedScreenshotsThatNeverOverwrite) {
    Open("Game");
    Play(0.5);
    // An earlier run's first screenshot stays as it was.
    std::ofstream(dataDir / "screenshot-0001.png") << "earlier";
    Key(SDLK_F12, true);
    Key(SDLK_F12, false);
    Play(0.1);
    Key(SDLK_F12, true);
    Key(SDLK_F12, false);
    Play(0.1);
    std::ifstream earlier(dataDir / "screenshot-0001.png");
    std::string kept((std::istreambuf_iterator<char>(earlier)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "earlier");
    EXPECT_GT(std::filesystem::file_size(dataDir / "screenshot-0002.png"), 1000u);
    EXPECT_GT(std::filesystem::file_size(dataDir / "screenshot-0003.png"), 1000u);
    // The game says where: a notice at the bottom of the frame.
    const Picture shot = Shot("screenshot_notice");
    Play(5);
    const Picture later = Shot("screenshot_notice_gone");
    EXPECT_GT(ChangedPixels(shot, later, {0, 676, 1280, 44}), 500) << "no notice at the bottom";
}

}  // namespace slots::desktop::test
