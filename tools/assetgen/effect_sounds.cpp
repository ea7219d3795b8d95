// The game's sound effects, each synthesised from tones, bells and noise to its clip length.
#include <cmath>

#include "recipes.h"
#include "synth.h"

namespace assetgen {
namespace {

std::vector<float> Done(Buffer& b, double peak = 0.85) {
    b.Normalise(peak);
    b.Declick();
    return std::move(b.samples());
}

// Notes by name of semitones from A4: C5 = 3, C6 = 15.
double N(double semitones) { return Semitone(semitones); }

// Spinning reels: a hum with the soft ticking of symbols passing, fading in and out; as a loop
// it keeps a steady pitch and level with a whole number of cycles, so it repeats without a seam.
std::vector<float> Whir(const SoundSpec& s) {
    const bool loop = s.params.value("loop", false);
    Buffer b(s.seconds, s.rate);
    const Adsr swell = loop ? Adsr{0.0001, 0.0001, 1, 0.0001} : Adsr{0.12, 0.1, 1, 0.25};
    const double hz = loop ? std::round(80 * s.seconds) / s.seconds : 70;
    Note hum{.freq = hz, .freqEnd = loop ? 0.0 : 90.0, .length = s.seconds, .gain = 0.35, .wave = Wave::Saw,
             .harmonics = 12, .env = swell};
    Buffer h = Tone(hum, s.rate);
    LowPass(h, 600);
    b.Add(h, 0);
    b.Add(Noise(s.seconds, 0.25, s.rate, swell, 1200, SeedOf(s.name)), 0);
    const double step = loop ? s.seconds / std::round(18 * s.seconds) : 1.0 / 18;
    for (double t = loop ? 0 : 0.02; t < s.seconds - (loop ? step / 2 : 0.05); t += step) {
        Buffer tick = Noise(0.012, 0.5, s.rate, {0.0005, 0.01, 0, 0.001}, 3500, static_cast<unsigned>(t * 1000));
        b.Add(tick, t, loop ? 1.0 : std::min(1.0, t / 0.2) * std::min(1.0, (s.seconds - t) / 0.25));
    }
    b.Normalise(0.6);
    if (!loop) b.Declick();
    return std::move(b.samples());
}

// A reel landing: a short low thump with a wooden knock on top.
std::vector<float> Thud(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    b.Add(Tone({.freq = 120, .freqEnd = 42, .length = 0.28, .gain = 1, .env = {0.002, 0.08, 0.3, 0.18}}, s.rate), 0);
    b.Add(Noise(0.04, 0.5, s.rate, {0.001, 0.03, 0, 0.005}, 900, 5), 0);
    b.Add(Tone({.freq = 620, .length = 0.05, .gain = 0.25, .wave = Wave::Triangle, .env = {0.001, 0.04, 0, 0.005}},
               s.rate),
          0.002);
    return Done(b);
}

// Coins landing on coins: bright metallic strikes, more of them for longer clips.
std::vector<float> Coins(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    Dice dice(SeedOf(s.name));
    const int strikes = std::max(3, static_cast<int>(s.seconds * 9));
    for (int i = 0; i < strikes; ++i) {
        const double at = i == 0 ? 0 : dice.Range(0, s.seconds * 0.6);
        const double f = dice.Range(2300, 3900);
        b.Add(Bell(f, std::min(0.35, s.seconds - at), dice.Range(0.4, 0.8), s.rate, 0.7), at);
    }
    HighPass(b, 800);
    return Done(b, 0.7);
}

// A button: a tiny blip, silent after.
std::vector<float> Click(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    b.Add(Tone({.freq = 1800, .freqEnd = 1200, .length = 0.03, .gain = 0.8, .env = {0.0005, 0.02, 0, 0.005}}, s.rate), 0);
    b.Add(Noise(0.006, 0.4, s.rate, {0.0005, 0.005, 0, 0.0005}, 0, 9), 0);
    return Done(b, 0.6);
}

// Waiting for the last reels: a rising two-voice swell that trembles faster as it climbs.
std::vector<float> Rise(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    for (double ratio : {1.0, 1.5}) {
        Buffer v = Tone({.freq = 220 * ratio, .freqEnd = 880 * ratio, .length = s.seconds, .gain = 0.5,
                         .wave = Wave::Saw, .harmonics = 10, .env = {s.seconds * 0.7, 0.1, 1, 0.12}},
                        s.rate);
        LowPass(v, 2500);
        b.Add(v, 0);
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double rate = 6 + 10 * t / s.seconds;
        b[i] *= static_cast<float>(0.75 + 0.25 * std::sin(2 * M_PI * rate * t * t / s.seconds * 1.5 + t));
    }
    return Done(b, 0.7);
}

// A short woodblock tick.
std::vector<float> Tick(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    const double pitch = Param(s.params, "pitch", 1500.0);
    b.Add(Tone({.freq = pitch, .length = std::min(s.seconds, 0.05), .gain = 1, .wave = Wave::Triangle,
                .env = {0.0005, 0.025, 0, 0.01}},
               s.rate),
          0);
    b.Add(Noise(0.004, 0.3, s.rate, {0.0003, 0.003, 0, 0.0005}, 0, 2), 0);
    return Done(b, 0.6);
}

// Air moving fast: noise through a filter that opens and closes.
std::vector<float> Whoosh(const SoundSpec& s) {
    Buffer b = Noise(s.seconds, 1, s.rate, {s.seconds * 0.45, 0.01, 1, s.seconds * 0.5}, 0, SeedOf(s.name));
    double y = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / s.rate / s.seconds;
        const double cutoff = 300 + 5000 * std::sin(M_PI * t);
        const double a = 1 - std::exp(-2 * M_PI * cutoff / s.rate);
        y += a * (b[i] - y);
        b[i] = static_cast<float>(y);
    }
    Buffer shimmer = Tone({.freq = 1200, .freqEnd = 2400, .length = s.seconds, .gain = 0.12,
                           .env = {s.seconds * 0.5, 0.01, 1, s.seconds * 0.45}},
                          s.rate);
    b.Add(shimmer, 0);
    return Done(b, 0.6);
}

// One scatter landing: chimes a step higher for each scatter.
std::vector<float> ScatterChime(const SoundSpec& s) {
    const int step = static_cast<int>(Param(s.params, "step", 0.0));
    static const double notes[] = {15, 19, 22, 27, 31};  // C6 E6 G6 C7 E7
    const double f = N(notes[std::clamp(step, 0, 4)]);
    Buffer b(s.seconds, s.rate);
    b.Add(Bell(f, s.seconds, 0.8, s.rate, 0.9), 0);
    b.Add(Bell(f * 2, s.seconds * 0.6, 0.25, s.rate, 0.5), 0.03);
    Room(b, 0.3);
    return Done(b, 0.75);
}

// A theme's instrument, for symbol wins and music.
Buffer Voice(const std::string& theme, double freq, double length, double gain, int rate, unsigned seed) {
    if (theme == "Treasure") {
        // Steel pan: a struck tone with a strong octave and a soft twelfth.
        Buffer b(length, rate);
        b.Add(Bell(freq, length, gain, rate, 0.35), 0);
        b.Add(Tone({.freq = freq * 2, .length = length * 0.6, .gain = gain * 0.3, .env = {0.003, 0.2, 0.1, 0.2}}, rate), 0);
        return b;
    }
    if (theme == "Cosmos") {
        Buffer b = Tone({.freq = freq, .length = length, .gain = gain * 0.6, .wave = Wave::Square, .harmonics = 6,
                         .env = {0.01, 0.15, 0.45, length * 0.4}, .vibratoHz = 5.5, .vibratoDepth = 0.12},
                        rate);
        LowPass(b, 3200);
        return b;
    }
    if (theme == "Bonus" || theme == "Lobby") {
        Buffer b = Pluck(freq, length, gain, rate, 0.997, seed);
        b.Add(Bell(freq * 2, length * 0.5, gain * 0.2, rate, 0.3), 0);
        return b;
    }
    // Marimba: a quick sine knock with a touch of its fourth harmonic.
    Buffer b = Tone({.freq = freq, .length = length, .gain = gain, .env = {0.002, length * 0.35, 0.0, 0.05}}, rate);
    b.Add(Tone({.freq = freq * 4, .length = length * 0.2, .gain = gain * 0.25, .env = {0.001, 0.05, 0, 0.02}}, rate), 0);
    return b;
}

// A normal symbol's win: a three-note motif in the theme's voice, higher for better symbols.
std::vector<float> SymbolWin(const SoundSpec& s) {
    const std::string theme = Param(s.params, "theme", "");
    const int rank = static_cast<int>(Param(s.params, "rank", 0.0));
    static const double pentatonic[] = {0, 2, 4, 7, 9, 12, 14, 16, 19};
    const double root = 3 + pentatonic[std::clamp(rank, 0, 5)];  // from C5 up
    const double steps[] = {0, 4, 7};
    const double gap = std::min(0.12, s.seconds / 8);
    Buffer b(s.seconds, s.rate);
    for (int i = 0; i < 3; ++i)
        b.Add(Voice(theme, N(root + steps[i]), s.seconds - i * gap, 0.7, s.rate, static_cast<unsigned>(i + 1)), i * gap);
    b.Add(Voice(theme, N(root + 12), s.seconds - 3 * gap, 0.45, s.rate, 7), 3 * gap);
    Room(b, 0.25);
    return Done(b, 0.8);
}

// Scatter feature: a glittering arpeggio that runs up two octaves.
std::vector<float> Sparkle(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    static const double notes[] = {3, 7, 10, 15, 19, 22, 27, 31};
    const double gap = std::min(0.07, s.seconds / 16);
    for (int i = 0; i < 8; ++i) b.Add(Bell(N(notes[i]), s.seconds - i * gap, 0.6, s.rate, 0.8), i * gap);
    b.Add(Noise(s.seconds, 0.08, s.rate, {s.seconds * 0.3, 0.1, 0.5, s.seconds * 0.5}, 0, 12), 0);
    HighPass(b, 300);
    Room(b, 0.35);
    return Done(b, 0.8);
}

// A brass-like chord note: saw harmonics with a soft attack through a closing filter.
Buffer Brass(double freq, double length, double gain, int rate) {
    Buffer b = Tone({.freq = freq, .length = length, .gain = gain, .wave = Wave::Saw, .harmonics = 10,
                     .env = {0.03, 0.15, 0.7, std::min(0.3, length * 0.4)}, .vibratoHz = 5, .vibratoDepth = 0.05},
                    rate);
    LowPass(b, 2600);
    return b;
}

// Wild: a bold major chord stab with a bell on top.
std::vector<float> WildStab(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    for (double n : {-9.0, -5.0, -2.0, 3.0}) b.Add(Brass(N(n), s.seconds * 0.7, 0.4, s.rate), 0);
    b.Add(Bell(N(15), s.seconds, 0.5, s.rate), 0.05);
    b.Add(Bell(N(22), s.seconds * 0.8, 0.35, s.rate), 0.18);
    Room(b, 0.3);
    return Done(b);
}

// Fanfare: a pickup of three quick notes into a held chord; "grand" adds an octave run.
std::vector<float> Fanfare(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    const double beat = std::min(0.14, s.seconds / 12);
    const double pickup[] = {-2, 3, 7};  // G4 C5 E5
    for (int i = 0; i < 3; ++i) b.Add(Brass(N(pickup[i]), beat * 0.9, 0.5, s.rate), i * beat);
    const double hold = s.seconds - 3 * beat;
    for (double n : {3.0, 7.0, 10.0, 15.0}) b.Add(Brass(N(n), hold, 0.35, s.rate), 3 * beat);
    b.Add(Noise(0.25, 0.25, s.rate, {0.002, 0.2, 0, 0.05}, 6000, 3), 3 * beat);  // cymbal
    if (Param(s.params, "grand", 0.0) > 0)
        for (int i = 0; i < 8; ++i) b.Add(Bell(N(15 + i * 2), hold - i * 0.08, 0.3, s.rate), 3 * beat + i * 0.08);
    Room(b, 0.3);
    return Done(b);
}

// Booster: a bubbling square-wave run that climbs and opens up.
std::vector<float> PowerUp(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    static const double arp[] = {0, 4, 7, 12};
    const double step = 0.06;
    const int n = std::min(20, static_cast<int>(s.seconds * 0.6 / step));
    for (int i = 0; i < n; ++i) {
        const double note = -9 + arp[i % 4] + 12 * (i / 4) * 0.5;
        b.Add(Tone({.freq = N(note), .length = step * 1.6, .gain = 0.35, .wave = Wave::Square, .harmonics = 5,
                    .env = {0.003, 0.04, 0.4, 0.03}},
                   s.rate),
              i * step);
    }
    const double tail = s.seconds - n * step;
    for (double note : {15.0, 19.0, 22.0})
        b.Add(Tone({.freq = N(note), .length = tail, .gain = 0.3, .wave = Wave::Triangle,
                    .env = {0.01, 0.2, 0.5, tail * 0.6}, .vibratoHz = 6, .vibratoDepth = 0.15},
                   s.rate),
              n * step);
    Room(b, 0.25);
    return Done(b, 0.8);
}

// A card turning over: a papery flick.
std::vector<float> Flip(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    Buffer flick = Noise(0.07, 1, s.rate, {0.005, 0.05, 0, 0.015}, 5000, 6);
    HighPass(flick, 1200);
    b.Add(flick, 0);
    b.Add(Noise(0.03, 0.6, s.rate, {0.001, 0.02, 0, 0.008}, 3000, 8), 0.07);
    return Done(b, 0.6);
}

// A happy three-note rise.
std::vector<float> WinJingle(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    const double gap = std::min(0.09, s.seconds / 8);
    const double notes[] = {7, 10, 15, 19};
    for (int i = 0; i < 4; ++i) b.Add(Bell(N(notes[i]), s.seconds - i * gap, 0.6, s.rate), i * gap);
    Room(b, 0.25);
    return Done(b, 0.8);
}

// A sad two-note fall.
std::vector<float> LoseJingle(const SoundSpec& s) {
    Buffer b(s.seconds, s.rate);
    const double half = s.seconds / 2;
    b.Add(Tone({.freq = N(-2), .freqEnd = N(-3), .length = half, .gain = 0.6, .wave = Wave::Triangle,
                .env = {0.01, 0.1, 0.6, 0.1}},
               s.rate),
          0);
    b.Add(Tone({.freq = N(-5), .freqEnd = N(-8), .length = half, .gain = 0.6, .wave = Wave::Triangle,
                .env = {0.01, 0.1, 0.6, half * 0.6}, .vibratoHz = 5, .vibratoDepth = 0.2},
               s.rate),
          half);
    Room(b, 0.2);
    return Done(b, 0.75);
}

}  // namespace

// For the music's instruments.
Buffer ThemeVoice(const std::string& theme, double freq, double length, double gain, int rate, unsigned seed) {
    return Voice(theme, freq, length, gain, rate, seed);
}
Buffer BrassVoice(double freq, double length, double gain, int rate) { return Brass(freq, length, gain, rate); }

void AddEffectSounds(std::map<std::string, SoundRecipe>& out) {
    out["whir"] = Whir;
    out["thud"] = Thud;
    out["coins"] = Coins;
    out["click"] = Click;
    out["rise"] = Rise;
    out["tick"] = Tick;
    out["whoosh"] = Whoosh;
    out["scatterChime"] = ScatterChime;
    out["symbolWin"] = SymbolWin;
    out["sparkle"] = Sparkle;
    out["wildStab"] = WildStab;
    out["fanfare"] = Fanfare;
    out["powerUp"] = PowerUp;
    out["flip"] = Flip;
    out["winJingle"] = WinJingle;
    out["loseJingle"] = LoseJingle;
}

}  // namespace assetgen
