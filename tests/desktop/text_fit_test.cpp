// Every text of every scene and panel fits its box and overlaps no other text, measured on the
// frame as the scene drawer lays it out (the glyph metrics that draw it), at 1280 x 720; and
// every control of a machine's bottom bar is at least 82 x 82. Headless: no window.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "app/desktop/font_file.h"
#include "content/scenes.h"
#include "core/slot_machine.h"
#include "draw/scene_drawer.h"
#include "features/poker_controller.h"
#include "online/user_rank.h"
#include "platform/engine.h"
#include "platform/http_fake.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::desktop::test {
namespace {

using namespace platform;
using draw::DrawnText;
using draw::SurfaceRect;

// A win on the middle line, three scatters, three bonus symbols: reel by reel, top row first.
const std::vector<int> kMiddleWin = {1, 0, 2, 3, 0, 4, 5, 0, 1, 2, 3, 4, 5, 4, 3};
const std::vector<int> kScatters = {1, 6, 2, 3, 6, 4, 5, 6, 1, 2, 3, 4, 5, 4, 3};
const std::vector<int> kBonus = {1, 0, 2, 3, 9, 4, 5, 9, 1, 2, 9, 4, 5, 4, 3};
// Neighbouring reels share no symbol, and no scatter or bonus symbol shows: nothing pays.
const std::vector<int> kNothing = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2};
const std::vector<int> kBigWin = {1, 5, 2, 3, 5, 4, 0, 5, 1, 2, 5, 4, 3, 5, 0};
// The same symbol along the top, middle and bottom rows, and two along each step: five lines.
const std::vector<int> kFiveLines = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 4, 5, 4, 5, 3};
constexpr const char* kDevice = "0123456789abcdef0123456789abcdef";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Describe(const DrawnText& t) {
    std::ostringstream out;
    const GameObject* o = t.object.get();
    const Text* text = o ? o->GetComponent<Text>() : nullptr;
    out << (o ? o->transform.Path() : "?") << " \"" << (text ? text->text : "") << "\" ink " << t.ink.x << "," << t.ink.y
        << " " << t.ink.w << "x" << t.ink.h << " box " << t.box.x << "," << t.box.y << " " << t.box.w << "x" << t.box.h;
    return out.str();
}

bool Under(const GameObject* o, const GameObject* root) {
    for (const Transform* t = o ? &o->transform : nullptr; t; t = t->parent())
        if (t->gameObject == root) return true;
    return false;
}

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string file = FindFontFile();
        ASSERT_FALSE(file.empty()) << "no font (fonts-dejavu-core)";
        font = std::make_unique<draw::Font>(ReadAll(file));
        ASSERT_TRUE(font->ok());
        layouts = std::make_unique<draw::TextLayouts>(*font, pictures);
        drawer = std::make_unique<draw::SceneDrawer>(pictures, *layouts);
        drawer->textRecord = &texts;
        content::RegisterScenes();
        auto fake = std::make_unique<FakeHttpTransport>();
        http = fake.get();
        engine.http.SetTransport(std::move(fake));
        engine.device.SetIdentifier(kDevice);
        // The longest name the server keeps, and amounts of every length.
        std::vector<UserRank> rows;
        for (int r = 1; r <= 10; ++r)
            rows.push_back({std::string("p").append(std::to_string(r)),
                            r == 1 ? std::string("Maximilian Alexander Montgomery") : std::string("Player ").append(std::to_string(r)),
                            "123456789012", 99, std::to_string(r), "987654321098", "-1"});
        rows.push_back({kDevice, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "4000000000", 57, "57", "999999999999", "-1"});
        http->table["/SLOTs/PHP/Control.php"] = {JsonHelper::ToJson(rows)};
        http->table["/SLOTs/PHP/jackpot.php"] = {"123456789012"};
        store.SetString("serverURL", "http://127.0.0.1:9");
        store.SetInt("soffer", 1);
    }

    void Start(const std::string& scene) {
        ASSERT_TRUE(engine.StartScene(scene));
        engine.Advance(1.5);
    }
    void Play(double seconds) { engine.Advance(seconds); }
    GameObject* Object(const std::string& name) {
        GameObject* o = engine.scene()->FindObject(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    void Click(const std::string& name) {
        GameObject* o = Object(name);
        if (!o) return;
        if (auto* toggle = o->GetComponent<Toggle>()) {
            toggle->Click();
        } else if (auto* b = o->GetComponent<Button>()) {
            EXPECT_TRUE(b->Click()) << name << " takes no click";
        }
    }
    SlotMachine& Machine() { return *FindIn<SlotMachine>(*engine.scene()); }
    // A bonus game that a spin of a free-spin series landed waits for the player: the wheel's
    // SPIN, or the next chest that takes a pick.
    void PlayTheBonusGame() {
        const GameObject* screen = engine.scene()->FindObject("BonusScreen");
        if (!screen || !screen->activeInHierarchy()) return;
        for (const char* name : {"spinBut", "Chest1", "Chest2", "Chest3", "Chest4", "Chest5", "Chest6"}) {
            GameObject* o = engine.scene()->FindObject(name);
            auto* b = o && o->activeInHierarchy() ? o->GetComponent<Button>() : nullptr;
            if (b && b->Accepts()) {
                b->Click();
                return;
            }
        }
    }
    void SpinTo(const std::vector<int>& result, double settle) {
        Machine().forcedResult = result;
        Click("butSpin");
        Play(settle);
    }

    // Draws the frame and checks the texts under `rootName` (every text of the scene for "").
    void ExpectTextsFit(const std::string& what, const std::string& rootName = "") {
        SCOPED_TRACE(what);
        // An advertisement that came up meanwhile covers the screen: it is checked on its own
        // (CloseAdvertisement), and closed here.
        CloseAdvertisement();
        const GameObject* root = rootName.empty() ? nullptr : Object(rootName);
        texts.clear();
        list.Clear();
        drawer->Draw(*engine.scene(), list);
        std::vector<DrawnText> shown;
        for (const DrawnText& t : texts) {
            if (t.angle != 0 || (root && !Under(t.object.get(), root))) continue;
            const SurfaceRect visible = t.ink.Intersect(t.clip);
            if (visible.Empty()) continue;
            shown.push_back(t);
            const float slack = 1;
            EXPECT_TRUE(t.ink.x >= t.box.x - slack && t.ink.y >= t.box.y - slack && t.ink.x + t.ink.w <= t.box.x + t.box.w + slack &&
                        t.ink.y + t.ink.h <= t.box.y + t.box.h + slack)
                << "does not fit its box: " << Describe(t);
        }
        EXPECT_FALSE(shown.empty()) << "nothing was measured";
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const SurfaceRect a = shown[i].ink.Intersect(shown[i].clip), b = shown[j].ink.Intersect(shown[j].clip);
                const SurfaceRect both = a.Intersect(b);
                EXPECT_FALSE(both.w > 1 && both.h > 1) << "overlap:\n  " << Describe(shown[i]) << "\n  " << Describe(shown[j]);
            }
    }

    void CloseAdvertisement() {
        GameObject* ad = engine.scene()->FindObject("AdInterstitial");
        if (!ad || !ad->activeInHierarchy()) return;
        ExpectTextsFitUnder("advertisement", ad);
        Click("butCloseAd");
        Play(0.3);
    }
    void ExpectTextsFitUnder(const std::string& what, const GameObject* root) {
        SCOPED_TRACE(what);
        texts.clear();
        list.Clear();
        drawer->Draw(*engine.scene(), list);
        for (const DrawnText& t : texts) {
            if (!Under(t.object.get(), root)) continue;
            EXPECT_TRUE(t.ink.x >= t.box.x - 1 && t.ink.x + t.ink.w <= t.box.x + t.box.w + 1) << Describe(t);
        }
    }

    MemorySettingsStore store;
    Engine engine{store, 11};
    FakeHttpTransport* http = nullptr;
    std::unique_ptr<draw::Font> font;
    draw::PictureTable pictures;
    std::unique_ptr<draw::TextLayouts> layouts;
    std::unique_ptr<draw::SceneDrawer> drawer;
    draw::DrawList list;
    std::vector<DrawnText> texts;
};

TEST_F(TextFitTest, TheLobbyAndItsPanels) {
    Start("Lobby");
    ExpectTextsFit("lobby");
    Play(3);
    ExpectTextsFit("lobby after the welcome");
    Click("butSettings");
    Play(0.5);
    ExpectTextsFit("settings", "SettingsScreen");
    Click("butCloseSettings");
    Click("butFortuneWheel");
    Play(0.5);
    ExpectTextsFit("coin wheel", "FortuneWheelScreen");
    Click("butCloseWheel");
    Click("butDayReward");
    Play(0.5);
    ExpectTextsFit("day rewards", "DayRewardScreen");
}

TEST_F(TextFitTest, EveryMachineScreenAndPanel) {
    for (const char* machine : {"Game", "Game2", "Game3"}) {
        SCOPED_TRACE(machine);
        Start(machine);
        ExpectTextsFit("main screen");
        // The top bet: the longest amounts under the bet controls.
        Machine().money = 9e11;
        Machine().betIndex = 10;
        Machine().SetBet();
        Machine().SetWin(123'456'789'000);
        Play(0.1);
        ExpectTextsFit("main screen at the top bet");
        Machine().betIndex = 0;
        Machine().SetBet();
        Machine().SetWin(0);

        Click("butSettings");
        Play(0.5);
        ExpectTextsFit("settings", "SettingsScreen");
        Click("butCloseSettings");
        Play(0.5);

        Click("butPayTable");
        Play(0.5);
        for (int page = 0; page < 4; ++page) {
            ExpectTextsFit("pay table page " + std::to_string(page + 1), "PayTableScreen");
            if (page == 3) break;
            Click("butPayNext");
            Play(1.5);
        }
        Click("butClosePayTable");
        Play(0.5);

        Click("butRank");
        Play(1);
        ExpectTextsFit("ranking", "");
        Click("EditName");
        Play(0.2);
        ExpectTextsFit("ranking with the name editor", "");
        Click("butCloseRank");
        Play(0.5);

        SpinTo(kMiddleWin, 8);
        ExpectTextsFit("after a line win");
        Click("butRisk");
        Play(1);
        ExpectTextsFit("risk game");
        // A red card, so that the guess wins and the pot can be collected.
        if (auto* poker = FindIn<PokerController>(*engine.scene()))
            for (std::size_t i = 0; i < poker->pokers.size(); ++i)
                if (poker->pokers[i].sprite && poker->pokers[i].sprite->path == "Cards/Hearts7") engine.random.QueueInt(static_cast<int>(i));
        Click("BetRed");
        Play(2.5);
        ExpectTextsFit("risk game after a card");
        Click("Collect");
        Play(3);

        SpinTo(kScatters, 3);
        ExpectTextsFit("free spins awarded");
        Play(8);
        ExpectTextsFit("free spins under way");
        // The rest of the series lands nothing that starts a feature, so that it plays out in
        // its count whatever the outcome stream; a bonus game that the spin under way may
        // still bring is played through.
        for (int step = 0; step < 6000 && !(Machine().isInput && Machine().totalFreeSpins <= 0 && !Machine().InFeature()); ++step) {
            if (Machine().forcedResult.empty()) Machine().forcedResult = kNothing;
            PlayTheBonusGame();
            Play(0.1);
        }
        Machine().forcedResult.clear();
        Play(8);

        // The bonus game.
        ASSERT_TRUE(Machine().isInput) << "the machine did not come to rest";
        SpinTo(kBonus, 6);
        ExpectTextsFit("bonus screen", "BonusScreen");
    }
}

TEST_F(TextFitTest, TheTagsOfFivePayingLines) {
    for (const char* machine : {"Game", "Game2", "Game3"}) {
        SCOPED_TRACE(machine);
        Start(machine);
        // Each line's win on a tag beside the last reel, two pairs of tags on the same rows;
        // at the top bet the longest amounts (and the big win's panel over the reels).
        for (int betIndex : {0, 10}) {
            Machine().betIndex = betIndex;
            Machine().SetBet();
            SpinTo(kFiveLines, 0);
            for (int frame = 0; frame < 600 && Machine().hightlines.size() < 5; ++frame) Play(1.0 / 60);
            ASSERT_EQ(Machine().hightlines.size(), 5u);
            Play(0.5);
            ExpectTextsFit("five paying lines at bet step " + std::to_string(betIndex));
            Play(12);
        }
    }
}

TEST_F(TextFitTest, BigWinAndTheSpecialOffer) {
    Start("Game");
    Machine().betIndex = 3;
    Machine().SetBet();
    SpinTo(kBigWin, 6.5);
    ExpectTextsFit("big win", "BigWin");
    Play(3);
    store.SetInt("soffer", 0);
    Machine().SetMoney(30'000);
    Play(1);
    ExpectTextsFit("special offer", "SpecialOffer");
}

TEST_F(TextFitTest, EveryControlOfTheBottomBarIsAtLeast82By82) {
    Start("Game");
    texts.clear();
    list.Clear();
    drawer->Draw(*engine.scene(), list);
    // The bar is 100 pixels high at the bottom of the screen: a control whose centre lies on it
    // is one of its controls.
    std::set<std::string> controls;
    for (const draw::HitTarget& h : drawer->hitTargets()) {
        const GameObject* o = h.object.get();
        if (!o || !o->GetComponent<Button>() || h.rect.y + h.rect.h / 2 < 620) continue;
        controls.insert(o->name);
        EXPECT_GE(h.rect.w, 82) << o->name;
        EXPECT_GE(h.rect.h, 82) << o->name;
    }
    EXPECT_EQ(controls, (std::set<std::string>{"MinusLine", "PlusLine", "MinusBet", "PlusBet", "butRisk", "butSpin"}));
}

}  // namespace
}  // namespace slots::desktop::test
