/*
 * Keeps one PlayerSettings copy in step with the controls, the store and the engine. A control
 * edits a field of the copy and calls Changed, which saves, applies and redraws; Reload goes the
 * other way, from the store to the copy, the engine and the controls. Redrawing sets the toggles
 * too, so showing_ marks that stretch and keeps their listeners from saving again.
 */
#include "screens/settings_panel.h"

#include <algorithm>
#include <string>

#include "platform/engine.h"

namespace slots {

using platform::Engine;

void ShowToggleState(platform::Toggle& toggle) {
    platform::GameObject* obj = toggle.gameObject();
    if (platform::Transform* caption = obj->transform.Find("Caption"))
        if (auto* text = caption->gameObject->GetComponent<platform::Text>()) text->text = toggle.isOn ? "ON" : "OFF";
    if (auto* image = obj->GetComponent<platform::Image>())
        image->color = toggle.isOn ? platform::Color::White() : platform::Color{0.55f, 0.55f, 0.6f, 1};
}

void SettingsPanel::Start() {
    // One listener serves all five toggles: the member pointer, captured by value, says which
    // field of settings_ it writes. A toggle that was not set is skipped.
    auto bind = [this](platform::Toggle* toggle, bool PlayerSettings::*field) {
        if (!toggle) return;
        toggle->AddOnValueChanged([this, toggle, field](bool on) {
            // Comes before the showing_ test, so the caption follows the toggle even when Show
            // sets it.
            ShowToggleState(*toggle);
            if (showing_) return;
            settings_.*field = on;
            Changed();
        });
    };
    bind(sound, &PlayerSettings::soundOn);
    bind(music, &PlayerSettings::musicOn);
    bind(quickSpin, &PlayerSettings::quickSpin);
    bind(reducedMotion, &PlayerSettings::reducedMotion);
    bind(fullScreen, &PlayerSettings::fullScreen);
    Reload();
}

void SettingsPanel::Reload() {
    settings_ = PlayerSettings::Load(Engine::Current().settings());
    ApplyPlayerSettings(settings_, Engine::Current());
    Show();
}

void SettingsPanel::Show() {
    // Must be set before the first SetIsOn and cleared after the last; otherwise a listener run by
    // it would call Changed, which calls Show again.
    showing_ = true;
    const std::pair<platform::Toggle*, bool> states[] = {{sound, settings_.soundOn},
                                                         {music, settings_.musicOn},
                                                         {quickSpin, settings_.quickSpin},
                                                         {reducedMotion, settings_.reducedMotion},
                                                         {fullScreen, settings_.fullScreen}};
    for (auto [toggle, on] : states)
        if (toggle) {
            toggle->SetIsOn(on);
            ShowToggleState(*toggle);
        }
    if (soundVolumeLabel) soundVolumeLabel->text = std::to_string(settings_.soundVolume);
    if (musicVolumeLabel) musicVolumeLabel->text = std::to_string(settings_.musicVolume);
    if (realityCheckLabel)
        realityCheckLabel->text =
            settings_.realityCheckMinutes == 0 ? std::string("OFF") : std::to_string(settings_.realityCheckMinutes) + " MIN";
    showing_ = false;
}

void SettingsPanel::Changed() {
    auto& store = Engine::Current().settings();
    settings_.Save(store);
    // A failed flush is only logged: the new settings still take effect in the running game.
    if (!store.Flush()) Engine::Current().log.Error("could not save the settings");
    ApplyPlayerSettings(settings_, Engine::Current());
    Show();
}

void SettingsPanel::StepSoundVolume(int delta) {
    // The sum is clamped, so a step of 10 from 95 stops at 100.
    settings_.soundVolume = std::clamp(settings_.soundVolume + delta, 0, 100);
    Changed();
}

void SettingsPanel::NextRealityCheck() {
    settings_.realityCheckMinutes = NextRealityCheckMinutes(settings_.realityCheckMinutes);
    Changed();
}

void SettingsPanel::StepMusicVolume(int delta) {
    settings_.musicVolume = std::clamp(settings_.musicVolume + delta, 0, 100);
    Changed();
}

void SettingsPanel::Open() {
    if (panel) panel->SetTrigger("Show");
}

void SettingsPanel::Close() {
    if (panel) panel->SetTrigger("Hide");
}

bool SettingsPanel::IsOpen() const {
    // Close only fires a trigger and does not deactivate the object, so being active is not
    // enough. The panel counts as closed as soon as "Hide" is fired.
    return panel && panel->gameObject()->activeSelf() && panel->lastTrigger() != "Hide";
}

}  // namespace slots
