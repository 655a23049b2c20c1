#pragma once
// WAV files of the show's sound as the tools write them: 44,100 Hz, 16-bit,
// mono PCM, a 44-byte header followed by the samples.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace tool {

constexpr std::size_t wav_header_bytes = 44;

// The header for `samples` samples of sound following it.
std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t samples);

// A WAV file being written; the header's counts are filled in when it closes.
struct WavFile {
    std::FILE* file = nullptr;
    std::string path;
    std::int64_t samples = 0;  // written so far
    bool failed = false;       // a write did not go through
};

// Creates `path` with the header of an empty sound. False when it cannot,
// with "COMMAND: cannot write PATH: reason" on standard error.
bool open_wav(WavFile& wav, const std::string& path, const char* command);

// Appends the samples, 16-bit little-endian.
void write_wav(WavFile& wav, std::span<const std::int16_t> samples);

// Writes the final header and closes the file. False when anything failed to
// be written, with "COMMAND: writing PATH failed" on standard error.
bool close_wav(WavFile& wav, const char* command);

}  // namespace tool
