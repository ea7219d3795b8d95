// The settings panel of every scene and the gear button that opens it.
#include <string>

#include "content/scene_parts.h"
#include "screens/settings_panel.h"

namespace slots::content {

using namespace platform;

namespace {

// Lays out one row and returns its toggle for the caller to store; "OFF" is just the starting
// caption. The title ends at -60 and the toggle spans -50 to 50, which leaves the right side free
// for the volume buttons.
Toggle* ToggleRow(Kit& kit, Transform* panel, const std::string& name, const std::string& title, float y) {
    kit.Label(name + "Title", panel, {-180, y}, title, 24, {240, 40});
    // The toggle takes the pointer; its picture and caption show its state.
    Image* look = kit.Picture(name, panel, {0, y}, "UI/Button", {100, 56});
    kit.Label("Caption", look->transform(), {}, "OFF", 24, {100, 56});
    auto* toggle = look->gameObject()->AddComponent<Toggle>();
    toggle->size = {100, 56};
    return toggle;
}

}  // namespace

SettingsPanel* BuildSettingsScreen(Kit& kit, Transform* canvas, Transform* gearParent, Vec3 gearAt) {
    GameObject* screen = kit.Node("SettingsScreen", canvas);
    Transform* t = &screen->transform;
    kit.Picture("Dim", t, {}, "UI/Dim", {1280, 720});
    kit.Picture("Frame", t, {}, "UI/PanelDark", {660, 600});
    kit.Label("Title", t, {0, 250}, "SETTINGS", 36, {400, 50});

    // The component sits on its own node, not on the screen, because the screen is switched off
    // while the panel is closed.
    auto* settings = kit.Node("PlayerSettings", canvas)->AddComponent<SettingsPanel>();
    settings->panel = kit.Panel(screen, false);
    // Rows stand 70 apart, from 170 down to -180, which leaves 14 between controls 56 high.
    settings->sound = ToggleRow(kit, t, "SoundToggle", "SOUND EFFECTS", 170);
    settings->music = ToggleRow(kit, t, "MusicToggle", "MUSIC", 100);
    settings->quickSpin = ToggleRow(kit, t, "QuickSpinToggle", "QUICK SPIN", 30);
    settings->reducedMotion = ToggleRow(kit, t, "ReducedMotionToggle", "REDUCED MOTION", -40);
    settings->fullScreen = ToggleRow(kit, t, "FullScreenToggle", "FULL SCREEN", -110);
    // How often the reality check comes: a press takes the next choice.
    kit.Label("RealityCheckTitle", t, {-180, -180}, "REALITY CHECK", 24, {240, 40});
    Button* reality = kit.Btn("RealityCheckChoice", t, {30, -180}, "60 MIN", {160, 56});
    // Btn made this child because the button has a caption; the panel keeps its text to show the
    // current choice.
    if (Transform* caption = reality->transform()->Find("Caption"))
        settings->realityCheckLabel = caption->gameObject->GetComponent<Text>();
    reality->AddOnClick([settings] { settings->NextRealityCheck(); });

    // A volume beside each sound toggle: down, the value, up.
    auto volume = [&](const std::string& name, float y, auto step) {
        // `step` is a pointer to a SettingsPanel method. The click handlers copy it and
        // `settings`, since they outlive this function and its locals.
        kit.Btn(name + "Down", t, {105, y}, "-", {56, 56})->AddOnClick([settings, step] { (settings->*step)(-10); });
        Text* value = kit.Label(name + "Label", t, {170, y}, "", 24, {64, 40});
        kit.Btn(name + "Up", t, {235, y}, "+", {56, 56})->AddOnClick([settings, step] { (settings->*step)(10); });
        return value;
    };
    // The heights 170 and 100 repeat those of the sound and music toggles above; move each pair
    // together.
    settings->soundVolumeLabel = volume("SoundVolume", 170, &SettingsPanel::StepSoundVolume);
    settings->musicVolumeLabel = volume("MusicVolume", 100, &SettingsPanel::StepMusicVolume);
    kit.Btn("butCloseSettings", t, {295, 265}, "", {56, 56}, "UI/Close")->AddOnClick([settings] { settings->Close(); });

    // The gear goes under the caller's parent, outside the settings screen, so that it can be
    // pressed while that screen is off.
    kit.Btn("butSettings", gearParent, gearAt, "\u2699", {56, 56})->AddOnClick([settings] { settings->Open(); });
    // Above everything else of the scene.
    screen->transform.SetAsLastSibling();
    return settings;
}

}  // namespace slots::content
