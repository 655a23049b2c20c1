#pragma once
// What the desktop tests compare: the sound a sound server really played,
// recorded from its output, against the song as the capture mixed it; and
// screenshots of the window against the capture's pictures.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace desktop {

// A stretch of the recording that is the song sample for sample.
struct Segment {
    std::size_t recording_start;
    std::size_t song_start;
    std::size_t length;
    std::size_t recording_end() const { return recording_start + length; }
    std::size_t song_end() const { return song_start + length; }
};

struct Alignment {
    std::vector<Segment> segments;  // in recording order, each further on in the song
    // Sounding recording samples (not 0) that are no part of the song where
    // they stand: damaged, repeated or foreign sound.
    std::size_t unmatched_samples;
    std::size_t first_unmatched;  // recording index of the first one
    bool gave_up;                 // so much sound matched nothing that the search stopped
    // Sounding song samples before the first segment and after the last one:
    // the start and the end of the song that were not heard.
    std::size_t song_head_missing;
    std::size_t song_tail_missing;
};

// The search anchors on this many recording samples, starting at a sounding
// one: 1,024 samples, 23 ms at 44,100 per second; near the recording's end on
// what is left, down to 64 samples.
constexpr std::size_t probe_samples = 1024;
constexpr std::size_t shortest_probe = 64;
// After this many unmatched samples (a second of sound) the search stops.
constexpr std::size_t unmatched_limit = 44100;

// Splits `recording` into segments of `song`. From the start of the
// recording, each segment begins at the first place where the next sounding
// recording samples are found in the song at or after the end of the
// previous segment, and runs while the samples stay equal. Silence between
// segments is a dropout; a sounding sample that matches nothing counts as
// unmatched.
Alignment align_recording(std::span<const std::int16_t> recording, std::span<const std::int16_t> song);

// On its way to some sound servers the media library turns the show's 16-bit
// samples into single-precision floats and back (its SDL 1.2 layer over SDL 2
// does so for PulseAudio): x / 32768, times 32767, rounded to the nearest
// (ties to even). A sample beyond +-16384 comes out one step nearer 0.
std::int16_t through_float(std::int16_t sample);
std::vector<std::int16_t> through_float(std::span<const std::int16_t> samples);

// A dropout: what lies between two segments.
struct Dropout {
    std::size_t recording_at;  // recording index where the sound stopped
    std::size_t gap;           // recording samples until the song was heard again
    std::int64_t song_skip;    // song samples never heard (negative: heard again)
};

std::vector<Dropout> dropouts_of(const Alignment& alignment);

// Where in the song the recording is at `recording_index`: the song sample
// heard there, or during a dropout the one heard next. -1 before the first
// segment or after the last.
std::int64_t song_sample_at(const Alignment& alignment, std::size_t recording_index);

// The picture in small: 40 x 24 blocks of 8 x 8 pixels, each the sum of its
// 64 grey levels (as shown, after the palette).
constexpr int picture_width = 320;
constexpr int picture_height = 192;
constexpr int block = 8;
constexpr int thumbnail_width = picture_width / block;
constexpr int thumbnail_height = picture_height / block;
using Thumbnail = std::array<std::uint16_t, thumbnail_width * thumbnail_height>;

// `levels`: 320 x 192 grey levels, row after row.
Thumbnail thumbnail_of(std::span<const std::uint8_t> levels);

// Sum of the blocks' absolute differences.
std::uint32_t thumbnail_distance(const Thumbnail& a, const Thumbnail& b);

// Sum of the absolute differences of two 320 x 192 pictures' grey levels,
// pixel by pixel.
std::uint32_t picture_distance(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace desktop
