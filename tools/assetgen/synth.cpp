/*
 * Builds mono sounds as float sample buffers and stores finished samples as WAV. Tone, Bell, Pluck
 * and Noise each return a new Buffer sized from a length and a rate; Buffer::Add then mixes one
 * into another, and the filters and Room rework a buffer in place. Add never compares rates, so
 * buffers mixed together must share one. Sums may pass ±1 while mixing, because only WriteWav
 * clamps; Normalise or Saturate therefore belongs before it. Noise is drawn from a seed, so equal
 * arguments repeat the same sound.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace assetgen {

// A negative length gives an empty buffer, as casting a negative count to size_t would be
// undefined. For example, 0.3 s at 44100 Hz gives 13230 samples.
Buffer::Buffer(double seconds, int rate)
    : rate_(rate), samples_(static_cast<std::size_t>(std::max(0.0, std::round(seconds * rate))), 0.0f) {}

void Buffer::Add(const Buffer& s, double at, double gain) {
    const auto start = static_cast<std::ptrdiff_t>(std::round(at * rate_));
    for (std::size_t i = 0; i < s.samples_.size(); ++i) {
        const std::ptrdiff_t j = start + static_cast<std::ptrdiff_t>(i);
        // With a negative `at` the front of `s` falls before the buffer, but later samples may
        // still land in it, so this skips on. Past the end nothing more can land, so the next test
        // stops.
        if (j < 0) continue;
        if (static_cast<std::size_t>(j) >= samples_.size()) break;
        samples_[static_cast<std::size_t>(j)] += static_cast<float>(s.samples_[i] * gain);
    }
}

void Buffer::Normalise(double peak) {
    float top = 0;
    for (float v : samples_) top = std::max(top, std::fabs(v));
    // Near silence there is no useful peak: dividing by it would blow up rounding noise, or divide
    // by zero.
    if (top < 1e-6f) return;
    const auto k = static_cast<float>(peak / top);
    for (float& v : samples_) v *= k;
}

void Buffer::Declick(double seconds) {
    // Capping at half the buffer keeps the two fades from overlapping. If n is 0 the loop doesn't
    // run, so the division by n is never reached.
    const auto n = std::min(samples_.size() / 2, static_cast<std::size_t>(seconds * rate_));
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<float>(i) / static_cast<float>(n);
        samples_[i] *= k;
        samples_[samples_.size() - 1 - i] *= k;
    }
}

void Buffer::Saturate(double drive) {
    // Dividing by tanh(drive) keeps ±1 at ±1 while lifting quieter samples: with drive 2, 0.5
    // becomes about 0.79. The drive must not be 0.
    const double norm = std::tanh(drive);
    for (float& v : samples_) v = static_cast<float>(std::tanh(v * drive) / norm);
}

// The release multiplies whatever level the earlier stages give, so a short note still fades to
// its end. With the default envelope and length 0.3, t = 0.25 gives 0.6 * 0.05 / 0.1 = 0.3. A
// stage of zero length is never entered, so nothing divides by zero.
double Adsr::At(double t, double length) const {
    if (t < 0 || t >= length) return 0;
    double level;
    if (t < attack)
        level = t / attack;
    else if (t < attack + decay)
        level = 1 - (1 - sustain) * (t - attack) / decay;
    else
        level = sustain;
    const double untilEnd = length - t;
    if (untilEnd < release) level *= untilEnd / release;
    return level;
}

namespace {
double WaveAt(Wave w, double phase, double freq, int harmonics, int rate) {
    const double nyquist = rate / 2.0;
    switch (w) {
        case Wave::Sine: return std::sin(phase);
        case Wave::Triangle: {
            double v = 0;
            // Partials at or above half the sample rate would alias, so the sum stops there. Odd k
            // up to 2 * harmonics gives `harmonics` terms at most: 8 allows k = 1 to 15, but at
            // 2000 Hz and 44100 samples per second it ends at k = 11.
            for (int k = 1, sign = 1; k <= 2 * harmonics && k * freq < nyquist; k += 2, sign = -sign)
                v += sign * std::sin(k * phase) / (k * k);
            return v * 8 / (M_PI * M_PI);
        }
        case Wave::Square: {
            double v = 0;
            for (int k = 1; k <= 2 * harmonics && k * freq < nyquist; k += 2) v += std::sin(k * phase) / k;
            return v * 4 / M_PI;
        }
        case Wave::Saw: {
            double v = 0;
            for (int k = 1; k <= harmonics && k * freq < nyquist; ++k) v += std::sin(k * phase) / k;
            return v * 2 / M_PI;
        }
    }
    return 0;
}

float NoiseSample(unsigned& state) {
    // The unsigned wrap-around is part of the generator. Dropping the low 8 bits discards its
    // least random ones and leaves 24, which a float holds exactly, scaled to -1 up to just below
    // 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}
}  // namespace

Buffer Tone(const Note& n, int rate) {
    Buffer b(n.length, rate);
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The glide is even in pitch, not in Hz: from 200 to 800 it passes 400 halfway.
        double f = n.freqEnd > 0 ? n.freq * std::pow(n.freqEnd / n.freq, t / n.length) : n.freq;
        if (n.vibratoDepth > 0)
            f *= std::pow(2.0, n.vibratoDepth / 12 * std::sin(2 * M_PI * n.vibratoHz * t));
        // Phase is summed step by step, since computing it as f * t would make it jump whenever f
        // changes.
        phase += 2 * M_PI * f / rate;
        b[i] = static_cast<float>(n.gain * n.env.At(t, n.length) * WaveAt(n.wave, phase, f, n.harmonics, rate));
    }
    return b;
}

Buffer Bell(double freq, double length, double gain, int rate, double brightness) {
    static const double ratios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
    static const double amps[] = {1.0, 0.55, 0.38, 0.22, 0.14};
    Buffer b(length, rate);
    for (int k = 0; k < 5; ++k) {
        const double f = freq * ratios[k];
        if (f > rate / 2.2) continue;
        const double amp = amps[k] * (k == 0 ? 1 : brightness);
        // Decay scales with the length: by the end the first partial is down to e^-2.2, about
        // 0.11, and the fifth to e^-9.4.
        const double tau = length / (2.2 + 1.8 * k);
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            const double attack = std::min(1.0, t / 0.002);
            b[i] += static_cast<float>(gain * amp * attack * std::exp(-t / tau) * std::sin(2 * M_PI * f * t));
        }
    }
    return b;
}

Buffer Pluck(double freq, double length, double gain, int rate, double damping, unsigned seed) {
    Buffer b(length, rate);
    // The line holds one period of noise, so its size sets the pitch: 440 Hz at 44100 gives 100
    // samples. Each pass averages neighbours, which wears away the high partials first.
    const auto period = std::max<std::size_t>(2, static_cast<std::size_t>(std::round(rate / freq)));
    std::vector<float> line(period);
    unsigned state = seed * 747796405u + 1;
    for (float& v : line) v = NoiseSample(state);
    std::size_t at = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float cur = line[at];
        const float next = line[(at + 1) % period];
        line[at] = static_cast<float>(damping * 0.5 * (cur + next));
        b[i] = static_cast<float>(gain * cur);
        at = (at + 1) % period;
    }
    b.Declick(0.002);
    return b;
}

Buffer Noise(double length, double gain, int rate, Adsr env, double cutoff, unsigned seed) {
    Buffer b(length, rate);
    unsigned state = seed * 2891336453u + 7;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<float>(gain * env.At(static_cast<double>(i) / rate, length) * NoiseSample(state));
    if (cutoff > 0) LowPass(b, cutoff);
    return b;
}

void LowPass(Buffer& b, double cutoff) {
    const double a = 1 - std::exp(-2 * M_PI * cutoff / b.rate());
    double y = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        y += a * (b[i] - y);
        b[i] = static_cast<float>(y);
    }
}

void HighPass(Buffer& b, double cutoff) {
    const double a = 1 - std::exp(-2 * M_PI * cutoff / b.rate());
    double y = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        y += a * (b[i] - y);
        // What the low-pass leaves behind is the high part. y must be updated before b[i] is
        // overwritten.
        b[i] = static_cast<float>(b[i] - y);
    }
}

void Room(Buffer& b, double mix, double size) {
    static const double delays[] = {0.0297, 0.0371, 0.0411, 0.0437};
    // This has to be a copy, because the last loop overwrites b while still mixing from the dry
    // signal.
    const std::vector<float> dry = b.samples();
    std::vector<float> wet(dry.size(), 0.0f);
    for (double d : delays) {
        const auto n = static_cast<std::size_t>(d * size * b.rate());
        std::vector<float> comb(dry.size(), 0.0f);
        for (std::size_t i = 0; i < dry.size(); ++i) {
            // Each echo returns n samples later at 0.55 of its strength. The four unequal delays
            // keep the echoes from coinciding, and the 0.25 averages them.
            comb[i] = dry[i] + (i >= n ? 0.55f * comb[i - n] : 0.0f);
            wet[i] += comb[i] * 0.25f;
        }
    }
    for (std::size_t i = 0; i < dry.size(); ++i) b[i] = static_cast<float>(dry[i] * (1 - mix) + wet[i] * mix);
}

double Semitone(double fromA4) { return 440.0 * std::pow(2.0, fromA4 / 12.0); }

namespace {
void Put16(std::FILE* f, unsigned v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>((v >> 8) & 0xff)};
    std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE* f, std::uint32_t v) {
    Put16(f, v & 0xffff);
    Put16(f, v >> 16);
}
}  // namespace

bool WriteWav(const std::string& file, const std::vector<float>& samples, int rate) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "wb"), std::fclose);
    if (!f) return false;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f.get());
    // This size counts all that follows the field: 36 header bytes plus the data, so 100 samples
    // give 236.
    Put32(f.get(), 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f.get());
    Put32(f.get(), 16);                                   // fmt chunk size
    Put16(f.get(), 1);                                    // PCM
    Put16(f.get(), 1);                                    // mono
    Put32(f.get(), static_cast<std::uint32_t>(rate));     // sample rate
    Put32(f.get(), static_cast<std::uint32_t>(rate) * 2); // bytes per second
    Put16(f.get(), 2);                                    // block align
    Put16(f.get(), 16);                                   // bits per sample
    std::fwrite("data", 1, 4, f.get());
    Put32(f.get(), dataBytes);
    std::vector<unsigned char> pcm(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Without the clamp, a loud sample would not fit 16 bits.
        const float v = std::clamp(samples[i], -1.0f, 1.0f);
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
        const auto u = static_cast<std::uint16_t>(s);
        pcm[2 * i] = static_cast<unsigned char>(u & 0xff);
        pcm[2 * i + 1] = static_cast<unsigned char>(u >> 8);
    }
    return std::fwrite(pcm.data(), 1, pcm.size(), f.get()) == pcm.size();
}

}  // namespace assetgen
