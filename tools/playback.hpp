#pragma once
// What play and render-audio share: their options (--start, --seconds,
// --loop, --gain), the length of sound they make, and the gain applied after
// the mixer.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <span>
#include <string>

#include "song.hpp"

namespace tool {

struct PlaybackOptions {
    std::uint32_t start = 0;  // --start ORDER: the order entry to begin at
    double seconds = 0.0;     // --seconds S: exactly this long; 0 for the song's own length
    int loops = 0;            // --loop N: repeats after the first pass
    double gain_db = 0.0;     // --gain DB
};

constexpr int most_loops = 100;
constexpr double most_seconds = 1e7;        // about 16 weeks: play has no other limit
constexpr double lowest_gain_db = -60.0;
constexpr double highest_gain_db = 30.0;

// Adds --start, --seconds, --loop and --gain to `app`.
void add_playback_options(CLI::App& app, PlaybackOptions& options);

// Checks what only the module can tell (--start within the song) after
// walk_song. False after a usage error on standard error.
bool check_playback(const CLI::App& app, const PlaybackOptions& options, const SongWatch& song);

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
