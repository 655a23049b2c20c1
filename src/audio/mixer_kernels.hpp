#pragma once
// The mixer's two inner loops. mix_block cuts every voice's block into
// stretches in which its position cannot pass its end, runs the end rule
// between them (mixer.cpp), and has each stretch mixed by a stretch mixer;
// then it limits the sums to 16 bits. The portable loops below serve
// everywhere; where the processor has them, hand-vectorised ones giving the
// same samples take their place (mixer_x86.cpp).
#include <cstddef>
#include <cstdint>
#include <span>

namespace audio {

struct MixRun {
    const std::int8_t* data;  // the sample
    std::uint32_t length;     // bytes of it
    std::uint64_t pos;        // 32.32 position before the stretch
    std::uint64_t step;       // 32.32 step
    std::int32_t gain;
};

// Adds data[(pos + k x step) >> 32] x gain to acc[k - 1] for k = 1..count
// (the position advances before the byte is read) and returns the position
// after the stretch, pos + count x step. Every position read must lie below
// the voice's end.
std::uint64_t mix_run(const MixRun& run, std::int32_t* acc, std::size_t count);

// out[k] = acc[k] limited to -32,768..32,767, for every k of `out`.
void clip_s16(std::span<std::int16_t> out, const std::int32_t* acc);

struct MixKernels {
    std::uint64_t (*mix_run)(const MixRun& run, std::int32_t* acc, std::size_t count);
    void (*clip_s16)(std::span<std::int16_t> out, const std::int32_t* acc);
};

// The portable loops.
inline constexpr MixKernels portable_kernels = {mix_run, clip_s16};

// The hand-vectorised loops, the same results as the portable ones sample for
// sample, or nullptr where the processor has no SSSE3 and SSE4.1 or is not an
// x86 processor.
const MixKernels* vector_kernels();

}  // namespace audio
