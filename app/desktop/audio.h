#pragma once
// Sound through SDL_mixer: the engine's sound backend, playing the generated WAV file of each
// clip by name (<folder>/<name>.wav). Loops (music, wheel whirr) play until the engine stops
// them, until no active looping source of the scene plays their clip any more (a source that
// was switched off or destroyed), or until the scene changes.
#include <SDL.h>
#include <SDL_mixer.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/desktop/scene_watch.h"
#include "platform/block_pool.h"
#include "platform/scene.h"
#include "platform/sound.h"

namespace slots::desktop {

class Audio {
public:
    // Opens the audio device; without one (or with `mute`) the game runs silent.
    Audio(std::string soundFolder, bool mute);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool open() const { return open_; }
    // Installs this player as the engine's sound backend.
    void Install(platform::SoundService& sound);
    void Uninstall(platform::SoundService& sound);

    void Play(const platform::AudioClip& clip, float volume, bool loop);
    void Stop(const platform::AudioClip& clip);
    void StopAll();
    // Once a frame: stops loops that no playing source of `scene` holds; all of them when the
    // scene is a new one.
    void Sync(const platform::Scene* scene);

    // Clips played so far that have no file.
    const std::set<std::string>& missing() const { return missing_; }
    // Plays started on the device so far.
    int started() const { return started_; }
    // Clips met for the first time so far (each loads its file once, or is found missing).
    int clipsLoaded() const { return clipsLoaded_; }
    // Looping clips playing now.
    std::set<std::string> loopsPlaying() const;

private:
    Mix_Chunk* Chunk(const std::string& name);

    std::string folder_;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> missing_;
    // channel -> looping clip (from the block pool: starting a loop allocates nothing)
    std::map<int, std::string, std::less<>, platform::PoolAllocator<std::pair<const int, std::string>>> loops_;
    SceneWatch scene_;
    int frame_ = 0;
    int started_ = 0;
    int clipsLoaded_ = 0;
    std::vector<platform::AudioSource*> sources_;  // Sync's look at the scene's sources
    std::vector<const std::string*> held_;         // and the looping clips they hold
};

}  // namespace slots::desktop
