#include "audio/mixer.hpp"

#include <immintrin.h>

#include <algorithm>
#include <limits>

#include "audio/voices.hpp"

namespace audio {

namespace {

constexpr std::uint32_t gain_divisor = 8064;  // volume 64 x master 64 gives gain 129
constexpr std::uint32_t gain_scale = 255;
constexpr int group_size = 4;  // voices mixed together in one pass over the block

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

// Mixes G voices in one pass, each output sample summed in a register. The
// block is cut into stretches in which no voice of the group can reach its
// end, so the inner loop needs no end check; the one sample at which some
// voice would pass its end runs the full rule for every voice of the group.
// The first group of a block stores its sums, later groups add theirs.
template <int G, bool first>
void mix_group(Voice* const* group, const std::int32_t* gains, std::int32_t* acc, std::size_t n) {
    std::uint64_t pos[G];
    std::uint64_t step[G];
    std::uint64_t bound[G];
    const std::int8_t* data[G];
    for (int g = 0; g < G; ++g) {
        pos[g] = fixed(group[g]->pos_int, group[g]->pos_frac);
        step[g] = fixed(group[g]->step_int, group[g]->step_frac);
        bound[g] = end_bound(*group[g]);
        data[g] = group[g]->data;
    }
    std::size_t k = 0;
    while (k < n) {
        std::uint64_t run = n - k;
        for (int g = 0; g < G; ++g) {
            run = std::min(run, steps_below(pos[g], step[g], bound[g]));
        }
        std::int32_t* out = acc + k;
        for (std::size_t j = 0; j < run; ++j) {
            std::int32_t sum = 0;
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g) {
                // The position advances before the byte is read.
                pos[g] += step[g];
                sum += static_cast<std::int32_t>(data[g][pos[g] >> 32]) * gains[g];
            }
            if constexpr (first) {
                out[j] = sum;
            } else {
                out[j] += sum;
            }
        }
        k += static_cast<std::size_t>(run);
        if (k == n) {
            break;
        }
        std::int32_t sum = 0;
        for (int g = 0; g < G; ++g) {
            pos[g] += step[g];
            if (pos[g] >= bound[g]) {
                if (group[g]->looping != 0) {
                    // Back to loop_start + 1; how far it overshot is dropped.
                    pos[g] = fixed(group[g]->loop_start + 1, static_cast<std::uint32_t>(pos[g]));
                } else {
                    // A one-shot sample ends: position 0, step 0 (the fraction stays).
                    pos[g] = fixed(0, static_cast<std::uint32_t>(pos[g]));
                    step[g] = 0;
                }
            }
            sum += static_cast<std::int32_t>(data[g][pos[g] >> 32]) * gains[g];
        }
        if constexpr (first) {
            acc[k] = sum;
        } else {
            acc[k] += sum;
        }
        ++k;
    }
    for (int g = 0; g < G; ++g) {
        group[g]->pos_int = static_cast<std::uint32_t>(pos[g] >> 32);
        group[g]->pos_frac = static_cast<std::uint32_t>(pos[g]);
        group[g]->step_int = static_cast<std::uint32_t>(step[g] >> 32);
        group[g]->step_frac = static_cast<std::uint32_t>(step[g]);
    }
}

template <bool first>
void mix_some(Voice* const* group, const std::int32_t* gains, int count, std::int32_t* acc, std::size_t n) {
    switch (count) {
    case 1: mix_group<1, first>(group, gains, acc, n); break;
    case 2: mix_group<2, first>(group, gains, acc, n); break;
    case 3: mix_group<3, first>(group, gains, acc, n); break;
    default: mix_group<4, first>(group, gains, acc, n); break;
    }
}

// The vector path: for a voice whose step is below 1 (every period above 80
// at 44,100 Hz), eight output samples read at most nine consecutive bytes, so
// one 16-byte load and a byte shuffle fetch them all; the positions of the
// eight samples come from one 64-bit add per pair. The result is the same as
// the one-sample-at-a-time rule, sample for sample.
__attribute__((target("ssse3,sse4.1"))) void mix_voice_vector(Voice& voice, std::int32_t gain, std::int32_t* acc,
                                                               std::size_t n) {
    constexpr std::uint64_t one = std::uint64_t{1} << 32;
    const std::int8_t* data = voice.data;
    std::uint64_t pos = fixed(voice.pos_int, voice.pos_frac);
    std::uint64_t step = fixed(voice.step_int, voice.step_frac);
    const std::uint64_t bound = end_bound(voice);
    // The eight positions relative to the current fraction: 1..8 steps on.
    const __m128i s12 = _mm_set_epi64x(static_cast<long long>(2 * step), static_cast<long long>(step));
    const __m128i s34 = _mm_set_epi64x(static_cast<long long>(4 * step), static_cast<long long>(3 * step));
    const __m128i s56 = _mm_set_epi64x(static_cast<long long>(6 * step), static_cast<long long>(5 * step));
    const __m128i s78 = _mm_set_epi64x(static_cast<long long>(8 * step), static_cast<long long>(7 * step));
    const __m128i gains = _mm_set1_epi32(gain);
    // A 16-byte window at the position's byte must lie inside the sample.
    const std::uint64_t window_limit = voice.length >= 16 ? std::uint64_t{voice.length - 16} : 0;
    const bool vector_step = step != 0 && step < one && voice.length >= 16;
    std::size_t k = 0;
    while (k < n) {
        const std::uint64_t run = std::min<std::uint64_t>(n - k, steps_below(pos, step, bound));
        std::size_t j = 0;
        if (vector_step && step != 0) {  // a one-shot voice that ended has step 0
            for (; j + 8 <= run && (pos >> 32) <= window_limit; j += 8) {
                const __m128i frac = _mm_set1_epi64x(static_cast<long long>(pos & 0xFFFFFFFFu));
                const __m128i p12 = _mm_add_epi64(frac, s12);
                const __m128i p34 = _mm_add_epi64(frac, s34);
                const __m128i p56 = _mm_add_epi64(frac, s56);
                const __m128i p78 = _mm_add_epi64(frac, s78);
                // The high words: bytes past the position's byte, 0..8.
                const __m128i r14 = _mm_castps_si128(
                    _mm_shuffle_ps(_mm_castsi128_ps(p12), _mm_castsi128_ps(p34), _MM_SHUFFLE(3, 1, 3, 1)));
                const __m128i r58 = _mm_castps_si128(
                    _mm_shuffle_ps(_mm_castsi128_ps(p56), _mm_castsi128_ps(p78), _MM_SHUFFLE(3, 1, 3, 1)));
                const __m128i control = _mm_packus_epi16(_mm_packs_epi32(r14, r58), _mm_setzero_si128());
                const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + (pos >> 32)));
                const __m128i bytes = _mm_shuffle_epi8(window, control);
                const __m128i v14 = _mm_mullo_epi32(_mm_cvtepi8_epi32(bytes), gains);
                const __m128i v58 = _mm_mullo_epi32(_mm_cvtepi8_epi32(_mm_srli_si128(bytes, 4)), gains);
                __m128i* out = reinterpret_cast<__m128i*>(acc + k + j);
                _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), v14));
                _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), v58));
                pos += 8 * step;
            }
        }
        for (; j < run; ++j) {
            pos += step;
            acc[k + j] += static_cast<std::int32_t>(data[pos >> 32]) * gain;
        }
        k += static_cast<std::size_t>(run);
        if (k == n) {
            break;
        }
        pos += step;
        if (pos >= bound) {
            if (voice.looping != 0) {
                pos = fixed(voice.loop_start + 1, static_cast<std::uint32_t>(pos));
            } else {
                pos = fixed(0, static_cast<std::uint32_t>(pos));
                step = 0;
            }
        }
        acc[k] += static_cast<std::int32_t>(data[pos >> 32]) * gain;
        ++k;
    }
    voice.pos_int = static_cast<std::uint32_t>(pos >> 32);
    voice.pos_frac = static_cast<std::uint32_t>(pos);
    voice.step_int = static_cast<std::uint32_t>(step >> 32);
    voice.step_frac = static_cast<std::uint32_t>(step);
}

bool vector_path_available() {
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
}

// The saturating pack of 32-bit into 16-bit lanes is exactly the limit to
// -32,768..32,767, eight samples at a time.
void clip_s16(std::span<std::int16_t> out) {
    const std::int32_t* acc = mixer.mix_accumulator.data();
    std::size_t k = 0;
    for (; k + 8 <= out.size(); k += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + k), _mm_packs_epi32(low, high));
    }
    for (; k < out.size(); ++k) {
        out[k] = static_cast<std::int16_t>(std::clamp(acc[k], -32768, 32767));
    }
}

}  // namespace

void mix_voice(Voice& voice, std::size_t n, std::int32_t gain) {
    Voice* group[1] = {&voice};
    mix_group<1, false>(group, &gain, mixer.mix_accumulator.data(), n);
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
    int active_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Voice& voice = voices.mix_bank[i];
        if (voice.length == 0 || voice.volume == 0 || voice.data == nullptr) {
            continue;
        }
        const std::uint32_t gain = static_cast<std::uint32_t>(voice.volume) *
                                   static_cast<std::uint32_t>(voices.master_volume) * gain_scale / gain_divisor;
        active[static_cast<std::size_t>(active_count)] = &voice;
        gains[static_cast<std::size_t>(active_count)] = static_cast<std::int32_t>(gain);
        ++active_count;
    }
    std::int32_t* acc = mixer.mix_accumulator.data();
    const bool use_vectors = mixer.vector_path && vector_path_available();
    for (std::size_t done = 0; done < out.size(); done += mix_block_limit) {
        const std::span<std::int16_t> piece = out.subspan(done, std::min(mix_block_limit, out.size() - done));
        if (active_count == 0 || use_vectors) {
            std::fill_n(acc, piece.size(), 0);
        }
        for (int g = 0; use_vectors && g < active_count; ++g) {
            mix_voice_vector(*active[static_cast<std::size_t>(g)], gains[static_cast<std::size_t>(g)], acc, piece.size());
        }
        for (int g = 0; !use_vectors && g < active_count; g += group_size) {
            const int size = std::min(group_size, active_count - g);
            if (g == 0) {
                mix_some<true>(&active[static_cast<std::size_t>(g)], &gains[static_cast<std::size_t>(g)], size, acc, piece.size());
            } else {
                mix_some<false>(&active[static_cast<std::size_t>(g)], &gains[static_cast<std::size_t>(g)], size, acc, piece.size());
            }
        }
        clip_s16(piece);
    }
}

}  // namespace audio
