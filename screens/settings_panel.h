#pragma once
// The settings panel behind the gear button: sound effects and music on or off, each with a
// volume in steps of ten, quick spin, reduced motion, full screen and how often the reality
// check comes. It reads the stored
// settings when the scene starts and applies them; every change is stored, flushed and
// applied at once.
#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "screens/player_settings.h"

namespace slots {

class SettingsPanel : public platform::Behaviour<SettingsPanel> {
public:
    platform::Animator* panel = nullptr;  // the panel's own animator ("Show"/"Hide")
    platform::Toggle* sound = nullptr;
    platform::Toggle* music = nullptr;
    platform::Toggle* quickSpin = nullptr;
    platform::Toggle* reducedMotion = nullptr;
    platform::Toggle* fullScreen = nullptr;
    platform::Text* soundVolumeLabel = nullptr;
    platform::Text* musicVolumeLabel = nullptr;
    platform::Text* realityCheckLabel = nullptr;  // the caption of the reality check's choice

    void Start() override;
    void Open();
    void Close();
    bool IsOpen() const;
    // Moves a volume by `delta` (held to 0..100).
    void StepSoundVolume(int delta);
    void StepMusicVolume(int delta);
    // The next interval of the reality check (off, 30, 60, 120 minutes, round again).
    void NextRealityCheck();
    // The store's settings, read again (a key changed outside the panel, as F11 does).
    void Reload();
    const PlayerSettings& settings() const { return settings_; }

private:
    void Show();  // the controls show the settings
    void Changed();
    PlayerSettings settings_;
    bool showing_ = false;  // the controls are being set: their listeners store nothing
};

// Shows a toggle's state on its caption ("ON"/"OFF") and picture colour.
void ShowToggleState(platform::Toggle& toggle);

}  // namespace slots
