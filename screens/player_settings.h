#pragma once
// The player's settings as the settings store keeps them (integers under fixed keys), and
// what they change in the engine: the sound mix and how spins and effects move. Full screen
// is the window's business: a front-end reads kFullScreenKey.
#include <string>

#include "platform/engine.h"
#include "platform/settings.h"

namespace slots {

inline constexpr const char* kSoundOnKey = "soundOn";
inline constexpr const char* kMusicOnKey = "musicOn";
inline constexpr const char* kSoundVolumeKey = "soundVolume";
inline constexpr const char* kMusicVolumeKey = "musicVolume";
inline constexpr const char* kQuickSpinKey = "quickSpin";
inline constexpr const char* kReducedMotionKey = "reducedMotion";
inline constexpr const char* kFullScreenKey = "fullScreen";

struct PlayerSettings {
    bool soundOn = true;
    bool musicOn = true;
    int soundVolume = 100;  // 0 to 100
    int musicVolume = 100;
    bool quickSpin = false;
    bool reducedMotion = false;
    bool fullScreen = false;

    // Absent keys keep their defaults; volumes are held to 0..100.
    static PlayerSettings Load(const platform::SettingsStore& store);
    // Writes every key (the store's next flush makes them durable).
    void Save(platform::SettingsStore& store) const;
    bool operator==(const PlayerSettings&) const = default;
};

// Applies the settings to `engine` at once: its sound mix (playing music falls silent or is
// heard again) and its motion.
void ApplyPlayerSettings(const PlayerSettings& settings, platform::Engine& engine);

}  // namespace slots
