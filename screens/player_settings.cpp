/*
 * Moves the player's settings between the integer store, a plain struct and the running engine.
 * Load turns stored integers into usable values, Save writes the struct back under the same keys,
 * and ApplyPlayerSettings pushes it into the sound mix and the motion flags. Saving and applying
 * are independent, so a caller that wants both must call both.
 */
#include "screens/player_settings.h"

#include <algorithm>
#include <iterator>

#include "platform/sound.h"

namespace slots {

using platform::SettingsStore;

namespace {
bool Flag(const SettingsStore& store, const char* key, bool def) { return store.GetInt(key, def ? 1 : 0) != 0; }
int Volume(const SettingsStore& store, const char* key) {
    // The clamp works in 64 bits before the cast narrows the value, so a huge stored number
    // becomes 100 instead of being cut to some other int; -5 becomes 0.
    return static_cast<int>(std::clamp<std::int64_t>(store.GetInt(key, 100), 0, 100));
}
}  // namespace

PlayerSettings PlayerSettings::Load(const SettingsStore& store) {
    PlayerSettings s;
    s.soundOn = Flag(store, kSoundOnKey, true);
    s.musicOn = Flag(store, kMusicOnKey, true);
    s.soundVolume = Volume(store, kSoundVolumeKey);
    s.musicVolume = Volume(store, kMusicVolumeKey);
    s.quickSpin = Flag(store, kQuickSpinKey, false);
    s.reducedMotion = Flag(store, kReducedMotionKey, false);
    s.fullScreen = Flag(store, kFullScreenKey, false);
    s.realityCheckMinutes = RealityCheckMinutesOf(store.GetInt(kRealityCheckMinutesKey, kDefaultRealityCheckMinutes));
    return s;
}

// Only an exact match is kept: a stored 45 gives 60, not the nearest choice, while 0 is a valid
// choice and stays 0.
int RealityCheckMinutesOf(std::int64_t stored) {
    for (int choice : kRealityCheckChoices)
        if (stored == choice) return choice;
    return kDefaultRealityCheckMinutes;
}

int NextRealityCheckMinutes(int minutes) {
    const int n = static_cast<int>(std::size(kRealityCheckChoices));
    // The modulo wraps the last entry to the first: 120 is at index 3, and (3 + 1) % 4 is 0. A
    // value that is not a choice starts again at the first one.
    for (int i = 0; i < n; ++i)
        if (kRealityCheckChoices[i] == minutes) return kRealityCheckChoices[(i + 1) % n];
    return kRealityCheckChoices[0];
}

void PlayerSettings::Save(SettingsStore& store) const {
    store.SetInt(kSoundOnKey, soundOn ? 1 : 0);
    store.SetInt(kMusicOnKey, musicOn ? 1 : 0);
    store.SetInt(kSoundVolumeKey, soundVolume);
    store.SetInt(kMusicVolumeKey, musicVolume);
    store.SetInt(kQuickSpinKey, quickSpin ? 1 : 0);
    store.SetInt(kReducedMotionKey, reducedMotion ? 1 : 0);
    store.SetInt(kFullScreenKey, fullScreen ? 1 : 0);
    store.SetInt(kRealityCheckMinutesKey, realityCheckMinutes);
}

void ApplyPlayerSettings(const PlayerSettings& settings, platform::Engine& engine) {
    platform::SoundService& sound = engine.sound;
    // Read before the mix is overwritten, because the music sources below are told what the flag
    // was before this call.
    const bool musicWas = sound.mix.music;
    sound.mix.effects = settings.soundOn;
    sound.mix.music = settings.musicOn;
    sound.mix.effectsVolume = static_cast<float>(settings.soundVolume) / 100.0f;
    sound.mix.musicVolume = static_cast<float>(settings.musicVolume) / 100.0f;
    if (platform::Scene* scene = engine.scene()) {
        std::vector<platform::AudioSource*> sources;
        for (const auto& root : scene->roots()) root->GetComponentsInChildren<platform::AudioSource>(sources, true);
        for (platform::AudioSource* source : sources)
            if (source->music) source->MixChanged(musicWas);
    }
    engine.motion.quickSpin = settings.quickSpin;
    engine.motion.reducedMotion = settings.reducedMotion;
}

}  // namespace slots
