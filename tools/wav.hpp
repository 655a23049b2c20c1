#pragma once
// The header of a 44,100 Hz, 16-bit, mono PCM WAV file, as the tools write it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "audio/output.hpp"

namespace tool {

constexpr std::size_t wav_header_bytes = 44;

// Stores the low `bytes` bytes of `value` little-endian at `at`.
inline void put_le(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The header for `samples` samples of sound following it.
inline std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t samples) {
    std::array<std::uint8_t, wav_header_bytes> h{};
    const std::uint32_t data_bytes = samples * 2;
    std::copy_n("RIFF", 4, h.begin());
    put_le(&h[4], 36 + data_bytes, 4);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    put_le(&h[16], 16, 4);  // format chunk size
    put_le(&h[20], 1, 2);   // PCM
    put_le(&h[22], 1, 2);   // mono
    put_le(&h[24], audio::output_rate_default, 4);
    put_le(&h[28], audio::output_rate_default * 2, 4);  // bytes per second
    put_le(&h[32], 2, 2);                               // bytes per frame
    put_le(&h[34], 16, 2);                              // bits per sample
    std::copy_n("data", 4, h.begin() + 36);
    put_le(&h[40], data_bytes, 4);
    return h;
}

}  // namespace tool
