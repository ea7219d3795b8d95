// The lobby scene: machine pages that snap, a list of tips that glides to its frame, the
// quick-play controls, the decorations, and the doors to the coin wheel and the day rewards.
// Listeners capture the components they call, never this builder.
#include "content/lobby_scene.h"

#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include "content/machine_content.h"
#include "content/scene_parts.h"
#include "features/light_flash.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/scroll.h"
#include "platform/format.h"
#include "screens/advertising.h"
#include "screens/back_key.h"
#include "screens/load_resources.h"
#include "screens/lobby.h"
#include "screens/motion.h"
#include "screens/radial_layout.h"
#include "screens/screen_fitting.h"
#include "screens/settings_panel.h"
#include "screens/scroll_snap_rect.h"
#include "screens/small_parts.h"
#include "screens/snap_scroll.h"

namespace slots::content {

using namespace platform;

namespace {

// The control string serves twice: it names the PLAY button's object, and it is the message that
// button sends to LobbyManager::OnMessage. Renaming one here renames both.
struct Machine {
    const char* control;  // object name of its control
    const char* file;     // its content, for the theme that its page shows
};
// Page order as the lobby shows them: LoadGame1 opens "Game2", LoadGame2 "Game3", LoadGame3 "Game".
constexpr Machine kMachines[] = {{"LoadGame1", "game2.json"}, {"LoadGame2", "game3.json"}, {"LoadGame3", "game.json"}};

// The machine's theme ("Orchard", ...); a machine whose file cannot be read shows a plain page
// (opening it will report the content error).
std::string ThemeOf(const Machine& mc) {
    // LoadMachineFile parses and checks the whole file to yield this one field, so a theme comes
    // back only when the rest of the content passes too. The lobby therefore reads the machine
    // files from disk each time it is built.
    try {
        return LoadMachineFile(ContentDir() + "/machines/" + mc.file).theme;
    } catch (const std::exception&) {
        // The empty text is a signal to BuildMachinePages: it leaves out the preview picture and
        // the name label stays blank, while the PLAY button is still made.
        return "";
    }
}

// Takes its argument by value and changes that copy. The cast to unsigned char is needed because
// toupper is undefined for negative char values. It works byte by byte, so "Orchard" becomes
// "ORCHARD", but multi-byte letters are not handled as letters.
std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The length of this list sets how many items BuildTips spawns, so adding a text here is enough to
// add a tip.
const char* const kTips[] = {"Three scatters: ten free spins", "Five wilds on a line win the jackpot",
                             "Spin the coin wheel for coins", "A new reward waits every day"};

constexpr int kTitleLamps = 16;

// Lives just as long as the call in BuildLobbyScene, while the listeners it registers stay behind
// in the scene. Anything a listener needs later must be copied into it.
struct LobbyBuilder {
    Scene& scene;
    // Initialised from scene, so scene must stay declared above it: members are initialised in
    // order of declaration.
    Kit kit{scene};
    LobbyManager* lobby = nullptr;

    void Build() {
        GameObject* root = kit.Node("Lobby", nullptr);
        // Must be set before BuildMachinePages runs, because the PLAY listeners copy this pointer
        // when they are made. Assigned later, they would keep the null it starts with.
        lobby = root->AddComponent<LobbyManager>();
        root->AddComponent<LoadResources>()->resourcePath = {"Lobby", "Cards"};

        Transform* canvas = &kit.Node("Canvas", nullptr)->transform;
        kit.Picture("Background", canvas, {}, "Lobby/Background", {1280, 720});
        BuildTitle(canvas);
        BuildMachinePages(canvas);
        BuildTips(canvas);
        BuildQuickControls(canvas);
        BuildPlayerFacts(canvas);
        GameObject* wheel = BuildFortuneWheelScreen(kit, canvas);
        GameObject* days = BuildDayRewardScreen(kit, canvas);
        // The screen is built first because the listener copies its pointer. Opening sets the
        // "Show" trigger; the screen's own close button sets "Hide".
        kit.Btn("butFortuneWheel", canvas, {-520, -290}, "COIN WHEEL", {200, 60})->AddOnClick([wheel] {
            wheel->GetComponent<Animator>()->SetTrigger("Show");
        });
        kit.Btn("butDayReward", canvas, {-300, -290}, "DAY REWARD", {200, 60})->AddOnClick([days] {
            days->GetComponent<Animator>()->SetTrigger("Show");
        });
        // The screens open above everything else.
        wheel->transform.SetAsLastSibling();
        // Moved after the wheel, so of these two screens the day rewards stand later among the
        // canvas's children.
        days->transform.SetAsLastSibling();
        // Needs both screens to exist already, since it finds their close buttons by object name.
        BuildBackKey(canvas, wheel, days);

        GameObject* ads = kit.Node("Ads", nullptr);
        ads->AddComponent<BannerAdHook>();
        ads->AddComponent<InterstitialAdLoader>()->SDKKey =
            Settings().GetString(InterstitialAdLoader::kSettingKey, InterstitialAdLoader::kPlaceholderKey);
        ads->AddComponent<InterstitialAdScheduler>();
        BuildCommonOverlay(kit, scene);
    }

    void BuildTitle(Transform* canvas) {
        GameObject* title = kit.Node("Title", canvas, {0, 280});
        // A ring of lamps round the logo: placed by a radial layout, turning slowly, lit by a
        // lamp flasher.
        GameObject* lamps = kit.Node("TitleLamps", &title->transform);
        // The lamps below are created without a position of their own; this component on their
        // parent places them.
        auto* ring = lamps->AddComponent<RadialLayout>();
        ring->fDistance = 130;
        ring->AutoAngle = true;
        for (int i = 0; i < kTitleLamps; ++i) {
            auto* lamp = kit.Picture("Lamp" + std::to_string(i), &lamps->transform, {}, "Lamps/Off", {16, 16});
            lamp->gameObject()->AddComponent<DotLight>();
        }
        lamps->AddComponent<rotation>()->zRotation = 0.2f;
        // The flasher sits on the title and reaches the lamps through lightsParent, so the lamps
        // must remain children of that one node.
        auto* flash = title->AddComponent<LightFlash>();
        flash->lightsParent = &lamps->transform;
        // The unlit sprite comes first, the same one the lamps are created with.
        flash->dots = {GetSprite("Lamps/Off"), GetSprite("Lamps/On")};
        GameObject* logo = kit.Picture("Logo", &title->transform, {}, "Lobby/Logo", {300, 100})->gameObject();
        auto* shine = logo->AddComponent<Animator>();
        shine->table["Wave"] = {AnimAction::Pulse, 0.3f};
        (void)shine;
        // The greeting shows beside the logo for the first seconds, clear of the machine pages.
        kit.Label("Welcome", canvas, {-420, 250}, "WELCOME!", 34, {300, 50})->gameObject()->AddComponent<DelayDestroy>()->delayTime =
            3;
    }

    // Builds one page per entry of kMachines, in that order, under the content node of a
    // horizontal scroll view. No page is given a position here. The arrows and page dots hang on
    // the canvas instead of the content, so they do not move with the pages.
    void BuildMachinePages(Transform* canvas) {
        GameObject* view = kit.Node("MachinePages", canvas, {0, 10});
        auto* scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = true;
        scroll->vertical = false;
        scroll->size = {900, 380};
        GameObject* pages = kit.Node("Pages", &view->transform);
        scroll->content = &pages->transform;
        for (const Machine& mc : kMachines) {
            const std::string theme = ThemeOf(mc);
            GameObject* page = kit.Node(std::string("Page") + mc.control, &pages->transform);
            // With the theme "Orchard" the picture is "Lobby/Orchard"; without a theme there is no
            // picture name to form.
            if (!theme.empty()) {
                auto* preview = kit.Picture("Preview", &page->transform, {0, 60}, "Lobby/" + theme, {520, 260});
                auto* floating = preview->gameObject()->AddComponent<Floating>();
                floating->floatStrength = 6;
                floating->speed = 1.5f;
            }
            kit.Label("Name", &page->transform, {0, -100}, Upper(theme), 32, {520, 44});
            auto* play = kit.Btn(mc.control, &page->transform, {0, -155}, "PLAY", {200, 64}, "UI/ButtonGreen");
            const std::string control = mc.control;
            // The init capture copies the pointer out of the builder. Capturing this instead would
            // leave the listener pointing at a builder that is gone by the time of the click.
            play->AddOnClick([lobby = lobby, control] { lobby->OnMessage(control, {}); });
        }
        auto* snap = view->AddComponent<ScrollSnapRect>();
        snap->prevButton = kit.Btn("butPrevPage", canvas, {-530, 10}, "", {64, 64}, "UI/ArrowLeft")->gameObject();
        snap->nextButton = kit.Btn("butNextPage", canvas, {530, 10}, "", {64, 64}, "UI/ArrowRight")->gameObject();
        snap->unselectedPage = GetSprite("UI/PageDot");
        snap->selectedPage = GetSprite("UI/PageDotOn");
        GameObject* icons = kit.Node("PageIcons", canvas, {0, -200});
        // The dots stand 30 apart and the fixed offset of -30 centres exactly three: x is -30, 0
        // and 30. Another number of machines needs another offset, half of 30 times one less than
        // the count.
        for (std::size_t i = 0; i < std::size(kMachines); ++i)
            kit.Picture("Icon" + std::to_string(i), &icons->transform, {static_cast<float>(i) * 30 - 30, 0}, "UI/PageDot", {18, 18});
        snap->pageSelectionIcons = icons;
    }

    // Makes one tip item as a template, lets SnapScroll spawn as many as there are tips, then
    // writes the texts into the spawned items.
    void BuildTips(Transform* canvas) {
        GameObject* view = kit.Node("TipsList", canvas, {0, -250});
        auto* scroll = view->AddComponent<ScrollRect>();
        scroll->size = {440, 70};
        GameObject* items = kit.Node("Items", &view->transform);
        scroll->content = &items->transform;
        auto* item = kit.Picture("Tip", &items->transform, {}, "UI/Row", {420, 60});
        kit.Label("Text", item->transform(), {}, "", 22, {400, 50});
        auto* list = view->AddComponent<SnapScroll>();
        list->styleList = StyleList::Horizontal;
        list->spacing = 40;
        list->itemSpawn = item->gameObject();
        list->centerFrame = &view->transform;
        // The template must be finished, including its child named "Text", before this call,
        // because the loop below looks for that child in what was spawned.
        list->SpawnData(static_cast<int>(std::size(kTips)));
        // Item i takes tip i, so the list must not grow longer than kTips; the count passed to
        // SpawnData keeps the two in step. Empty entries and items without a "Text" child are
        // skipped.
        for (std::size_t i = 0; i < list->lstObj.size(); ++i)
            if (GameObject* o = list->lstObj[i].get())
                if (Transform* t = o->transform.Find("Text")) t->gameObject->GetComponent<Text>()->text = kTips[i];
    }

    void BuildQuickControls(Transform* canvas) {
        GameObject* quick = kit.Btn("butPlayNow", canvas, {520, -290}, "QUICK PLAY", {200, 60})->gameObject();
        auto* load = quick->AddComponent<LoadButton>();
        quick->GetComponent<Button>()->AddOnClick([load] { load->Sceneload(); });
        GameObject* test = kit.Btn("butTest", canvas, {480, 330}, "TEST", {80, 40})->gameObject();
        auto* tester = test->AddComponent<QuickPlayButton>();
        test->GetComponent<Button>()->AddOnClick([tester] { tester->IveBeenClicked(); });
    }

    // The player's balance and level, as the machines keep them.
    void BuildPlayerFacts(Transform* canvas) {
        double balance = 0;
        // The balance is stored as text. With nothing stored the default of 6000000 is shown,
        // while a text that does not parse shows 0. Both labels are filled once, when the scene is
        // built, and are not refreshed from here.
        if (!ParseDouble(Settings().GetString("mm", "6000000"), balance)) balance = 0;
        kit.Label("BalanceCaption", canvas, {-520, 345}, "BALANCE", 16, {200, 22});
        kit.Label("lobbyBalance", canvas, {-520, 318}, FormatMoney(balance), 26, {220, 34});
        kit.Label("LevelCaption", canvas, {380, 345}, "LEVEL", 16, {100, 22});
        kit.Label("lobbyLevel", canvas, {380, 318}, std::to_string(Settings().GetInt("playerLevel", 1)), 26, {100, 34});
    }

    // Escape closes the settings, the coin wheel or the day rewards first, and otherwise quits.
    void BuildBackKey(Transform* canvas, GameObject* wheel, GameObject* days) {
        SettingsPanel* settings = BuildSettingsScreen(kit, canvas, canvas, {600, 330});
        auto* back = kit.Node("BackKey", canvas)->AddComponent<BackKey>();
        back->leave = [] { Engine::Current().quitRequested = true; };
        // A screen closes as its close control does (the coin wheel not while it turns).
        auto closable = [this](const char* name, GameObject* screen, const char* closeControl) {
            // Looked up once, while the scene is built. The name must match the one given in the
            // screen's builder; if it is not found, close stays null and the action below does
            // nothing.
            GameObject* control = scene.FindObject(closeControl);
            Button* close = control ? control->GetComponent<Button>() : nullptr;
            return BackKey::Closable{name,
                                     [screen] {
                                         // A screen that was told to hide may still be active
                                         // while it closes. Checking the last trigger counts it as
                                         // closed from that moment, so a second Escape is not
                                         // spent on it.
                                         const auto* a = screen->GetComponent<Animator>();
                                         return screen->activeSelf() && (!a || a->lastTrigger() != "Hide");
                                     },
                                     [close] {
                                         // Clicking the button instead of setting "Hide" directly
                                         // keeps the closing rule in one place, the button's own
                                         // listener.
                                         if (close) close->Click();
                                     }};
        };
        back->closables = {{"settings", [settings] { return settings->IsOpen(); }, [settings] { settings->Close(); }},
                           closable("day rewards", days, "butCloseDayReward"),
                           closable("coin wheel", wheel, "butCloseWheel")};
    }
};

}  // namespace

// The builder is a temporary and is destroyed at the end of this statement.
void BuildLobbyScene(Scene& scene) { LobbyBuilder{scene}.Build(); }

// Stores a function under the scene's name; nothing is built until the engine calls it with a
// scene.
void RegisterLobbyScene() { Engine::RegisterScene(kLobbyScene, [](Scene& s) { BuildLobbyScene(s); }); }

}  // namespace slots::content
