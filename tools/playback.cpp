/*
 * Turns the playback options and the result of a song walk into what a renderer needs: a verdict
 * on the start entry, a number of samples, a gain and the closing words. The walk must come first,
 * because the check, the length and the summary read its SongWatch. The count that apply_gain
 * returns is added up by the caller and ends in gain_summary.
 */
#include "playback.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "audio/output.hpp"
#include "cli.hpp"
#include "progress.hpp"

namespace tool {

bool check_playback(const char* command_name, const PlaybackOptions& options, const SongWatch& song) {
    // Order entries count from 0, so in a song of 5 entries the last start allowed is 4.
    if (options.start >= song.song_entries) {
        const std::string entries = song.song_entries == 1 ? "1 order entry (0)"
                                                           : std::to_string(song.song_entries) + " order entries (0 to " +
                                                                 std::to_string(song.song_entries - 1) + ")";
        usage_error(command_name, "--start " + std::to_string(options.start) + ": the song has " + entries);
        return false;
    }
    return true;
}

std::int64_t playback_samples(const PlaybackOptions& options, const SongWatch& song) {
    // A given time wins over the song's length and its repeats. The cast drops a part of a sample.
    if (options.seconds > 0.0) {
        return static_cast<std::int64_t>(options.seconds * audio::output_rate_default);
    }
    // At 882 samples a tick, 100 ticks make 88,200 samples, two seconds.
    return song.end_tick * audio::tick_samples;
}

// Decibels of amplitude: +20 gives a factor of 10, and -20 gives 0.1.
Gain make_gain(double db) { return {std::pow(10.0, db / 20.0), db != 0.0}; }

std::int64_t apply_gain(const Gain& gain, std::span<std::int16_t> samples) {
    if (!gain.active) {
        return 0;
    }
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    std::int64_t clipped = 0;
    for (std::int16_t& sample : samples) {
        const double scaled = std::nearbyint(sample * gain.factor);
        // Tested after rounding, so 32767.4 becomes 32767 and is not counted. Out-of-range values
        // must be held before the cast, whose result would otherwise be undefined.
        if (scaled > highest || scaled < lowest) {
            ++clipped;
        }
        sample = static_cast<std::int16_t>(scaled > highest ? highest : scaled < lowest ? lowest : scaled);
    }
    return clipped;
}

std::string playback_summary(const PlaybackOptions& options, const SongWatch& song, std::int64_t samples) {
    std::string text = clock_text(static_cast<double>(samples) / audio::output_rate_default, 2) + " of sound";
    if (options.seconds > 0.0) {
        return text + ", as asked; the song itself " + ending_text(song);
    }
    if (options.loops > 0) {
        // `loops` counts repeats after the first pass, so 2 loops read as 3 times.
        return text + ", the song played " + std::to_string(options.loops + 1) + " times: it " + ending_text(song);
    }
    return text + ", to the song's end: it " + ending_text(song);
}

std::string gain_summary(const PlaybackOptions& options, std::int64_t clipped, std::int64_t samples) {
    if (options.gain_db == 0.0) {
        return {};
    }
    char text[128];
    if (clipped == 0) {
        std::snprintf(text, sizeof text, "--gain %+.1f dB: no sample clipped", options.gain_db);
    } else {
        std::snprintf(text, sizeof text, "--gain %+.1f dB: %lld of %lld samples clipped (%.3f %%)", options.gain_db,
                      static_cast<long long>(clipped), static_cast<long long>(samples),
                      100.0 * static_cast<double>(clipped) / static_cast<double>(samples > 0 ? samples : 1));
    }
    return text;
}

}  // namespace tool
