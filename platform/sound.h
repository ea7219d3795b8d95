#pragma once
// Sound: clips with their lengths, sources on objects, one-shots at a point. Headless, every
// play is recorded with its game time; a front-end may also hear them through a backend.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace platform {

struct AudioClip {
    std::string name;
    float length = 0;  // seconds
};
using ClipRef = std::shared_ptr<const AudioClip>;

struct SoundRecord {
    std::string name;
    double t;
};

class SoundService {
public:
    // The player's mix: sound effects and music, each on or off with a volume (0..1). A part
    // that is off is neither heard nor recorded; music is what sources marked `music` play.
    struct Mix {
        bool effects = true, music = true;
        float effectsVolume = 1, musicVolume = 1;
    };
    Mix mix;
    bool Audible(bool music) const { return music ? mix.music : mix.effects; }
    float PartVolume(bool music) const { return music ? mix.musicVolume : mix.effectsVolume; }

    // Plays a clip once at a point with a volume (0..1); a null clip is skipped.
    void PlayClipAtPoint(const ClipRef& clip, Vec3 position, float volume = 1.0f);
    void Record(const std::string& name);

    std::vector<SoundRecord> plays;
    bool recording = true;
    // A front-end's player: called for every play (clip, volume, loop).
    std::function<void(const AudioClip&, float, bool)> backend;
    // Music fades and stops (a front-end may listen; headless nothing to do).
    std::function<void(const AudioClip&)> backendStop;
};

// A sound source on an object.
class AudioSource final : public Behaviour<AudioSource> {
public:
    ClipRef clip;
    float volume = 1.0f;
    bool loop = false;
    bool music = false;  // plays in the music part of the mix (else among the effects)

    void Play();
    void Stop();
    // The mix changed: a playing loop of a part that went off falls silent (it still counts as
    // playing), and one of a part that came back on is heard again.
    void MixChanged(bool wasAudible);
    void PlayOneShot(const ClipRef& c, float vol = 1.0f);
    // Playing from Play() until the clip's length has passed (or Stop), for ever when looping.
    bool isPlaying() const;

private:
    bool playing_ = false;
    double startedAt_ = 0;
};

// A shared registry of clips by name (lengths from the content, or from the generated files).
ClipRef GetClip(const std::string& name, float lengthSeconds = 1.0f);

// Every clip asked for so far (one per name and length); for checking that the generated sounds
// cover what the scenes use.
std::vector<ClipRef> KnownClips();

}  // namespace platform
