/*
 * Writes sound to a WAV file in pieces, so its length need not be known beforehand. open_wav puts
 * a header first, write_wav appends samples after it and counts them in the WavFile, and close_wav
 * uses that count either to rewrite the header or to check it against the announced number. The
 * calls must come in that order.
 */
#include "wav.hpp"

#include <algorithm>
#include <cstdio>

#include "audio/output.hpp"

namespace tool {

namespace {

constexpr std::size_t write_samples = 4096;  // samples converted at a time

// Stores the low `bytes` bytes of `value` little-endian at `at`.
void put_le(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t samples) {
    std::array<std::uint8_t, wav_header_bytes> h{};
    // At wav_max_samples this is 4,294,967,258, and the 36 added below still fits in 32 bits; a
    // larger count would wrap.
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

bool open_wav(WavFile& wav, const std::string& path, std::int64_t samples) {
    wav = {};
    wav.announced = samples;
    if (!open_output(wav.output, path)) {
        return false;
    }
    // An unknown length of -1 clamps to 0, so a header with zero data bytes holds the place until
    // close_wav.
    const auto header = wav_header(static_cast<std::uint32_t>(std::clamp<std::int64_t>(samples, 0, wav_max_samples)));
    return write_output(wav.output, header.data(), wav_header_bytes);
}

bool write_wav(WavFile& wav, std::span<const std::int16_t> samples) {
    std::array<std::uint8_t, 2 * write_samples> bytes{};
    for (std::size_t done = 0; done < samples.size(); done += write_samples) {
        const std::size_t count = std::min(write_samples, samples.size() - done);
        for (std::size_t k = 0; k < count; ++k) {
            // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
            put_le(&bytes[2 * k], static_cast<std::uint16_t>(samples[done + k]), 2);
        }
        if (!write_output(wav.output, bytes.data(), 2 * count)) {
            return false;
        }
    }
    // Reached only when the whole span was written; a failed write leaves the count as it was.
    wav.samples += static_cast<std::int64_t>(samples.size());
    return true;
}

bool close_wav(WavFile& wav) {
    bool ok = true;
    if (wav.announced < 0) {
        const auto header = wav_header(static_cast<std::uint32_t>(std::min(wav.samples, wav_max_samples)));
        ok = wav.samples <= wav_max_samples && rewrite_output(wav.output, 0, header.data(), wav_header_bytes);
    } else if (wav.samples != wav.announced && !output_failed()) {
        std::fprintf(stderr, "molvaren-tool: %s has %lld samples of the %lld its header announces\n",
                     wav.output.path.c_str(), static_cast<long long>(wav.samples),
                     static_cast<long long>(wav.announced));
        fail_outputs();
        ok = false;
    }
    // close_output comes first in the condition so that the output is closed even when ok is
    // already false.
    return close_output(wav.output) && ok;
}

}  // namespace tool
