#include "wav.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

bool open_wav(WavFile& wav, const std::string& path, const char* command, std::int64_t samples) {
    wav = {};
    wav.path = path;
    wav.announced = samples;
    wav.file = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
    if (wav.file == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", command, path.c_str(), std::strerror(errno));
        return false;
    }
    const auto header = wav_header(static_cast<std::uint32_t>(std::clamp<std::int64_t>(samples, 0, wav_max_samples)));
    wav.failed = std::fwrite(header.data(), 1, wav_header_bytes, wav.file) != wav_header_bytes;
    return true;
}

void write_wav(WavFile& wav, std::span<const std::int16_t> samples) {
    std::array<std::uint8_t, 2 * write_samples> bytes{};
    for (std::size_t done = 0; done < samples.size(); done += write_samples) {
        const std::size_t count = std::min(write_samples, samples.size() - done);
        for (std::size_t k = 0; k < count; ++k) {
            put_le(&bytes[2 * k], static_cast<std::uint16_t>(samples[done + k]), 2);
        }
        if (std::fwrite(bytes.data(), 1, 2 * count, wav.file) != 2 * count) {
            wav.failed = true;
        }
    }
    wav.samples += static_cast<std::int64_t>(samples.size());
}

bool close_wav(WavFile& wav, const char* command) {
    bool ok = !wav.failed;
    if (wav.announced < 0) {
        const auto header = wav_header(static_cast<std::uint32_t>(std::min(wav.samples, wav_max_samples)));
        ok = ok && wav.samples <= wav_max_samples && std::fseek(wav.file, 0, SEEK_SET) == 0 &&
             std::fwrite(header.data(), 1, wav_header_bytes, wav.file) == wav_header_bytes;
    } else {
        ok = ok && wav.samples == wav.announced;
    }
    ok = (wav.file == stdout ? std::fflush(wav.file) : std::fclose(wav.file)) == 0 && ok;
    wav.file = nullptr;
    if (!ok) {
        std::fprintf(stderr, "%s: writing %s failed\n", command, wav.path == "-" ? "standard output" : wav.path.c_str());
    }
    return ok;
}

bool discard_wav(WavFile& wav) {
    if (wav.file == nullptr || wav.file == stdout) {
        wav.file = nullptr;
        return false;
    }
    std::fclose(wav.file);
    wav.file = nullptr;
    return std::remove(wav.path.c_str()) == 0;
}

}  // namespace tool
