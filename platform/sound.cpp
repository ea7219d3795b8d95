/*
 * Plays clips through an optional backend and records plays with their game time. Sources and
 * one-shots check the player's mix first, then record, then call the backend if one is set.
 * Whether a source is playing comes from the game clock, not the backend, so it also works
 * headless.
 */
#include "platform/sound.h"

#include <map>
#include <mutex>

#include "platform/engine.h"

namespace platform {

void SoundService::Record(const std::string& name) {
    if (recording && Engine::Current().recording) plays.push_back({name, Engine::Current().time()});
}

void SoundService::PlayClipAtPoint(const ClipRef& clip, Vec3 position, float volume) {
    (void)position;  // a 2D game: every one-shot plays at the camera, at full pan
    if (!clip || !mix.effects) return;
    Record(clip->name);
    if (backend) backend(*clip, volume * mix.effectsVolume, false);
}

void AudioSource::Play() {
    if (!clip) return;
    // Set before the mix check, so that MixChanged can later start a loop that began while its
    // part was off.
    playing_ = true;
    startedAt_ = Engine::Current().time();
    auto& s = Engine::Current().sound;
    if (!s.Audible(music)) return;
    s.Record(clip->name);
    if (s.backend) s.backend(*clip, volume * s.PartVolume(music), loop);
}

void AudioSource::MixChanged(bool wasAudible) {
    if (!loop || !isPlaying()) return;
    auto& s = Engine::Current().sound;
    // The mix must already hold its new values here; wasAudible carries the state before the
    // change.
    const bool audible = s.Audible(music);
    if (wasAudible && !audible && s.backendStop) s.backendStop(*clip);
    // Heard again from its start (a loop has no place to resume from).
    if (!wasAudible && audible) Play();
}

void AudioSource::Stop() {
    if (playing_ && clip && Engine::Current().sound.backendStop) Engine::Current().sound.backendStop(*clip);
    playing_ = false;
}

void AudioSource::PlayOneShot(const ClipRef& c, float vol) {
    Engine::Current().sound.PlayClipAtPoint(c, transform()->position(), vol);
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return false;
    if (loop) return true;
    // A 2-second clip started at 10 plays until just before 12; playing_ itself stays true
    // afterwards.
    return Engine::Current().time() < startedAt_ + clip->length;
}

namespace {
std::mutex clipsMu;
std::map<std::pair<std::string, float>, ClipRef>& Clips() {
    static std::map<std::pair<std::string, float>, ClipRef> clips;
    return clips;
}
}  // namespace

ClipRef GetClip(const std::string& name, float lengthSeconds) {
    std::lock_guard lock(clipsMu);
    // A new key gets an empty slot, filled under the same lock, so KnownClips meets no null clip.
    auto& slot = Clips()[{name, lengthSeconds}];
    if (!slot) slot = std::make_shared<AudioClip>(AudioClip{name, lengthSeconds});
    return slot;
}

std::vector<ClipRef> KnownClips() {
    std::lock_guard lock(clipsMu);
    std::vector<ClipRef> out;
    for (auto& [key, clip] : Clips()) out.push_back(clip);
    return out;
}

}  // namespace platform
