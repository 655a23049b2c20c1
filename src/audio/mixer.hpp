#pragma once
// The software mixer: turns the mix-bank voices into blocks of 16-bit signed
// mono samples, nearest-sample, saturated to 16 bits.
#include <array>
#include <cstdint>
#include <span>

#include "audio/voices.hpp"

namespace audio {

constexpr std::size_t mix_block_limit = 20480;  // samples the accumulator holds

struct Mixer {
    std::array<std::int32_t, mix_block_limit> mix_accumulator{};
    // Mix the stretches with the hand-vectorised mixer where the processor
    // has one (the same samples, faster); tests and benchmarks switch it off
    // to run the portable one.
    bool vector_path = true;
};

inline Mixer mixer{};

// Syncs voices 0..voice_count-1 from the request bank (also for an empty
// block), then writes out.size() samples and advances every mixed voice by as
// many steps. A voice of length 0 or volume 0 is skipped whole: its position
// stays. Blocks longer than the accumulator are mixed in pieces, synced once.
void mix_block(std::span<std::int16_t> out);

}  // namespace audio
