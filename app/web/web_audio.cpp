#include "app/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

// The page's player (audio.js); every call is a no-op until it has an audio context.
EM_JS(void, slots_audio_play, (const char* name, float volume, int loop), {
    if (window.Slots && Slots.audio) Slots.audio.play(UTF8ToString(name), volume, loop != 0);
});
EM_JS(void, slots_audio_stop, (const char* name), {
    if (window.Slots && Slots.audio) Slots.audio.stop(UTF8ToString(name));
});
EM_JS(void, slots_audio_suspend, (int suspended), {
    if (window.Slots && Slots.audio) Slots.audio.suspend(suspended != 0);
});

namespace slots::web {

void WebAudio::Install(platform::SoundService& sound) {
    sound.backend = [this](const platform::AudioClip& clip, float volume, bool loop) { Play(clip, volume, loop); };
    sound.backendStop = [this](const platform::AudioClip& clip) { Stop(clip.name); };
}

void WebAudio::Uninstall(platform::SoundService& sound) {
    sound.backend = nullptr;
    sound.backendStop = nullptr;
}

void WebAudio::Play(const platform::AudioClip& clip, float volume, bool loop) {
    // One instance of a loop at a time: playing it again restarts it.
    if (loop) Stop(clip.name);
    slots_audio_play(clip.name.c_str(), std::clamp(volume, 0.0f, 1.0f), loop ? 1 : 0);
    if (loop) loops_.insert(clip.name);
}

void WebAudio::Stop(const std::string& clip) {
    if (loops_.erase(clip) != 0) slots_audio_stop(clip.c_str());
}

void WebAudio::SetSuspended(bool suspended) { slots_audio_suspend(suspended ? 1 : 0); }

void WebAudio::Sync(const platform::Scene* scene) {
    if (scene_.Changed(scene)) {
        // The old scene's loops end with it.
        for (const std::string& name : loops_) slots_audio_stop(name.c_str());
        loops_.clear();
        return;
    }
    // Every quarter second: the loops still held by a playing source.
    if (!scene || loops_.empty() || ++frame_ % 15 != 0) return;
    std::set<std::string> held;
    for (const auto& root : scene->roots()) {
        std::vector<platform::AudioSource*> sources;
        root->GetComponentsInChildren(sources, false);
        for (auto* s : sources)
            if (s->loop && s->clip && s->isActiveAndEnabled() && s->isPlaying()) held.insert(s->clip->name);
    }
    for (auto it = loops_.begin(); it != loops_.end();) {
        if (!held.count(*it)) {
            slots_audio_stop(it->c_str());
            it = loops_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace slots::web
