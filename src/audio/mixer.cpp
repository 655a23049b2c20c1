#include "audio/mixer.hpp"

#include <algorithm>

#include "audio/voices.hpp"

namespace audio {

namespace {

constexpr std::uint32_t gain_divisor = 8064;  // volume 64 x master 64 gives gain 129
constexpr std::uint32_t gain_scale = 255;

// The voice's position and step as one unsigned 32.32 number each: adding the
// two 64-bit values is the fraction add with its carry into the integer word.
std::uint64_t fixed(std::uint32_t integer, std::uint32_t fraction) {
    return (std::uint64_t{integer} << 32) | fraction;
}

// Steps that keep the position's integer part below `bound`, starting at `pos`.
std::uint64_t steps_below(std::uint64_t pos, std::uint64_t step, std::uint64_t bound) {
    if (pos >= bound) {
        return 0;
    }
    return (bound - 1 - pos) / step;
}

void clip_s16(std::span<std::int16_t> out) {
    const std::int32_t* acc = mixer.mix_accumulator.data();
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = static_cast<std::int16_t>(std::clamp(acc[k], -32768, 32767));
    }
}

}  // namespace

void mix_voice(Voice& voice, std::size_t n, std::int32_t gain) {
    std::int32_t* acc = mixer.mix_accumulator.data();
    const std::int8_t* data = voice.data;
    std::uint64_t pos = fixed(voice.pos_int, voice.pos_frac);
    std::uint64_t step = fixed(voice.step_int, voice.step_frac);
    // Whole stretches that cannot reach the end run without the end check;
    // only the step that crosses it takes the slow path.
    const std::uint64_t bound =
        voice.looping != 0 ? (std::uint64_t{voice.loop_end} + 1) << 32 : std::uint64_t{voice.length} << 32;
    std::size_t k = 0;
    while (k < n) {
        std::size_t run = n - k;
        if (step != 0) {
            run = static_cast<std::size_t>(std::min<std::uint64_t>(run, steps_below(pos, step, bound)));
        }
        std::int32_t* target = acc + k;
        for (std::size_t j = 0; j < run; ++j) {
            pos += step;
            target[j] += static_cast<std::int32_t>(data[pos >> 32]) * gain;
        }
        k += run;
        if (k == n) {
            break;
        }
        pos += step;
        if (voice.looping != 0) {
            pos = fixed(voice.loop_start + 1, static_cast<std::uint32_t>(pos));
        } else {
            pos = fixed(0, static_cast<std::uint32_t>(pos));
            step = 0;
        }
        acc[k] += static_cast<std::int32_t>(data[pos >> 32]) * gain;
        ++k;
    }
    voice.pos_int = static_cast<std::uint32_t>(pos >> 32);
    voice.pos_frac = static_cast<std::uint32_t>(pos);
    voice.step_int = static_cast<std::uint32_t>(step >> 32);
    voice.step_frac = static_cast<std::uint32_t>(step);
}

void mix_block(std::span<std::int16_t> out) {
    const std::size_t count = static_cast<std::size_t>(std::clamp(voices.voice_count, 0, voice_slots));
    for (std::size_t i = 0; i < count; ++i) {
        sync_voice(voices.mix_bank[i], voices.request_bank[i]);
    }
    for (std::size_t done = 0; done < out.size() || done == 0; done += mix_block_limit) {
        const std::span<std::int16_t> piece = out.subspan(done, std::min(mix_block_limit, out.size() - done));
        std::fill_n(mixer.mix_accumulator.begin(), piece.size(), 0);
        for (std::size_t i = 0; i < count; ++i) {
            Voice& voice = voices.mix_bank[i];
            if (voice.length == 0 || voice.volume == 0 || voice.data == nullptr) {
                continue;
            }
            const std::uint32_t gain = static_cast<std::uint32_t>(voice.volume) *
                                       static_cast<std::uint32_t>(voices.master_volume) * gain_scale / gain_divisor;
            mix_voice(voice, piece.size(), static_cast<std::int32_t>(gain));
        }
        clip_s16(piece);
        if (out.empty()) {
            break;
        }
    }
}

}  // namespace audio
