#pragma once
// WAV files of the show's sound as the tools write them: 44,100 Hz, 16-bit,
// mono PCM, a 44-byte header followed by the samples.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "output_files.hpp"

namespace tool {

constexpr std::size_t wav_header_bytes = 44;

// The header's size fields are 32-bit byte counts, and the RIFF size counts
// 36 header bytes besides the samples: at most 2,147,483,629 samples, about
// 13 h 31 min of this sound.
constexpr std::int64_t wav_max_samples = (std::int64_t{0xFFFFFFFF} - 36) / 2;

// The header for `samples` samples of sound following it (at most
// wav_max_samples).
std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t samples);

// A WAV file being written, through output_files.hpp.
struct WavFile {
    Output output;                  // output.path is "-" for standard output
    std::int64_t samples = 0;       // written so far
    std::int64_t announced = -1;    // the count in the header written first; -1: filled in at the end
};

// Starts `path`, or standard output for "-". With `samples` known (0 or
// more) the header says so at once and the file is written front to back,
// as a pipe needs; with -1 (only for a file) the header's counts are filled
// in when it closes. False when it cannot (said on standard error).
bool open_wav(WavFile& wav, const std::string& path, std::int64_t samples = -1);

// Appends the samples, 16-bit little-endian. False once a write has failed.
bool write_wav(WavFile& wav, std::span<const std::int16_t> samples);

// Completes the header (when it was left open) and closes the file. False
// when anything failed to be written, or fewer samples came than the header
// announced (said on standard error).
bool close_wav(WavFile& wav);

}  // namespace tool
