// The mixer's inner loops hand-vectorised for x86 processors with SSSE3 and
// SSE4.1, chosen at run time. The portable mix_run and clip_s16 (mixer.cpp)
// are their reference: both give the same samples. Elsewhere there are none.
#include "audio/mixer_kernels.hpp"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>

namespace audio {

namespace {

// For a step below 1 (every period above 80 at 44,100 Hz), eight output
// samples read at most nine consecutive bytes, so one 16-byte load and a byte
// shuffle fetch them all; the positions of the eight samples come from one
// 64-bit add per pair. Other steps, and the last bytes of a sample, go
// through the one-sample-at-a-time rule.
__attribute__((target("ssse3,sse4.1"))) std::uint64_t mix_run_sse(const MixRun& run, std::int32_t* acc,
                                                                   std::size_t count) {
    constexpr std::uint64_t one = std::uint64_t{1} << 32;
    const std::int8_t* data = run.data;
    const std::uint64_t step = run.step;
    std::uint64_t pos = run.pos;
    std::size_t k = 0;
    // A 16-byte window at the position's byte must lie inside the sample.
    if (step != 0 && step < one && run.length >= 16) {
        const std::uint64_t window_limit = run.length - 16;
        // The eight positions relative to the current fraction: 1..8 steps on.
        const __m128i s12 = _mm_set_epi64x(static_cast<long long>(2 * step), static_cast<long long>(step));
        const __m128i s34 = _mm_set_epi64x(static_cast<long long>(4 * step), static_cast<long long>(3 * step));
        const __m128i s56 = _mm_set_epi64x(static_cast<long long>(6 * step), static_cast<long long>(5 * step));
        const __m128i s78 = _mm_set_epi64x(static_cast<long long>(8 * step), static_cast<long long>(7 * step));
        const __m128i gains = _mm_set1_epi32(run.gain);
        for (; k + 8 <= count && (pos >> 32) <= window_limit; k += 8) {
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
            __m128i* out = reinterpret_cast<__m128i*>(acc + k);
            _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), v14));
            _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), v58));
            pos += 8 * step;
        }
    }
    for (; k < count; ++k) {
        pos += step;
        acc[k] += static_cast<std::int32_t>(data[pos >> 32]) * run.gain;
    }
    return pos;
}

// The saturating pack of 32-bit into 16-bit lanes is exactly the limit to
// -32,768..32,767, eight samples at a time.
__attribute__((target("ssse3,sse4.1"))) void clip_s16_sse(std::span<std::int16_t> out, const std::int32_t* acc) {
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

constexpr MixKernels sse_kernels = {mix_run_sse, clip_s16_sse};

}  // namespace

const MixKernels* vector_kernels() {
    const bool has_vectors = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    return has_vectors ? &sse_kernels : nullptr;
}

}  // namespace audio

#else

namespace audio {

const MixKernels* vector_kernels() { return nullptr; }

}  // namespace audio

#endif
