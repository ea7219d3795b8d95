// The feature games' screens in a machine scene: the bonus screen (the wheel, or the chests),
// the risk game, the booster display, the wild show and the coin effects.
//
// The controllers sit on objects that are always active, so that they are created with the
// scene (the wheel labels, the deck) and their timed steps run while their screens are hidden.
// Listeners capture the components they call, never this builder, which lives only while the
// scene is built.
#include <string>

#include "content/cards.h"
#include "platform/format.h"
#include "content/scene_parts.h"
#include "features/bonus_controller.h"
#include "features/coin_effects.h"
#include "features/fairy_controller.h"
#include "platform/picture_sequence.h"
#include "features/item_poker.h"
#include "features/poker_controller.h"
#include "features/segment_layout.h"
#include "features/wheel_controller.h"

namespace slots::content {

using namespace platform;

namespace {

constexpr int kChests = 6;
constexpr int kChestFrames = 8;
constexpr int kBoosterFrames = 12;
constexpr int kHistorySlots = 5;
constexpr int kBoosterAnchors = 8;  // the booster rule reads anchor 7

// Registers a picture sequence "<folder>/00", "<folder>/01", ... for the frame players.
void RegisterFrames(const std::string& folder, int count, int w, int h) {
    for (int i = 0; i < count; ++i)
        RegisterResource(folder + "/" + (i < 10 ? "0" : "") + std::to_string(i), w, h);
}

std::string SoundOf(const MachineDef& def, const std::string& role, const std::string& fallback) {
    auto it = def.sounds.find(role);
    return it == def.sounds.end() ? fallback : it->second;
}

// The risk game's stake and pot, as the gamble holds them (the win at stake before the first guess).
class RiskPotDisplay final : public Behaviour<RiskPotDisplay> {
public:
    PokerController* poker = nullptr;
    SlotMachine* machine = nullptr;
    Text* stake = nullptr;
    Text* pot = nullptr;
    void Update() override {
        if (!poker) return;
        const bool started = poker->gamble.bets() > 0;
        const double win = started ? poker->gamble.win() : (machine ? machine->lastWin : 0);
        const double held = started ? poker->gamble.pot() : win;
        // The texts are made only when a figure changes: a steady frame builds no string.
        if (!shown_ || win != shownWin_) {
            if (stake) stake->text = "STAKE " + FormatMoney(win);
            shownWin_ = win;
        }
        if (!shown_ || held != shownPot_) {
            if (pot) pot->text = "<color=yellow>POT</color> " + FormatMoney(held);
            shownPot_ = held;
        }
        shown_ = true;
    }

private:
    bool shown_ = false;
    double shownWin_ = 0, shownPot_ = 0;
};

// What the bonus screen paid: the chest game's running total and, once it ends, its final
// total; the reward the wheel stopped on.
class BonusPaidDisplay final : public Behaviour<BonusPaidDisplay> {
public:
    BonusController* chests = nullptr;
    WheelController* wheel = nullptr;
    Text* label = nullptr;
    void OnEnable() override {
        sawTurn_ = false;
        shown_ = Shown{};
        if (label) label->text.clear();
    }
    void Update() override {
        if (chests) {
            const auto& game = chests->game;
            const bool final = game.ended() || game.picksLeft() == 0;
            if (Changed({final ? Shown::kFinal : Shown::kRunning, game.total()}))
                label->text = (final ? "TOTAL WON " : "TOTAL ") + FormatMoney(game.total());
        } else if (wheel) {
            sawTurn_ = sawTurn_ || wheel->turning();
            const bool stopped = sawTurn_ && !wheel->turning() && wheel->lastIndex >= 0 &&
                                 wheel->lastIndex < static_cast<int>(wheel->wheelRewards.size());
            const double reward = stopped ? wheel->wheelRewards[static_cast<std::size_t>(wheel->lastIndex)].Reward : 0;
            if (Changed({stopped ? Shown::kFinal : Shown::kNothing, reward}))
                label->text = stopped ? "WON " + FormatMoney(reward) : std::string();
        }
    }

private:
    // What the label shows, so that its text is made only when that changes (a steady frame
    // builds no string).
    struct Shown {
        enum Kind { kNothing, kRunning, kFinal } kind = kNothing;
        double amount = 0;
    };
    bool Changed(Shown now) {
        if (!label || (now.kind == shown_.kind && now.amount == shown_.amount)) return false;
        shown_ = now;
        return true;
    }
    bool sawTurn_ = false;
    Shown shown_;
};

struct FeatureBuilder {
    Kit& kit;
    Transform* canvas;
    SlotMachine& m;
    const MachineDef& def;
    Transform* features = nullptr;  // always-active home of the controllers
    PokerController* risk = nullptr;
    WheelController* bonusOpener = nullptr;  // opens the bonus screen (and plays the wheel game)
    BonusController* chests = nullptr;    // the chest game, on a machine that has it
    FairyController* wildShow = nullptr;

    ScreenMap Build() {
        features = &kit.Node("Features", canvas)->transform;
        ScreenMap screens;
        screens["BonusScreen"] = def.bonusGame == "chests" ? BuildChests() : BuildWheel();
        screens["RiskScreen"] = BuildRisk();
        screens["BoosterScreen"] = BuildBooster();
        BuildWildShow();
        BuildCoins();
        // The feature games reach the machine and the wild show through these references.
        if (bonusOpener) {
            bonusOpener->machine = &m;
            bonusOpener->wildShow = wildShow;
        }
        if (chests) {
            chests->machine = &m;
            chests->wildShow = wildShow;
        }
        risk->machine = &m;
        // Drawn above the screens: the flying characters and coins.
        features->SetAsLastSibling();
        return screens;
    }

    // ---- bonus screen ------------------------------------------------------------------------

    GameObject* BonusPanel(const std::string& title) {
        GameObject* screen = kit.Node("BonusScreen", canvas);
        kit.Panel(screen, false);
        kit.Picture("Frame", &screen->transform, {}, "UI/BonusFrame", {1000, 680});
        kit.Label("Title", &screen->transform, {0, 300}, title, 40, {600, 56});
        return screen;
    }

    GameObject* BuildWheel() {
        GameObject* screen = BonusPanel("BONUS WHEEL");
        Transform* s = &screen->transform;
        // The pointer sits on the disc's rim, clear of the title above it.
        GameObject* wheel = kit.Node("Wheel", s, {-80, -40});
        kit.Picture("Disc", &wheel->transform, {}, "UI/WheelDisc", {520, 520});
        GameObject* labels = kit.Node("Labels", &wheel->transform);
        labels->AddComponent<SegmentLayout>()->radius = 190;
        GameObject* reward = kit.Node("Reward", &labels->transform);
        kit.Label("Name", &reward->transform, {}, "", 30, {160, 40});
        reward->SetActive(false);  // each label is shown when the wheel names it
        kit.Picture("Pointer", s, {-80, 240}, "UI/WheelPointer", {60, 64});
        Button* spin = kit.Btn("spinBut", s, {340, -200}, "SPIN", {180, 80}, "UI/SpinButton");

        auto* wc = NewController("WheelGame")->AddComponent<WheelController>();
        bonusOpener = wc;
        for (auto& w : def.wheelRewards) wc->wheelRewards.push_back({w.name, static_cast<int>(w.reward)});
        wc->animator = screen->GetComponent<Animator>();
        wc->wheelObj = &wheel->transform;
        wc->itemReward = reward;
        wc->spinBut = spin;
        wc->audioSource = kit.Sound("BonusMusic", s, SoundOf(def, "bonusMusic", "bonus_music"), 30.0f, true);
        wc->fxSource = kit.Sound("WheelSpin", s, SoundOf(def, "wheelSpin", "wheel_spin"), 1.0f, true);
        // Not while the screen fades out after its close: one opening pays one reward.
        spin->AddOnClick([wc] {
            if (!wc->animator || wc->animator->lastTrigger() != "Hide") wc->Wheel();
        });
        auto* paid = screen->AddComponent<BonusPaidDisplay>();
        paid->wheel = wc;
        paid->label = kit.Label("BonusPaid", s, {340, 0}, "", 34, {300, 50});
        return screen;
    }

    GameObject* BuildChests() {
        RegisterFrames("Chest/Have", kChestFrames, 200, 200);
        RegisterFrames("Chest/Empty", kChestFrames, 200, 200);
        GameObject* screen = BonusPanel("PICK A CHEST");
        GameObject* row = kit.Node("Chests", &screen->transform, {0, -20});
        GameObject* first = nullptr;
        for (int i = 0; i < kChests; ++i) {
            const float x = -300.0f + 300.0f * static_cast<float>(i % 3);
            const float y = i < 3 ? 120.0f : -150.0f;
            GameObject* chest = kit.Node("Chest" + std::to_string(i + 1), &row->transform, {x, y});
            auto* pick = chest->AddComponent<Button>();
            pick->size = {200, 200};
            pick->dimsWhenLocked = false;  // an opened chest shows its prize
            kit.Picture("Closed", &chest->transform, {}, "UI/ChestClosed", {200, 200});
            GameObject* open = kit.Node("Open", &chest->transform);
            open->AddComponent<Image>()->size = {200, 200};
            auto* gif = open->AddComponent<platform::PictureSequence>();
            gif->folder = "Chest/Have";
            gif->loop = false;  // the lid opens once and stays open
            kit.Label("Prize", &open->transform, {0, -70}, "", 30, {200, 40});
            kit.Picture("Empty", &open->transform, {}, "UI/ChestEmptyMark", {120, 120});
            open->SetActive(false);
            if (!first) first = chest;
        }
        chests = NewController("ChestGame")->AddComponent<BonusController>();
        chests->itemBonus = first;
        chests->clipTreasure = {GetClip(SoundOf(def, "chestPrize", "chest_prize"), 0.8f),
                                GetClip(SoundOf(def, "chestEmpty", "chest_empty"), 0.8f)};
        // The machine opens every bonus screen through the wheel controller; here that opening
        // shows the chests and starts a new chest game.
        auto* opener = NewController("WheelGame")->AddComponent<WheelController>();
        bonusOpener = opener;
        opener->animator = screen->GetComponent<Animator>();
        opener->chestGame = chests;
        auto* paid = screen->AddComponent<BonusPaidDisplay>();
        paid->chests = chests;
        paid->label = kit.Label("BonusPaid", &screen->transform, {0, 222}, "", 30, {500, 44});
        return screen;
    }

    // ---- risk game ---------------------------------------------------------------------------

    GameObject* BuildRisk() {
        RegisterCardPictures();
        std::vector<std::string> names;
        for (const SpriteRef& p : LoadAll(kCardFolder)) names.push_back(p->path.substr(p->path.find_last_of('/') + 1));
        CheckCardDeck(names, kCardFolder);

        GameObject* screen = kit.Node("RiskScreen", canvas);
        kit.Panel(screen, false);
        Transform* s = &screen->transform;
        kit.Picture("Table", s, {}, "UI/RiskTable", {1100, 660});
        // The title clears the booster's countdown, which may show above the reels meanwhile.
        kit.Label("Title", s, {0, 305}, "DOUBLE OR NOTHING", 40, {700, 50});
        GameObject* deck = kit.Node("Deck", s, {-440, 130});
        kit.Picture("Stack", &deck->transform, {}, std::string(kCardFolder) + kCardBack,
                    {static_cast<float>(kCardWidth), static_cast<float>(kCardHeight)});
        GameObject* history = kit.Node("History", s, {0, -110});
        history->transform.localScale = {0.6f, 0.6f, 1};  // cards at rest are this size
        for (int i = 0; i < kHistorySlots; ++i)
            kit.Node("Slot" + std::to_string(i), &history->transform, {-400.0f + 200.0f * static_cast<float>(i), 0});

        GameObject* card = kit.scene.CreateTemplate("Card");
        card->AddComponent<Image>()->size = {static_cast<float>(kCardWidth), static_cast<float>(kCardHeight)};
        card->AddComponent<ItemPoker>();

        auto* poker = NewController("RiskGame", {0, 110})->AddComponent<PokerController>();
        risk = poker;
        poker->startPos = &deck->transform;
        poker->endPos = &history->transform;
        poker->itemPoker = card;
        poker->audioClips = {GetClip(SoundOf(def, "riskWin", "card_win"), 0.6f),
                             GetClip(SoundOf(def, "riskLose", "card_lose"), 0.8f)};

        const struct {
            const char* name;
            const char* caption;
            const char* bet;
            Vec3 pos;
        } bets[] = {{"BetRed", "RED x2", "red", {-330, -230}},          {"BetBlack", "BLACK x2", "black", {-130, -230}},
                    {"BetDiamonds", "DIAMONDS x4", "diamonds", {70, -230}}, {"BetHearts", "HEARTS x4", "hearts", {270, -230}},
                    {"BetSpade", "SPADES x4", "spade", {70, -300}},         {"BetClubs", "CLUBS x4", "clubs", {270, -300}}};
        for (auto& b : bets) {
            const std::string type = b.bet;
            kit.Btn(b.name, s, b.pos, b.caption, {190, 56})->AddOnClick([poker, type] { poker->BetPoker(type); });
        }
        kit.Btn("Collect", s, {-230, -300}, "COLLECT", {390, 56})->AddOnClick([poker] { poker->Close(); });
        // What is at stake and what the pot holds after each guess.
        auto* pot = screen->AddComponent<RiskPotDisplay>();
        pot->poker = poker;
        pot->machine = &m;
        pot->stake = kit.Label("RiskStake", s, {-300, -20}, "", 26, {380, 40});
        pot->pot = kit.Label("RiskPot", s, {300, -20}, "", 30, {420, 44});
        return screen;
    }

    // ---- booster display ---------------------------------------------------------------------

    GameObject* BuildBooster() {
        RegisterFrames("GIFs/Booster", kBoosterFrames, 300, 300);
        // Addressed by child position: 0 announcement, 1 countdown, 3 the anchors (7 for 0).
        GameObject* screen = kit.Node("BoosterScreen", canvas);
        Transform* s = &screen->transform;
        GameObject* announce = kit.Node("Announcement", s);
        announce->AddComponent<Image>()->size = {300, 300};
        announce->AddComponent<platform::PictureSequence>()->folder = "GIFs/Booster";
        kit.Panel(announce, false);
        Text* countdown = kit.Label("Countdown", s, {0, 262}, "", 24, {620, 30});
        kit.Panel(countdown->gameObject(), false);
        kit.Node("Spare", s);  // child 2: no role, keeps the anchors at child 3
        GameObject* anchors = kit.Node("Anchors", s);
        for (int i = 0; i < kBoosterAnchors; ++i) {
            const Vec3 at = i == kBoosterAnchors - 1 ? Vec3{0, 40, 0}
                                                     : Vec3{-420.0f + 140.0f * static_cast<float>(i), -60, 0};
            kit.Node("Anchor" + std::to_string(i), &anchors->transform, at);
        }
        return screen;
    }

    // ---- wild show and coins -----------------------------------------------------------------

    void BuildWildShow() {
        GameObject* show = kit.Node("WildShow", features);
        auto* fairy = show->AddComponent<FairyController>();
        wildShow = fairy;
        const struct {
            const char* name;
            const char* sprite;
            float seconds;
            Vec3 path[5];
        } characters[] = {
            {"Fairy", "FX/Fairy", 3.5f, {{-760, 150, 0}, {-300, 260, 0}, {0, 120, 0}, {320, 240, 0}, {760, 180, 0}}},
            {"Wizard", "FX/Wizard", 4.0f, {{760, -120, 0}, {300, 0, 0}, {0, -160, 0}, {-320, 40, 0}, {-760, -60, 0}}},
        };
        for (auto& c : characters) {
            GameObject* path = kit.Node(std::string(c.name) + "Path", &show->transform);
            for (int i = 0; i < 5; ++i) kit.Node(std::string("P").append(std::to_string(i)), &path->transform, c.path[i]);
            GameObject* body = kit.Node(c.name, &show->transform, c.path[0]);
            body->AddComponent<Image>()->sprite = GetSprite(c.sprite, 160, 160);
            fairy->animator.push_back(body->AddComponent<Animator>());
            fairy->pointObj.push_back(path);
            fairy->speed.push_back(c.seconds);
        }
        fairy->clipaction = {GetClip(SoundOf(def, "wildShow", "wild_show"), 1.5f)};
    }

    void BuildCoins() {
        // The coin flight, which the balance count-up starts on every rise, and the shower on
        // an object of its own: the scene starts it for a paid risk pot and with the big win.
        GameObject* fx = kit.Node("CoinFx", features);
        GameObject* coin = kit.scene.CreateTemplate("Coin");
        coin->AddComponent<Image>()->sprite = GetSprite("FX/Coin", 40, 40);
        auto* fly = fx->AddComponent<CoinFly>();
        fly->objFly = coin;
        fly->startPos = m.winLabel ? m.winLabel->transform() : &kit.Node("CoinSource", features, {160, -315})->transform;
        fly->endPos = m.moneyLabel ? m.moneyLabel->transform() : &kit.Node("CoinTarget", features, {-420, 325})->transform;
        fly->sound = GetClip(SoundOf(def, "coins", "coin_fly"), 0.8f);
        m.fxCoin = fx;

        GameObject* showerObj = kit.Node("CoinShower", features);
        auto* shower = showerObj->AddComponent<SpriteRenderer>();
        shower->sprite = GetSprite("FX/CoinShower", 1280, 720);
        shower->sortingOrder = 10;
        shower->SetEnabled(false);
        auto* anim = showerObj->AddComponent<Animator>();
        anim->table["CoinDrop"] = {AnimAction::None, 0};  // the renderer itself shows the shower
        anim->table["Stop"] = {AnimAction::None, 0};
        auto* drop = showerObj->AddComponent<CoinDrop>();
        drop->delayTime = 2;
        drop->fxTitleObject =
            kit.Picture("CoinTitle", &showerObj->transform, {0, 120}, "FX/CoinTitle", {420, 120})->gameObject();
        if (risk) risk->payOutEffect = showerObj;
    }

    // ---- controllers -------------------------------------------------------------------------

    GameObject* NewController(const std::string& name, Vec3 pos = {}) { return kit.Node(name, features, pos); }
};

}  // namespace

ScreenMap BuildFeatureGames(Kit& kit, Transform* canvas, SlotMachine& machine, const MachineDef& def) {
    return FeatureBuilder{kit, canvas, machine, def}.Build();
}

}  // namespace slots::content
