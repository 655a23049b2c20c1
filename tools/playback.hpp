#pragma once
// What play and render-audio share: the checks of their options (--start,
// --seconds, --loop, --gain; options.hpp), the length of sound they make, and
// the gain applied after the mixer.
#include <cstdint>
#include <span>
#include <string>

#include "options.hpp"
#include "song.hpp"

namespace tool {

// Checks what only the module can tell (--start within the song) after
// walk_song. False after a usage error on standard error, said with
// `command_name`.
bool check_playback(const char* command_name, const PlaybackOptions& options, const SongWatch& song);

// The samples to make: --seconds if given, else the song's length with its
// repeats.
std::int64_t playback_samples(const PlaybackOptions& options, const SongWatch& song);

// The gain after the mixer: each sample times 10^(DB / 20), rounded to the
// nearest integer and held at the 16-bit limits.
struct Gain {
    double factor = 1.0;
    bool active = false;  // false at 0 dB: the sound stays bit for bit
};

Gain make_gain(double db);

// Applies the gain in place; returns how many samples it held at a limit.
std::int64_t apply_gain(const Gain& gain, std::span<std::int16_t> samples);

// What was played, e.g. "2:52.48 of sound, to the song's end: it comes back
// to order entry 0 at 2:52.48".
std::string playback_summary(const PlaybackOptions& options, const SongWatch& song, std::int64_t samples);

// "--gain +6.0 dB: 1,234 samples clipped (0.05 %)", or an empty text
// without a gain.
std::string gain_summary(const PlaybackOptions& options, std::int64_t clipped, std::int64_t samples);

}  // namespace tool
