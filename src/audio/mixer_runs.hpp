#pragma once
// The mixer's inner loop: one voice over a stretch of samples in which its
// position cannot pass its end, so the loop needs no end check. mix_block
// cuts every voice's block into such stretches and runs the end rule between
// them (mixer.cpp); the stretches go to mix_run, or to the hand-vectorised
// stretch mixer where the processor has one.
#include <cstddef>
#include <cstdint>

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

using RunMixer = std::uint64_t (*)(const MixRun& run, std::int32_t* acc, std::size_t count);

// The hand-vectorised stretch mixer (mixer_x86.cpp), the same sums as
// mix_run sample for sample, or nullptr where the processor has no SSSE3 and
// SSE4.1 or is not an x86 processor.
RunMixer vector_run_mixer();

}  // namespace audio
