#pragma once
// Sound in the browser: the engine's sound backend played through Web Audio (audio.js on the
// page). Clips are the decoded Ogg/Opus files of the loaded asset bundles, by clip name; the
// page starts its audio context on the player's first touch, click or key, as browsers
// require, and plays nothing before. Loops follow the desktop's rules: one instance of a loop
// at a time, stopped when the engine stops it, when no active looping source of the scene
// plays its clip any more, or when the scene changes.
#include <set>
#include <string>

#include "app/desktop/scene_watch.h"
#include "platform/scene.h"
#include "platform/sound.h"

namespace slots::web {

class WebAudio {
public:
    void Install(platform::SoundService& sound);
    void Uninstall(platform::SoundService& sound);

    void Play(const platform::AudioClip& clip, float volume, bool loop);
    void Stop(const std::string& clip);
    // Once a frame: stops loops that no playing source of `scene` holds; all of them when the
    // scene is a new one.
    void Sync(const platform::Scene* scene);
    // Silences everything (the page went to the background) or lets it play again.
    void SetSuspended(bool suspended);

    const std::set<std::string>& loopsPlaying() const { return loops_; }

private:
    std::set<std::string> loops_;
    desktop::SceneWatch scene_;
    int frame_ = 0;
};

}  // namespace slots::web
