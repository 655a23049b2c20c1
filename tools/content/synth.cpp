// Instrument synthesis for the score compiler. Two kinds of instrument:
//
// "drum": noise and swept sine bodies with exponential decays, rendered at
//   the playback rate of one note (`rate C-4`), no loop.
// "tone": additive synthesis of a periodic wave, the root cycle `cycle`
//   samples long. A head of `head` cycles carries the attack and decay; a loop
//   of `loop` cycles holds the sustain. Chords are several `voice`s with
//   whole-number ratios, and `detune` adds a copy of every voice a few cycles
//   faster over the loop, so the loop still closes exactly. `air HZ LEVEL`
//   keeps the harmonics that sound above HZ from rolling off below LEVEL (a
//   fraction of their wave's own amplitude): a high shelf that brightens the
//   top without adding to the middle that `bright` would raise with it.
//
// A placement's shift makes the sample for notes written that many semitones
// lower than they are played: a drum is rendered at the rate of its own note
// raised by the shift, a tone's cycle (shifted by whole octaves) is
// 2^(shift/12) times `cycle` samples long, and its placement's `tuning`
// stretches it a little further to put its notes on their true pitch. So
// every sample is played fast, where the images of the nearest-sample
// playback are weak, and nothing in it lies above `band_top_hz` where it
// plays highest: the music's own top ends there, and what the playback adds
// above it stays apart.
//
// Every sample is scaled to its `peak` (largest magnitude, 1..127) and starts
// with a 0 byte: the mixer parks a finished one-shot voice on byte 0, which
// must therefore be silence.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "audio/voices.hpp"
#include "content.hpp"
#include "player/tables.hpp"

namespace content {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr double band_top_hz = 12000.0;

// A tiny deterministic noise source (32-bit LCG); values in -1..1.
struct Noise {
    std::uint32_t state = 0x1234567u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

struct Params {
    const std::vector<SynthParam>& list;
    std::string error;

    const SynthParam* find(const std::string& key) const {
        for (const SynthParam& p : list) {
            if (p.key == key) return &p;
        }
        return nullptr;
    }
    std::vector<const SynthParam*> all(const std::string& key) const {
        std::vector<const SynthParam*> found;
        for (const SynthParam& p : list) {
            if (p.key == key) found.push_back(&p);
        }
        return found;
    }
    // Value i of a numeric parameter, or `fallback` when the key is absent.
    double number(const std::string& key, double fallback, std::size_t i = 0) {
        const SynthParam* p = find(key);
        if (p == nullptr) return fallback;
        return value(*p, i);
    }
    double value(const SynthParam& p, std::size_t i) {
        if (i >= p.values.size()) {
            fail(p, "needs at least " + std::to_string(i + 1) + " values");
            return 0.0;
        }
        char* end = nullptr;
        const double v = std::strtod(p.values[i].c_str(), &end);
        if (*end != '\0') {
            fail(p, "\"" + p.values[i] + "\" is not a number");
        }
        return v;
    }
    void fail(const SynthParam& p, const std::string& why) {
        if (error.empty()) error = "line " + std::to_string(p.line) + ": " + p.key + " " + why;
    }
};

double one_pole_coefficient(double cutoff_hz, double rate) {
    return 1.0 - std::exp(-two_pi * cutoff_hz / rate);
}

// A second-order Butterworth low-pass, run forwards over the wave.
void low_pass(std::vector<double>& wave, double cutoff_hz, double rate) {
    const double w = two_pi * cutoff_hz / rate;
    const double alpha = std::sin(w) / std::sqrt(2.0), c = std::cos(w), a0 = 1 + alpha;
    const double b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : wave) {
        const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

bool synth_drum(Params& p, const Placement& placement, std::vector<double>& wave) {
    const SynthParam* rate_param = p.find("rate");
    if (rate_param == nullptr || rate_param->values.size() != 1 || note_index(rate_param->values[0]) < 0) {
        p.error = "a drum needs `rate NOTE`, the note at which it sounds as written";
        return false;
    }
    const int own_note = note_index(rate_param->values[0]);
    const int played_note = std::clamp(own_note + placement.shift, 0, 84);
    const double rate = audio::period_clock / player::period_table[0][static_cast<std::size_t>(played_note)];
    const double scale = static_cast<double>(player::period_table[0][static_cast<std::size_t>(own_note)]) /
                         player::period_table[0][static_cast<std::size_t>(played_note)];
    const int length = static_cast<int>(std::lround(p.number("length", 4000) * scale));
    if (length < 16 || length > 131000) {
        p.error = "length must be 16..131000 samples at the rate it is played (" + std::to_string(length) + ")";
        return false;
    }
    wave.assign(static_cast<std::size_t>(length), 0.0);
    for (const SynthParam* b : p.all("body")) {
        const double f0 = p.value(*b, 0), f1 = p.value(*b, 1), sweep = p.value(*b, 2);
        const double decay = p.value(*b, 3), amp = p.value(*b, 4);
        double phase = 0.0;
        for (int n = 0; n < length; ++n) {
            const double t = n / rate;
            const double f = f1 + (f0 - f1) * std::exp(-t / sweep);
            wave[static_cast<std::size_t>(n)] += amp * std::exp(-t / decay) * std::sin(phase);
            phase += two_pi * f / rate;
        }
    }
    Noise noise;
    for (const SynthParam* z : p.all("noise")) {
        const double decay = p.value(*z, 0), amp = p.value(*z, 1);
        const double low = p.value(*z, 2), high = p.value(*z, 3);
        const double a_low = low > 0 ? one_pole_coefficient(low, rate) : 1.0;
        const double a_high = high > 0 ? one_pole_coefficient(high, rate) : 0.0;
        double lp = 0.0, hp_state = 0.0;
        for (int n = 0; n < length; ++n) {
            const double t = n / rate;
            lp += a_low * (noise.next() - lp);
            hp_state += a_high * (lp - hp_state);
            wave[static_cast<std::size_t>(n)] += amp * std::exp(-t / decay) * (lp - hp_state);
        }
    }
    const double attack = p.number("attack", 0.0005) * rate;
    const double drive = p.number("drive", 0.0);
    for (int n = 0; n < length; ++n) {
        double& v = wave[static_cast<std::size_t>(n)];
        if (n < attack) v *= n / attack;
        if (drive > 0) v = std::tanh(v * drive) / std::tanh(drive);
    }
    // Four passes: an eighth-order slope, so that the hats' and cymbals' own
    // noise, not only the playback's images, stays below 12 kHz.
    if (rate > 2.2 * band_top_hz) {
        for (int pass = 0; pass < 4; ++pass) low_pass(wave, band_top_hz, rate);
    }
    const int fade = static_cast<int>(64 * scale);  // a short fade so the end is silent
    for (int n = std::max(0, length - fade); n < length; ++n) {
        wave[static_cast<std::size_t>(n)] *= static_cast<double>(length - n) / fade;
    }
    return p.error.empty();
}

// Amplitude of harmonic k (1-based) of a named wave.
double harmonic(const std::string& wave, double width, int k) {
    if (wave == "sine") return k == 1 ? 1.0 : 0.0;
    if (wave == "saw") return 1.0 / k;
    if (wave == "square") return k % 2 == 1 ? 1.0 / k : 0.0;
    if (wave == "triangle") return k % 2 == 1 ? 1.0 / (static_cast<double>(k) * k) : 0.0;
    if (wave == "pulse") return std::sin(std::numbers::pi * k * width) / k;
    return -1.0;
}

// Rolloff of harmonic k at brightness b (a soft second-order low-pass).
double rolloff(int k, double b) {
    const double x = k / b;
    return 1.0 / std::sqrt(1.0 + x * x * x * x);
}

struct Voice {
    double cycles_per_root;  // frequency relative to the root
    double amp;
};

bool synth_tone(Params& p, const Placement& placement, std::vector<double>& wave, SynthResult& result) {
    const int written_cycle = static_cast<int>(p.number("cycle", 32));
    // The cycle in samples, tuned: a whole number of samples for the loop,
    // which holds a whole number of cycles, so the cycle itself may not be.
    const double tuned_cycle = static_cast<double>(written_cycle << (placement.shift / 12)) * placement.tuning;
    const int loop_cycles = static_cast<int>(p.number("loop", 0));
    const double cycle =
        loop_cycles > 0 ? 2.0 * std::round(loop_cycles * tuned_cycle / 2) / loop_cycles : tuned_cycle;
    // The highest frequency a harmonic of ratio 1 reaches where it plays.
    const double root_top_hz = placement.highest_rate > 0 ? placement.highest_rate / cycle : 0.0;
    const auto audible = [&](double ratio) { return root_top_hz == 0.0 || ratio * root_top_hz <= band_top_hz; };
    const int head = static_cast<int>(p.number("head", 8));
    const int loop = static_cast<int>(p.number("loop", 0));
    if (written_cycle < 4 || written_cycle % 2 != 0 || head < 0 || loop < 0 || head + loop < 1) {
        p.error = "a tone needs an even `cycle` of 4 or more and `head`/`loop` cycle counts, one of them not 0";
        return false;
    }
    const SynthParam* wave_param = p.find("wave");
    const std::string wave_name = wave_param != nullptr && !wave_param->values.empty() ? wave_param->values[0] : "sine";
    const double width = wave_param != nullptr && wave_param->values.size() > 1 ? p.value(*wave_param, 1) : 0.5;
    if (harmonic(wave_name, width, 1) < 0) {
        p.error = "wave must be sine, saw, square, triangle or pulse";
        return false;
    }
    const int harmonics = static_cast<int>(p.number("harmonics", 24));
    const double bright = p.number("bright", 8.0);
    const double bright_start = p.number("bright_start", bright);
    const double bright_time = std::max(0.001, p.number("bright_time", 8.0));
    const double attack = p.number("attack", 0.5);
    const double decay = std::max(0.001, p.number("decay", 16.0));
    const double sustain = p.number("sustain", 1.0);
    const double detune_cycles = p.number("detune", 0.0, 0);
    const double detune_amp = p.number("detune", 0.0, 1);
    const double air_hz = p.number("air", 0.0, 0);
    const double air_level = p.number("air", 0.0, 1);
    if (air_hz < 0 || air_level < 0 || air_level > 1) {
        p.error = "air needs a frequency and a level 0..1";
        return false;
    }
    // A harmonic's frequency taken where the sample's octave of notes has its
    // middle, half an octave below its highest.
    const double root_middle_hz = root_top_hz * std::numbers::sqrt2 / 2;
    const auto shelf = [&](double ratio, double roll) {
        return air_level > 0 && root_middle_hz > 0 && ratio * root_middle_hz >= air_hz ? std::max(roll, air_level)
                                                                                         : roll;
    };

    std::vector<Voice> voices;
    for (const SynthParam* v : p.all("voice")) {
        const double num = p.value(*v, 0), den = p.value(*v, 1), amp = p.value(*v, 2);
        if (den <= 0) {
            p.fail(*v, "needs a positive denominator");
            return false;
        }
        const double cycles = loop * num / den;
        if (loop > 0 && std::abs(cycles - std::round(cycles)) > 1e-9) {
            p.fail(*v, "does not close the loop: " + std::to_string(loop) + " cycles × " + v->values[0] + "/" +
                           v->values[1] + " is not a whole number");
            return false;
        }
        voices.push_back({num / den, amp});
    }
    if (voices.empty()) voices.push_back({1.0, 1.0});
    if (detune_amp != 0.0 && loop == 0) {
        p.error = "detune needs a loop";
        return false;
    }

    struct Partial {
        double ratio, amp, decay;
    };
    std::vector<Partial> partials;
    for (const SynthParam* q : p.all("partial")) {
        partials.push_back({p.value(*q, 0), p.value(*q, 1), p.value(*q, 2)});
    }
    if (!p.error.empty()) return false;

    const int head_samples = 2 * static_cast<int>(std::lround(head * cycle / 2));
    const int loop_samples = static_cast<int>(std::lround(loop * cycle));
    const int length = head_samples + loop_samples + (loop > 0 ? 2 : 0);
    wave.assign(static_cast<std::size_t>(length), 0.0);

    // Harmonic amplitudes depend on brightness, which settles over the head;
    // in the loop everything is held at its settled value.
    for (int n = 0; n < length; ++n) {
        const double t = static_cast<double>(std::min(n, head_samples)) / cycle;  // in root cycles
        double env;
        if (t < attack) {
            env = t / attack;
        } else {
            double fall = std::exp(-(t - attack) / decay);
            if (loop > 0 && head > 0) {
                // Fade the remaining decay out over the head's last quarter so
                // the head meets the loop at the sustain level exactly.
                const double fade_from = head * 0.75;
                if (t > fade_from) fall *= std::max(0.0, (head - t) / (head - fade_from));
            }
            env = sustain + (1.0 - sustain) * fall;
        }
        if (loop == 0 && n > length - length / 20) env *= static_cast<double>(length - n) / (length / 20);
        double b = bright + (bright_start - bright) * std::exp(-t / bright_time);
        if (loop > 0 && head > 0 && t > head * 0.75) {
            const double w = (head - t) / (head * 0.25);
            b = bright + (b - bright) * std::max(0.0, w);
        }
        if (loop > 0 && n >= head_samples) {
            env = sustain;
            b = bright;
        }
        double v = 0.0;
        const double phase = two_pi * n / cycle;
        for (int copy = 0; copy < (detune_amp != 0.0 ? 2 : 1); ++copy) {
            const double copy_amp = copy == 0 ? 1.0 : detune_amp;
            for (const Voice& voice : voices) {
                const double f = copy == 0 ? voice.cycles_per_root
                                           : voice.cycles_per_root + detune_cycles / loop;
                for (int k = 1; k <= harmonics; ++k) {
                    if (k * f * 2.2 > cycle || !audible(k * f)) break;  // below the Nyquist limits
                    const double a = harmonic(wave_name, width, k);
                    if (a == 0.0) continue;
                    v += copy_amp * voice.amp * a * shelf(k * f, rolloff(k, b)) * std::sin(phase * k * f);
                }
            }
        }
        for (const Partial& q : partials) {
            if (audible(q.ratio)) v += q.amp * std::exp(-t / q.decay) * std::sin(phase * q.ratio);
        }
        wave[static_cast<std::size_t>(n)] = v * env;
    }
    if (loop > 0) {
        result.loop_start = static_cast<std::uint32_t>(head_samples);
        result.loop_length = static_cast<std::uint32_t>(loop_samples);
    }
    return true;
}

}  // namespace

bool synthesise(const std::vector<SynthParam>& params, const Placement& placement, SynthResult& result,
                std::string& error) {
    Params p{params, {}};
    const SynthParam* kind = p.find("kind");
    std::vector<double> wave;
    result = {};
    bool ok;
    if (kind != nullptr && kind->values.size() == 1 && kind->values[0] == "drum") {
        ok = synth_drum(p, placement, wave);
    } else if (kind != nullptr && kind->values.size() == 1 && kind->values[0] == "tone") {
        ok = synth_tone(p, placement, wave, result);
    } else {
        error = "needs `kind drum` or `kind tone`";
        return false;
    }
    if (!ok) {
        error = p.error;
        return false;
    }
    const double peak = p.number("peak", 120);
    if (peak < 1 || peak > 127) {
        error = "peak must be 1..127";
        return false;
    }
    double largest = 0.0;
    for (double v : wave) largest = std::max(largest, std::abs(v));
    if (largest == 0.0) {
        error = "the instrument is silent";
        return false;
    }
    if (wave.size() % 2 != 0) wave.push_back(0.0);
    result.data.resize(wave.size());
    for (std::size_t n = 0; n < wave.size(); ++n) {
        result.data[n] = static_cast<std::int8_t>(std::lround(wave[n] * peak / largest));
    }
    result.data[0] = 0;
    return p.error.empty() ? true : (error = p.error, false);
}

}  // namespace content
