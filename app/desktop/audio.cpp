#include "app/desktop/audio.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/engine.h"

namespace slots::desktop {

namespace {
constexpr int kChannels = 32;
}

Audio::Audio(std::string soundFolder, bool mute) : folder_(std::move(soundFolder)) {
    // Room for a scene's sources, so that Sync's first look grows no list.
    sources_.reserve(128);
    held_.reserve(32);
    if (mute) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
}

Audio::~Audio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::Install(platform::SoundService& sound) {
    sound.backend = [this](const platform::AudioClip& clip, float volume, bool loop) { Play(clip, volume, loop); };
    sound.backendStop = [this](const platform::AudioClip& clip) { Stop(clip); };
}

void Audio::Uninstall(platform::SoundService& sound) {
    sound.backend = nullptr;
    sound.backendStop = nullptr;
}

Mix_Chunk* Audio::Chunk(const std::string& name) {
    auto it = chunks_.find(name);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    ++clipsLoaded_;
    // Clip names are plain names; anything that could leave the folder is not a clip.
    const bool plain = !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
    const std::string file = folder_ + "/" + name + ".wav";
    std::error_code ec;
    if (plain && std::filesystem::is_regular_file(file, ec)) chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
        missing_.insert(name);
        if (platform::Engine::HasCurrent()) platform::Log().Info("no sound file for clip \"" + name + "\"");
    }
    chunks_[name] = chunk;
    return chunk;
}

void Audio::Play(const platform::AudioClip& clip, float volume, bool loop) {
    if (!open_) return;
    Mix_Chunk* chunk = Chunk(clip.name);
    if (!chunk) return;
    if (loop) {
        // One instance of a loop at a time: playing it again restarts it.
        Stop(clip);
    }
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return;
    ++started_;
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (loop)
        loops_[channel] = clip.name;
    else
        loops_.erase(channel);
}

void Audio::Stop(const platform::AudioClip& clip) {
    for (auto it = loops_.begin(); it != loops_.end();) {
        if (it->second == clip.name) {
            Mix_HaltChannel(it->first);
            it = loops_.erase(it);
        } else {
            ++it;
        }
    }
}

void Audio::StopAll() {
    if (open_) Mix_HaltChannel(-1);
    loops_.clear();
}

std::set<std::string> Audio::loopsPlaying() const {
    std::set<std::string> out;
    for (auto& [channel, name] : loops_) out.insert(name);
    return out;
}

void Audio::Sync(const platform::Scene* scene) {
    if (scene_.Changed(scene)) {
        // The old scene's loops end with it.
        for (auto& [channel, name] : loops_) Mix_HaltChannel(channel);
        loops_.clear();
        return;
    }
    // Every quarter second: the loops still held by a playing source.
    if (!scene || loops_.empty() || ++frame_ % 15 != 0) return;
    // (Into lists kept from one look to the next: a frame that looks allocates nothing.)
    held_.clear();
    for (const auto& root : scene->roots()) {
        sources_.clear();
        root->GetComponentsInChildren(sources_, false);
        for (auto* s : sources_)
            if (s->loop && s->clip && s->isActiveAndEnabled() && s->isPlaying()) held_.push_back(&s->clip->name);
    }
    for (auto it = loops_.begin(); it != loops_.end();) {
        const std::string& clip = it->second;
        if (std::none_of(held_.begin(), held_.end(), [&](const std::string* name) { return *name == clip; })) {
            Mix_HaltChannel(it->first);
            it = loops_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace slots::desktop
