#include "audio/mixer.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "audio/mixer_kernels.hpp"
#include "audio/voices.hpp"

namespace audio {

namespace {

constexpr std::uint32_t gain_divisor = 8064;  // volume 64 x master 64 gives gain 129
constexpr std::uint32_t gain_scale = 255;
// Samples one pass of the inner loops handles: a fixed count, so that the
// compiler can turn each pass into vector instructions.
constexpr std::size_t lanes = 16;

// A voice's position and step as one unsigned 32.32 number each: adding the
// two 64-bit values is the fraction add with its carry into the integer word.
std::uint64_t fixed(std::uint32_t integer, std::uint32_t fraction) {
    return (std::uint64_t{integer} << 32) | fraction;
}

// The first position (32.32) at which the voice has passed its end: beyond
// loop_end for a looping voice, at length or beyond for a one-shot voice.
std::uint64_t end_bound(const Voice& voice) {
    if (voice.looping == 0) {
        return std::uint64_t{voice.length} << 32;
    }
    if (voice.loop_end == std::numeric_limits<std::uint32_t>::max()) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return (std::uint64_t{voice.loop_end} + 1) << 32;
}

// Steps from `pos` that keep the position below `bound`.
std::uint64_t steps_below(std::uint64_t pos, std::uint64_t step, std::uint64_t bound) {
    if (step == 0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    if (pos >= bound) {
        return 0;
    }
    return (bound - 1 - pos) / step;
}

// Mixes n samples of one voice into acc: stretches that stay below the end
// go to the stretch mixer; the one sample at which the voice passes its end
// runs the end rule: a looping voice that passes loop_end lands on
// loop_start + 1 (the overshoot is dropped), a one-shot voice that reaches
// its length stops at position 0 with step 0.
void mix_voice_into(Voice& voice, std::int32_t gain, std::int32_t* acc, std::size_t n, const MixKernels& kernels) {
    std::uint64_t pos = fixed(voice.pos_int, voice.pos_frac);
    std::uint64_t step = fixed(voice.step_int, voice.step_frac);
    const std::uint64_t bound = end_bound(voice);
    std::size_t k = 0;
    while (k < n) {
        const std::uint64_t run = std::min<std::uint64_t>(n - k, steps_below(pos, step, bound));
        pos = kernels.mix_run({voice.data, voice.length, pos, step, gain}, acc + k, static_cast<std::size_t>(run));
        k += static_cast<std::size_t>(run);
        if (k == n) {
            break;
        }
        pos += step;
        if (pos >= bound) {
            if (voice.looping != 0) {
                // Back to loop_start + 1; how far it overshot is dropped.
                pos = fixed(voice.loop_start + 1, static_cast<std::uint32_t>(pos));
            } else {
                // A one-shot sample ends: position 0, step 0 (the fraction stays).
                pos = fixed(0, static_cast<std::uint32_t>(pos));
                step = 0;
            }
        }
        acc[k] += static_cast<std::int32_t>(voice.data[pos >> 32]) * gain;
        ++k;
    }
    voice.pos_int = static_cast<std::uint32_t>(pos >> 32);
    voice.pos_frac = static_cast<std::uint32_t>(pos);
    voice.step_int = static_cast<std::uint32_t>(step >> 32);
    voice.step_frac = static_cast<std::uint32_t>(step);
}

// The inner loops mix_block uses.
const MixKernels& chosen_kernels() {
    const MixKernels* vector = mixer.vector_path ? vector_kernels() : nullptr;
    return vector != nullptr ? *vector : portable_kernels;
}

}  // namespace

// The positions of a pass are worked out from the one before it, not one
// from the other, so the lanes do not wait on each other.
std::uint64_t mix_run(const MixRun& run, std::int32_t* acc, std::size_t count) {
    const std::int8_t* data = run.data;
    std::uint64_t pos = run.pos;
    std::size_t k = 0;
    for (; k + lanes <= count; k += lanes) {
        for (std::size_t i = 0; i < lanes; ++i) {
            acc[k + i] += static_cast<std::int32_t>(data[(pos + (i + 1) * run.step) >> 32]) * run.gain;
        }
        pos += lanes * run.step;
    }
    for (; k < count; ++k) {
        pos += run.step;
        acc[k] += static_cast<std::int32_t>(data[pos >> 32]) * run.gain;
    }
    return pos;
}

void clip_s16(std::span<std::int16_t> out, const std::int32_t* acc) {
    std::size_t k = 0;
    for (; k + lanes <= out.size(); k += lanes) {
        for (std::size_t i = 0; i < lanes; ++i) {
            out[k + i] = static_cast<std::int16_t>(std::clamp(acc[k + i], -32768, 32767));
        }
    }
    for (; k < out.size(); ++k) {
        out[k] = static_cast<std::int16_t>(std::clamp(acc[k], -32768, 32767));
    }
}

void mix_block(std::span<std::int16_t> out) {
    const std::size_t count = static_cast<std::size_t>(std::clamp(voices.voice_count, 0, voice_slots));
    for (std::size_t i = 0; i < count; ++i) {
        sync_voice(voices.mix_bank[i], voices.request_bank[i]);
    }
    // The voices that sound, with their gains, computed once per block. A
    // voice of length 0 or volume 0 is skipped whole: its position stays.
    std::array<Voice*, voice_slots> active{};
    std::array<std::int32_t, voice_slots> gains{};
    std::size_t active_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Voice& voice = voices.mix_bank[i];
        if (voice.length == 0 || voice.volume == 0 || voice.data == nullptr) {
            continue;
        }
        const std::uint32_t gain = static_cast<std::uint32_t>(voice.volume) *
                                   static_cast<std::uint32_t>(voices.master_volume) * gain_scale / gain_divisor;
        active[active_count] = &voice;
        gains[active_count] = static_cast<std::int32_t>(gain);
        ++active_count;
    }
    const MixKernels& kernels = chosen_kernels();
    std::int32_t* acc = mixer.mix_accumulator.data();
    for (std::size_t done = 0; done < out.size(); done += mix_block_limit) {
        const std::span<std::int16_t> piece = out.subspan(done, std::min(mix_block_limit, out.size() - done));
        std::fill_n(acc, piece.size(), 0);
        for (std::size_t v = 0; v < active_count; ++v) {
            mix_voice_into(*active[v], gains[v], acc, piece.size(), kernels);
        }
        kernels.clip_s16(piece, acc);
    }
}

}  // namespace audio
