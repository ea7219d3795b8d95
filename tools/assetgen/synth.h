#pragma once
// Our own small synthesiser: oscillators, envelopes, a few filters and the WAV writer. A sound
// is a buffer of mono float samples that recipes mix notes and noises into.
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

class Buffer {
public:
    Buffer(double seconds, int rate);

    int rate() const { return rate_; }
    std::size_t size() const { return samples_.size(); }
    double seconds() const { return static_cast<double>(samples_.size()) / rate_; }
    float& operator[](std::size_t i) { return samples_[i]; }
    std::vector<float>& samples() { return samples_; }

    // Adds `s` at `at` seconds (parts past the end are dropped).
    void Add(const Buffer& s, double at, double gain = 1.0);
    // Scales so the loudest sample reaches `peak`; silence stays silent.
    void Normalise(double peak = 0.89);
    // Short fades at both ends against clicks.
    void Declick(double seconds = 0.004);
    // Softly clips with tanh (warmth for mixes that add up).
    void Saturate(double drive);

private:
    int rate_;
    std::vector<float> samples_;
};

// Attack-decay-sustain-release, times in seconds; value at time t of a note of `length`.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 0.6, release = 0.1;
    double At(double t, double length) const;
};

enum class Wave { Sine, Triangle, Square, Saw };

struct Note {
    double freq = 440;   // Hz at the start
    double freqEnd = 0;  // Hz at the end (0: no glide)
    double length = 0.3;
    double gain = 0.5;
    Wave wave = Wave::Sine;
    int harmonics = 8;   // band limit of the square and saw waves
    Adsr env;
    double vibratoHz = 0, vibratoDepth = 0;  // depth in semitones
};
// Renders one note into a new buffer of the note's length.
Buffer Tone(const Note& n, int rate);

// A bell-like strike: inharmonic partials that die away, the higher ones faster.
Buffer Bell(double freq, double length, double gain, int rate, double brightness = 1.0);
// A plucked string (Karplus-Strong), for marimba and steel-drum colours.
Buffer Pluck(double freq, double length, double gain, int rate, double damping = 0.996, unsigned seed = 1);
// White noise through a simple envelope, optionally low-passed (cutoff Hz, 0: none).
Buffer Noise(double length, double gain, int rate, Adsr env, double cutoff = 0, unsigned seed = 1);

// In place: one-pole low-pass and high-pass, and a small echo room.
void LowPass(Buffer& b, double cutoff);
void HighPass(Buffer& b, double cutoff);
void Room(Buffer& b, double mix = 0.25, double size = 1.0);

// The instruments that effects and music share (effect_sounds.cpp): a theme's lead voice
// ("Orchard" marimba, "Treasure" steel pan, "Cosmos" synth, "Bonus"/"Lobby" plucked) and a brass.
Buffer ThemeVoice(const std::string& theme, double freq, double length, double gain, int rate, unsigned seed);
Buffer BrassVoice(double freq, double length, double gain, int rate);

// Frequency of a note by semitones from A4 (440 Hz).
double Semitone(double fromA4);

// 16-bit PCM mono WAV; false on failure.
bool WriteWav(const std::string& file, const std::vector<float>& samples, int rate);

}  // namespace assetgen
