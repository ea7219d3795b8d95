#pragma once
// The player's settings as the settings store keeps them (integers under fixed keys), and
// what they change in the engine: the sound mix and how spins and effects move. Full screen
// is the window's business: a front-end reads kFullScreenKey.
#include <cstdint>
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
// Minutes of play between reality checks: 0 (off), 30, 60 or 120.
inline constexpr const char* kRealityCheckMinutesKey = "realityCheckMinutes";
inline constexpr int kRealityCheckChoices[] = {0, 30, 60, 120};
inline constexpr int kDefaultRealityCheckMinutes = 60;
// A stored interval as the game reads it: one of the choices, else the default.
int RealityCheckMinutesOf(std::int64_t stored);
// The choice after `minutes`, round to the first (off, 30, 60, 120, off, ...).
int NextRealityCheckMinutes(int minutes);

struct PlayerSettings {
    bool soundOn = true;
    bool musicOn = true;
    int soundVolume = 100;  // 0 to 100
    int musicVolume = 100;
    bool quickSpin = false;
    bool reducedMotion = false;
    bool fullScreen = false;
    int realityCheckMinutes = kDefaultRealityCheckMinutes;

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
