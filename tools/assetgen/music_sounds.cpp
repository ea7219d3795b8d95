// Short looping tunes: eight bars per theme of bass, chords, a melody and light drums, made to
// the clip's length and folded so the end flows into the start.
#include <cmath>

#include "recipes.h"
#include "synth.h"

namespace assetgen {
namespace {

struct Chord {
    double root;  // semitones from A4
    std::vector<double> tones;
};

struct Style {
    std::vector<Chord> chords;  // four bars, played twice
    std::vector<double> scale;  // melody notes in one octave, semitones from A4
    bool pad = false;           // held chords instead of off-beat stabs
    double drums = 1;           // drum level
};

Style StyleOf(const std::string& theme) {
    const std::vector<double> major = {3, 5, 7, 10, 12}, minor = {0, 3, 5, 7, 10};
    if (theme == "Treasure")
        return {{{0, {0, 3, 7}}, {-4, {0, 4, 7}}, {-2, {0, 4, 7}}, {-5, {0, 4, 7}}}, minor, false, 1};
    if (theme == "Cosmos")
        return {{{0, {0, 3, 7, 10}}, {-4, {0, 4, 7, 11}}, {3, {0, 4, 7, 11}}, {-2, {0, 4, 7, 9}}}, minor, true, 0.5};
    if (theme == "Bonus")
        return {{{3, {0, 4, 7}}, {-4, {0, 4, 7}}, {-2, {0, 4, 7}}, {3, {0, 4, 7}}}, major, false, 1.2};
    if (theme == "Lobby")
        return {{{3, {0, 4, 7, 11}}, {0, {0, 3, 7, 10}}, {5, {0, 3, 7, 10}}, {-2, {0, 4, 7, 10}}}, major, true, 0.6};
    return {{{3, {0, 4, 7}}, {-2, {0, 4, 7}}, {0, {0, 3, 7}}, {-4, {0, 4, 7}}}, major, false, 1};
}

// Which eighths of a bar start a melody note.
const int kRhythms[][8] = {
    {1, 0, 1, 1, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0}};

void Drums(Buffer& b, double bar, int bars, double level, int rate) {
    const double beat = bar / 4;
    for (int i = 0; i < bars * 4; ++i) {
        const double t = i * beat;
        if (i % 2 == 0)
            b.Add(Tone({.freq = 110, .freqEnd = 40, .length = 0.18, .gain = 0.7 * level, .env = {0.002, 0.05, 0.3, 0.12}},
                       rate),
                  t);
        else
            b.Add(Noise(0.12, 0.3 * level, rate, {0.001, 0.05, 0.2, 0.06}, 4500, static_cast<unsigned>(i)), t);
        for (int half = 0; half < 2; ++half)
            b.Add(Noise(0.03, 0.12 * level, rate, {0.001, 0.02, 0, 0.008}, 0, static_cast<unsigned>(100 + 2 * i + half)),
                  t + half * beat / 2);
    }
}

std::vector<float> Music(const SoundSpec& s) {
    // A tune of its own ("Bonus", "Lobby") or the machine's theme.
    const std::string theme = Param(s.params, "style", Param(s.params, "theme", "Orchard"));
    const Style style = StyleOf(theme);
    const int bars = 8;
    const double bar = s.seconds / bars, beat = bar / 4, eighth = beat / 2;
    // Room for notes that ring past the end; they are folded back onto the start.
    Buffer b(s.seconds + 2.0, s.rate);
    Dice dice(SeedOf(theme));

    std::vector<double> scale;
    for (int octave = 0; octave < 2; ++octave)
        for (double n : style.scale) scale.push_back(n + 12 * octave);
    int at = 2;
    for (int i = 0; i < bars; ++i) {
        const Chord& chord = style.chords[static_cast<std::size_t>(i % 4)];
        const double t0 = i * bar;
        // Bass: root on one and three, a fifth before the next bar.
        auto bass = [&](double note, double t, double len) {
            Buffer v = theme == "Cosmos" ? Tone({.freq = Semitone(note), .length = len, .gain = 0.5, .wave = Wave::Saw,
                                                 .harmonics = 6, .env = {0.01, 0.1, 0.7, 0.08}},
                                                s.rate)
                                         : Tone({.freq = Semitone(note), .length = len, .gain = 0.6,
                                                 .wave = Wave::Triangle, .env = {0.004, len * 0.5, 0.3, 0.05}},
                                                s.rate);
            LowPass(v, 900);
            b.Add(v, t);
        };
        bass(chord.root - 24, t0, beat * 1.8);
        bass(chord.root - 24, t0 + 2 * beat, beat * 1.3);
        bass(chord.root - 17, t0 + 3.5 * beat, beat * 0.5);
        // Chords: a held pad, or stabs on the off-beats.
        for (double tone : chord.tones) {
            const double f = Semitone(chord.root + tone - 12);
            if (style.pad) {
                Buffer v = Tone({.freq = f, .length = bar * 1.05, .gain = 0.16, .wave = Wave::Saw, .harmonics = 8,
                                 .env = {bar * 0.25, 0.2, 0.8, bar * 0.3}, .vibratoHz = 4, .vibratoDepth = 0.06},
                                s.rate);
                LowPass(v, 1400);
                b.Add(v, t0);
            } else {
                for (int k = 0; k < 4; ++k)
                    b.Add(ThemeVoice(theme, f, eighth * 0.9, 0.14, s.rate, static_cast<unsigned>(k + 3)),
                          t0 + k * beat + eighth);
            }
        }
        // Melody: steps along the scale, landing on a chord tone at each bar's start.
        const int* rhythm = kRhythms[i % 4 == 3 ? 3 : static_cast<int>(dice.Range(0, 3))];
        for (int e = 0; e < 8; ++e) {
            if (!rhythm[e]) continue;
            if (e == 0) {
                int best = at;
                double bestDist = 1e9;
                for (int k = 0; k < static_cast<int>(scale.size()); ++k)
                    for (double tone : chord.tones) {
                        const double target = chord.root + tone;
                        const bool fits = std::fmod(std::fabs(scale[static_cast<std::size_t>(k)] - target), 12.0) < 0.5;
                        const double dist = std::abs(k - at);
                        if (fits && dist < bestDist) bestDist = dist, best = k;
                    }
                at = best;
            } else {
                static const int moves[] = {-2, -1, -1, 1, 1, 2};
                at += moves[static_cast<int>(dice.Range(0, 6))];
                if (at < 1) at = 2;
                if (at >= static_cast<int>(scale.size()) - 1) at = static_cast<int>(scale.size()) - 3;
            }
            int len = 1;
            while (e + len < 8 && !rhythm[e + len] && len < 4) ++len;
            b.Add(ThemeVoice(theme, Semitone(scale[static_cast<std::size_t>(at)]), eighth * len * 1.1, 0.5, s.rate,
                             static_cast<unsigned>(i * 8 + e)),
                  t0 + e * eighth);
        }
    }
    Drums(b, bar, bars, style.drums, s.rate);
    Room(b, 0.2);
    // Fold the tail onto the start so the loop has no seam.
    const auto n = static_cast<std::size_t>(std::lround(s.seconds * s.rate));
    for (std::size_t i = n; i < b.size(); ++i) b[i - n] += b[i];
    b.samples().resize(n);
    b.Saturate(1.2);
    b.Normalise(0.7);
    return std::move(b.samples());
}

}  // namespace

void AddMusicSounds(std::map<std::string, SoundRecipe>& out) { out["music"] = Music; }

}  // namespace assetgen
