// The machine scenes "Game", "Game2" and "Game3": their content file turned into objects.
#include "content/machine_scene.h"

#include "content/machine_content.h"
#include "content/machine_hooks.h"
#include "content/scene_parts.h"
#include "content/scene_kit.h"
#include "core/pay_table.h"
#include "core/reel.h"
#include "core/slot_machine.h"
#include "evaluation/highlight_line.h"
#include "features/auto_play.h"
#include "features/credit_offer.h"
#include "features/history_view.h"
#include "features/reality_check.h"
#include "platform/picture_sequence.h"
#include "content/scenes.h"
#include "features/poker_controller.h"
#include "progression/experience.h"
#include "screens/animator_3d.h"
#include "screens/back_key.h"
#include "screens/key_bindings.h"
#include "screens/lobby.h"
#include "screens/scene_find.h"
#include "screens/settings_panel.h"
#include "screens/motion.h"
#include "screens/small_parts.h"
#include "platform/engine.h"
#include "presentation/pay_table_pages.h"

namespace slots::content {

using namespace platform;

namespace {

float ClipLength(const std::string& role) {
    // Lengths of the generated sounds; a front-end reads the real ones from the files.
    if (role == "spin") return 1.4f;
    if (role == "anticipation") return 1.5f;
    if (role == "music") return 60.0f;
    return 0.4f;
}

struct MachineBuilder {
    Scene& scene;
    const MachineDef& def;
    Kit kit{scene};
    SlotMachine* m = nullptr;
    SceneMachineHooks* hooks = nullptr;

    void Build() {
        // The lobby's advertising banner stays in the lobby: the machines' controls lie where
        // the strip would be.
        Engine::Current().ads.screen.banner = false;
        GameObject* machineObj = scene.CreateObject("Machine");
        // The reels' forward axis points down the screen, so slot 2 is the top row.
        machineObj->transform.localEulerAngles = {90, 0, 0};
        machineObj->transform.localPosition = {4.0f * 1.6f, 1.4f * 3.0f, 0};
        m = machineObj->AddComponent<SlotMachine>();
        hooks = machineObj->AddComponent<SceneMachineHooks>();
        hooks->machine = m;
        m->hooks = hooks;
        m->gameID = def.gameID;
        m->betIndex = def.betIndex;
        m->isAuto = def.isAuto;
        auto* experience = kit.Node("Experience", nullptr)->AddComponent<Experience>();
        experience->vExpBase = kLevelCurveBase;
        experience->vExpMod = kLevelCurveFactor;
        m->experience = experience;

        BuildPayTable();
        BuildTemplates();
        BuildHighlight();
        GameObject* canvas = scene.CreateObject("Canvas");
        BuildBackground(&canvas->transform);
        BuildMainScreen(&canvas->transform);
        BuildPanels(&canvas->transform);
        BuildFeatureScreens(&canvas->transform);
        BuildWayBack(&canvas->transform);
        // The coin shower comes with the big-win panel.
        if (GameObject* shower = scene.FindObject("CoinShower")) {
            auto* hook = m->bigWinAnim->gameObject()->AddComponent<MessageOnEnable>();
            hook->target = shower;
            hook->message = "ShowMotion";
        }
        BuildSounds();
        BuildCommonOverlay(kit, scene);
        // The machine reaches the parts built above through its hooks.
        hooks->wildShow = Find<FairyController>();
        hooks->bonusGame = Find<WheelController>();
        hooks->ranking = Find<RankingController>();
        hooks->riskGame = Find<PokerController>();
    }

    // The one T of the scene being built, if any.
    template <class T>
    T* Find() const {
        for (auto& root : scene.roots())
            if (T* t = root->template GetComponentInChildren<T>(true)) return t;
        return nullptr;
    }

    void BuildPayTable() {
        auto* pt = kit.Node("PayTable", nullptr)->AddComponent<PayTable>();
        // Its screen's sections are built from it (the templates come with the screen).
        pt->gameObject()->AddComponent<PayTablePages>()->table = pt;
        for (auto& s : def.symbols) {
            SettingPay p;
            p.name = s.name;
            p.sprite = GetSprite(s.sprite);
            p.kind = s.kind;
            p.gifPath = s.animation;
            if (!s.sound.empty()) p.soundCash = GetClip(s.sound, s.soundLength);
            p.pays = s.pays;
            pt->settingPays.push_back(std::move(p));
        }
        for (auto& r : def.rules) pt->settingRules.push_back({r.picture.empty() ? nullptr : GetSprite(r.picture), r.text});
        m->payTable = pt;
    }

    void BuildTemplates() {
        // A reel cell: the symbol picture and the choice frame that marks a win.
        GameObject* cell = scene.CreateTemplate("Tile");
        auto* shape = scene.CreateObject("Shape", &cell->transform)->AddComponent<SpriteRenderer>();
        shape->sortingOrder = 1;
        auto* choice = scene.CreateObject("Choice", &cell->transform)->AddComponent<SpriteRenderer>();
        choice->sprite = GetSprite("UI/ChoiceFrame");
        choice->gameObject()->AddComponent<platform::PictureSequence>();
        cell->AddComponent<SymbolCell>();
        m->cellTemplate = cell;
        GameObject* anticipation = scene.CreateTemplate("Anticipation");
        anticipation->AddComponent<SpriteRenderer>()->sprite = GetSprite("FX/Anticipation");
        m->anticipationTemplate = anticipation;
    }

    void BuildHighlight() {
        // The payline drawn over the reels: four segments joining the five cells of a line.
        GameObject* h = scene.CreateObject("Highlight");
        for (int i = 0; i < 4; ++i) kit.Node("Segment" + std::to_string(i + 1), &h->transform)->AddComponent<LineRenderer>();
        // Beside the line's end, what the line won, on a dark plate above the line.
        GameObject* tag = kit.Node("WinTag", &h->transform);
        auto* plate = tag->AddComponent<SpriteRenderer>();
        plate->sprite = GetSprite("UI/WinTag");
        plate->sortingOrder = 11;
        plate->SetEnabled(false);
        auto* label = tag->AddComponent<Text>();
        label->inWorld = true;
        label->fontSize = 26;
        label->minFontSize = 14;
        label->size = {164, 34};
        label->richText = false;
        label->SetEnabled(false);
        m->highlightLine = h->AddComponent<HighlightLine>();
    }

    void BuildBackground(Transform* canvas) {
        m->BG = kit.Picture("Background", canvas, {}, def.backgrounds.front(), {1280, 720});
        for (auto& b : def.backgrounds) m->background.push_back(GetSprite(b, 1280, 720));
    }

    void BuildMainScreen(Transform* canvas) {
        GameObject* main = kit.Node("MainGame", canvas);
        m->mainGame = kit.Panel(main, true);
        Transform* t = &main->transform;

        // Top bar: the way back, balance, jackpot, level and the settings.
        kit.Picture("TopBar", t, {0, 325}, "UI/TopBar", {1280, 70});
        m->moneyLabel = kit.Label("moneyLabel", t, {-250, 325}, "", 28, {250, 44});
        m->labelJackpot = kit.Label("labelJackpot", t, {90, 325}, "", 26, {380, 44});
        kit.Label("LevelCaption", t, {330, 340}, "LEVEL", 18, {70, 24});
        m->LevelName = kit.Label("LevelName", t, {395, 340}, "", 24, {60, 30});
        // The experience text lies over its bar, so the bar comes first.
        m->processLevel = kit.Picture("processLevel", t, {440, 308}, "UI/LevelBar", {200, 22});
        m->LevelProcess = kit.Label("LevelProcess", t, {440, 308}, "", 16, {196, 22});

        // Bottom bar: every control at least 82 x 82, a caption over each number.
        kit.Picture("BottomBar", t, {0, -310}, "UI/BottomBar", {1280, 100});
        constexpr float kRow = -310, kValue = -322, kCaption = -280;
        constexpr Vec2 kStep{82, 82};
        auto* minusLine = kit.Btn("MinusLine", t, {-587, kRow}, "-", kStep);
        kit.Label("LinesCaption", t, {-514, kCaption}, "LINES", 16, {64, 22});
        m->lineLabel = kit.Label("lineLabel", t, {-514, kValue}, "", 26, {60, 36});
        auto* plusLine = kit.Btn("PlusLine", t, {-441, kRow}, "+", kStep);
        auto* minusBet = kit.Btn("MinusBet", t, {-345, kRow}, "-", kStep);
        kit.Label("LineBetCaption", t, {-232, kCaption}, "LINE BET", 16, {140, 22});
        m->lineBetLabel = kit.Label("lineBetLabel", t, {-232, kValue}, "", 22, {140, 36});
        auto* plusBet = kit.Btn("PlusBet", t, {-119, kRow}, "+", kStep);
        kit.Label("TotalBetCaption", t, {21, kCaption}, "TOTAL BET", 16, {166, 22});
        m->betLabel = kit.Label("betLabel", t, {21, kValue}, "", 22, {166, 36});
        kit.Label("WinCaption", t, {199, kCaption}, "WIN", 16, {166, 22});
        m->winLabel = kit.Label("winLabel", t, {199, kValue}, "", 22, {166, 36});
        auto* risk = kit.Btn("butRisk", t, {342, kRow}, "RISK", {100, 82});
        auto* spin = kit.Btn("butSpin", t, {538, kRow}, "SPIN", {180, 82}, "UI/SpinButton");
        auto* autoSpin = kit.Btn("butAutoSpin", t, {538, kRow}, "AUTO", {180, 82}, "UI/AutoButton");

        GameObject* winPanel = kit.Node("WinPanel", t, {0, -230});
        m->animWin = kit.Panel(winPanel, true);
        m->winLabelShow = kit.Label("winLabelShow", &winPanel->transform, {}, "", 40, {400, 56});

        plusLine->AddOnClick([m = m] { m->PlusLine(); });
        minusLine->AddOnClick([m = m] { m->MinusLine(); });
        plusBet->AddOnClick([m = m] { m->PlusBet(); });
        minusBet->AddOnClick([m = m] { m->MinusBet(); });
        spin->AddOnPress([m = m] { m->OnSpinPress(true); });
        spin->AddOnRelease([m = m] { m->OnSpinPress(false); });
        spin->AddOnClick([m = m] { m->DoSpin(); });
        autoSpin->AddOnClick([m = m] { m->ToggleAuto(); });
        m->butSpin = spin->gameObject();
        m->butAutoSpin = autoSpin->gameObject();
        m->butRisk = risk;
        m->disableWhenSpin = {plusLine, minusLine, plusBet, minusBet, risk};
    }

    void BuildPanels(Transform* canvas) {
        GameObject* fs = kit.Node("FreeSpins", canvas, {-520, 175});
        kit.Panel(fs, false);
        kit.Picture("Frame", &fs->transform, {}, "UI/FreeSpinPanel", {200, 90});
        m->freeSpinsLabel = kit.Label("freeSpinsLabel", &fs->transform, {0, -12}, "", 34, {120, 44});
        kit.Label("Title", &fs->transform, {0, 24}, "FREE SPINS", 20, {180, 26});
        m->freeSpinsObject = fs;

        GameObject* card = kit.Node("CardRandom", canvas, {0, 40});
        GameObject* award = kit.Node("AwardCard", &card->transform);
        kit.Panel(award, false);
        award->AddComponent<Image>()->sprite = GetSprite("UI/AwardCard");
        GameObject* symbolCard = kit.Node("SymbolCard", &card->transform);
        kit.Panel(symbolCard, false);
        symbolCard->AddComponent<Image>()->size = {150, 150};
        auto* floating = symbolCard->AddComponent<Floating>();
        floating->floatStrength = 6;
        floating->speed = 2;
        // The card rests at the height it floats around (Floating keeps its starting height).
        kit.Node("CardAnchor", &card->transform, {-520, 0});
        m->cardRandom = &card->transform;
        m->spritesRandom = {GetSprite("UI/AwardFirst"), GetSprite("UI/AwardMore"), GetSprite("UI/AwardCard")};

        // The big-win panel's "Open" lasts the count-up (it opens 1 s after the settlement and
        // counts from 2 s to 6 s) and closes the panel at the hand-back, 7 s after the settlement.
        // A press on it jumps the count to its end.
        GameObject* big = kit.Node("BigWin", canvas);
        m->bigWinAnim = kit.Panel(big, false);
        m->bigWinAnim->table["Open"].closeAfter = 6.0f;
        kit.Picture("Frame", &big->transform, {}, "UI/BigWin", {640, 300});
        m->bigWinLabel = kit.Label("bigWinLabel", &big->transform, {0, -40}, "", 64, {600, 90});
        auto* press = big->AddComponent<Button>();
        press->size = {640, 300};
        press->AddOnClick([m = m] { m->SkipBigWin(); });

        // The special offer: free credits for a player who runs low.
        GameObject* offer = kit.Node("SpecialOffer", canvas);
        m->specialOffer = kit.Panel(offer, false);
        kit.Picture("Frame", &offer->transform, {}, "UI/SpecialOffer", {600, 360});
        auto* closeOffer = kit.Btn("CloseOffer", &offer->transform, {250, 150}, "X", {56, 56});
        closeOffer->AddOnClick([offer] { offer->GetComponent<Animator>()->SetTrigger("Close"); });
        auto* credits = offer->AddComponent<CreditOffer>();
        credits->panel = m->specialOffer;
        credits->machine = m;
        credits->amountLabel = kit.Label("OfferAmount", &offer->transform, {0, 40}, "", 40, {560, 56});
        credits->waitLabel = kit.Label("OfferWait", &offer->transform, {0, -30}, "", 24, {560, 36});
        credits->claimButton = kit.Btn("ClaimOffer", &offer->transform, {0, -110}, "CLAIM", {240, 64});
        credits->claimButton->AddOnClick([credits] { credits->Claim(); });

        GameObject* fx = kit.Node("FxImage", canvas, {0, 60});
        fx->AddComponent<Image>()->size = {640, 200};
        fx->AddComponent<platform::PictureSequence>()->loop = false;
        m->fxImage = fx;
        m->pathTextWin = {"GIFs/Text/Win", "GIFs/Text/BigWin", "GIFs/Text/MegaWin", "GIFs/Text/FreeSpins",
                          "GIFs/Text/Jackpot"};
        GameObject* coin = scene.CreateTemplate("BurstCoin");
        coin->AddComponent<Image>()->sprite = GetSprite("UI/Coin");
        GameObject* burstObj = kit.Node("JackpotBurst", canvas, {0, 60});
        auto* burst = burstObj->AddComponent<Animator3D>();
        burst->Name = "JackpotBurst";
        burst->ObjectTemplate = coin;
        burst->SpawnEllipsoid = {60, 30, 0};
        burst->MinVelocity = {-300, 200, 0};
        burst->MaxVelocity = {300, 600, 0};
        burst->Acceleration = {0, -900, 0};
        burst->MinRotation = {0, 0, -360};
        burst->MaxRotation = {0, 0, 360};
        burst->LifeTime = 2;
        m->effectWin = {burstObj};
    }

    void BuildFeatureScreens(Transform* canvas) {
        // The risk game's dim background lies under the feature screens.
        GameObject* riskBg = kit.Node("RiskBackground", canvas);
        kit.Picture("Dim", &riskBg->transform, {}, "UI/Dim", {1280, 720});
        riskBg->SetActive(false);
        m->riskBackground = riskBg;
        // The feature games build their own screens; a page whose screen nobody built gets an
        // empty panel, so the machine still finds it by kind.
        const ScreenMap built = BuildFeatureGames(kit, canvas, *m, def);
        for (auto& f : def.features) {
            GameObject* screen = nullptr;
            if (!f.screen.empty()) {
                auto it = built.find(f.screen);
                screen = it != built.end() ? it->second : nullptr;
                if (!screen) {
                    screen = kit.Node(f.screen, canvas);
                    kit.Panel(screen, false);
                }
            }
            m->payTable->settingBonus.push_back({f.kind, f.text, screen});
        }
        BuildRankingScreen(kit, canvas, *m);
        BuildPayTableScreen(kit, canvas, *m);
        BuildFairInformationPage(kit, *m, def);
        BuildHistoryScreen(kit, canvas, *m);
        BuildAutoPlayDialog(kit, canvas, *m);
        BuildRealityCheckPanel(kit, canvas, *m);
    }

    // The LOBBY button, the settings and the back key, which closes what is open over the
    // machine before it leaves.
    void BuildWayBack(Transform* canvas) {
        Transform* main = m->mainGame->transform();
        SettingsPanel* settings = BuildSettingsScreen(kit, canvas, main, {600, 325});
        // Its picture fits the top bar; its touch area is 82 tall like the bottom bar's
        // controls (44 CSS pixels on a phone 390 pixels high), reaching below the bar, and
        // stands a little low so that the screen's top edge does not cut it.
        Button* lobby = kit.Btn("butLobby", main, {-585, 319}, "LOBBY", {100, 56});
        lobby->size = {100, 82};
        auto* back = kit.Node("BackKey", canvas)->AddComponent<BackKey>();
        back->leaveButton = lobby;
        SlotMachine* machine = m;
        back->atRest = [machine] {
            return machine->isInput && !machine->isAuto && machine->totalFreeSpins <= 0 && !machine->InFeature();
        };
        back->leave = [] {
            Settings().Flush();
            LoadSceneByName(kStartScene);
        };
        lobby->AddOnClick([back] { back->Leave(); });

        auto shown = [](GameObject* o, const char* closing) {
            const auto* a = o ? o->GetComponent<Animator>() : nullptr;
            return o && o->activeSelf() && (!a || a->lastTrigger() != closing);
        };
        GameObject* payTable = scene.FindObject("PayTableScreen");
        GameObject* riskGame = scene.FindObject("RiskGame");
        PokerController* poker = riskGame ? riskGame->GetComponent<PokerController>() : nullptr;
        // The parts of the features' screens, built before (by their own builders).
        auto* reality = FindIn<RealityCheck>(scene);
        auto* autoPlay = FindIn<AutoPlay>(scene);
        auto* history = FindIn<HistoryView>(scene);
        back->closables = {
            {"settings", [settings] { return settings->IsOpen(); }, [settings] { settings->Close(); }},
            // The back key answers the reality check as its Continue does: play goes on.
            {"reality check", [reality] { return reality && reality->Showing(); }, [reality] { reality->Continue(); }},
            {"autoplay dialog",
             [autoPlay] { return autoPlay && autoPlay->dialog && autoPlay->dialog->lastTrigger() == "Show"; },
             [autoPlay] { autoPlay->CloseDialog(); }},
            {"history", [history] { return history && history->IsOpen(); }, [history] { history->Close(); }},
            {"special offer",
             [machine, shown] { return machine->specialOffer && shown(machine->specialOffer->gameObject(), "Close"); },
             [machine] { machine->specialOffer->SetTrigger("Close"); }},
            {"ranking", [machine, shown] { return shown(machine->ranking, "Hide"); }, [machine] { machine->CloseRank(); }},
            {"pay table", [payTable, shown] { return shown(payTable, "Hide"); },
             [payTable] { payTable->GetComponent<Animator>()->SetTrigger("Hide"); }},
            // The risk game closes by collecting (ignored while a card is dealt).
            {"risk game", [machine, poker] { return poker && machine->inRisk; }, [poker] { poker->Close(); }},
            {"big win",
             [machine, shown] { return machine->bigWinAnim && shown(machine->bigWinAnim->gameObject(), "Close"); },
             [machine] { machine->SkipBigWin(); }},
            {"auto spin", [machine] { return machine->isAuto; }, [machine] { machine->ToggleAuto(); }},
        };

        // Left and right change the lines, up and down the bet, Enter opens the pay table.
        auto* keys = back->gameObject()->AddComponent<KeyBindings>();
        auto control = [this](const char* name) {
            GameObject* o = scene.FindObject(name);
            return Ref<Button>(o ? o->GetComponent<Button>() : nullptr);
        };
        keys->bindings = {{"LeftArrow", control("MinusLine")}, {"RightArrow", control("PlusLine")},
                          {"DownArrow", control("MinusBet")},  {"UpArrow", control("PlusBet")},
                          {"Return", control("butPayTable")}};
        keys->enabled = [back] { return !back->AnythingOpen(); };
    }

    void BuildSounds() {
        GameObject* sounds = scene.CreateObject("Sounds");
        auto clip = [&](const std::string& role) {
            auto it = def.sounds.find(role);
            return it == def.sounds.end() ? std::string() : it->second;
        };
        m->spinSound = kit.Sound("spinSound", &sounds->transform, clip("spin"), ClipLength("spin"));
        m->stopSound = kit.Sound("stopSound", &sounds->transform, clip("stop"), ClipLength("stop"));
        m->cashSound = kit.Sound("cashSound", &sounds->transform, clip("cash"), ClipLength("cash"));
        m->clickSound = kit.Sound("clickSound", &sounds->transform, clip("click"), ClipLength("click"));
        m->anticipationSound =
            kit.Sound("anticipationSound", &sounds->transform, clip("anticipation"), ClipLength("anticipation"));
        for (auto& s : def.scatterSounds) m->soundScatter.push_back(GetClip(s, 0.8f));
        m->soundRandom = {GetClip(clip("boostTick"), 0.1f), GetClip(clip("boostExpand"), 0.3f)};
    }
};

}  // namespace

void BuildMachineScene(Scene& scene, const MachineDef& def) { MachineBuilder{scene, def}.Build(); }

void RegisterMachineScenes() {
    const std::pair<const char*, const char*> machines[] = {
        {"Game", "game.json"}, {"Game2", "game2.json"}, {"Game3", "game3.json"}};
    for (auto [scene, file] : machines) {
        const std::string path = ContentDir() + "/machines/" + file;
        Engine::RegisterScene(scene, [path](Scene& s) { BuildMachineScene(s, LoadMachineFile(path)); });
    }
}

}  // namespace slots::content
