#include "desktop/recording.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t song_length = 20000;
constexpr std::size_t song_silence_start = 12000;  // the song is silent for 1,000 samples here
constexpr std::size_t song_silence_end = 13000;

// A song that never repeats itself: a linear congruential sequence, odd (so
// never silent) but for one silent stretch of its own.
std::vector<std::int16_t> make_song() {
    std::vector<std::int16_t> song(song_length);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < song.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        song[i] = static_cast<std::int16_t>((state >> 16) | 1u);
    }
    std::fill(song.begin() + song_silence_start, song.begin() + song_silence_end, std::int16_t{0});
    return song;
}

const std::vector<std::int16_t> song = make_song();
constexpr std::size_t sounding_song = song_length - (song_silence_end - song_silence_start);

// A recording as a list of pieces: a run of the song, silence, or one sample.
struct Piece {
    enum Kind { song_part, silence, sample } kind;
    std::size_t from, to;  // song_part: [from, to); silence: `from` samples; sample: the value `from`
};
Piece part(std::size_t from, std::size_t to) { return {Piece::song_part, from, to}; }
Piece quiet(std::size_t samples) { return {Piece::silence, samples, 0}; }
Piece value(std::int16_t v) { return {Piece::sample, static_cast<std::size_t>(static_cast<std::uint16_t>(v)), 0}; }

std::vector<std::int16_t> record(const std::vector<Piece>& pieces) {
    std::vector<std::int16_t> out;
    for (const Piece& p : pieces) {
        switch (p.kind) {
            case Piece::song_part: out.insert(out.end(), song.begin() + p.from, song.begin() + p.to); break;
            case Piece::silence: out.insert(out.end(), p.from, std::int16_t{0}); break;
            case Piece::sample: out.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(p.from))); break;
        }
    }
    return out;
}

struct AlignCase {
    std::string name;
    std::vector<Piece> pieces;
    std::vector<desktop::Segment> segments;
    std::size_t unmatched, first_unmatched, head_missing, tail_missing;
};

const std::vector<AlignCase> align_cases = {
    {"whole song between silences", {quiet(700), part(0, song_length), quiet(500)},
     {{700, 0, song_length}}, 0, 0, 0, 0},
    {"dropout, the song goes on further", {part(0, 8000), quiet(3000), part(9000, song_length)},
     {{0, 0, 8000}, {11000, 9000, song_length - 9000}}, 0, 0, 0, 0},
    {"dropout, the song goes on where it stopped", {part(0, 8000), quiet(2000), part(8000, song_length)},
     {{0, 0, 8000}, {10000, 8000, song_length - 8000}}, 0, 0, 0, 0},
    // The song's own silence is heard as silence: one stretch throughout.
    {"the song's silence", {part(0, song_length)}, {{0, 0, song_length}}, 0, 0, 0, 0},
    // A dropout that ends inside the song's own silence: the silence heard
    // there counts as the song's, only the rest as lost.
    {"dropout ending in the song's silence", {part(0, 11000), quiet(1500), part(12500, song_length)},
     {{0, 0, 11000}, {12000, 12000, song_length - 12000}}, 0, 0, 0, 0},
    {"one damaged sample", {part(0, 8000), value(12345), part(8001, song_length)},
     {{0, 0, 8000}, {8001, 8001, song_length - 8001}}, 1, 8000, 0, 0},
    {"sound heard twice", {part(0, 8000), part(6000, song_length)},
     {{0, 0, 8000}, {10000, 8000, song_length - 8000}}, 2000, 8000, 0, 0},
    {"start and end not heard", {quiet(300), part(500, 15000), quiet(10)},
     {{300, 500, 14500}}, 0, 0, 500, song_length - 15000},
    {"a short last piece after a dropout", {part(0, 19000), quiet(400), part(19500, song_length)},
     {{0, 0, 19000}, {19400, 19500, 500}}, 0, 0, 0, 0},
    {"nothing heard", {quiet(5000)}, {}, 0, 0, sounding_song, 0},
    {"foreign sound", {quiet(10), value(7), value(-7), value(7), quiet(10)}, {}, 3, 10, sounding_song, 0},
};

TEST(AlignRecording, SplitsTheRecordingIntoStretchesOfTheSong) {
    for (const AlignCase& c : align_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> recording = record(c.pieces);
        const desktop::Alignment a = desktop::align_recording(recording, song);
        ASSERT_EQ(a.segments.size(), c.segments.size());
        for (std::size_t k = 0; k < c.segments.size(); ++k) {
            EXPECT_EQ(a.segments[k].recording_start, c.segments[k].recording_start) << "segment " << k;
            EXPECT_EQ(a.segments[k].song_start, c.segments[k].song_start) << "segment " << k;
            EXPECT_EQ(a.segments[k].length, c.segments[k].length) << "segment " << k;
        }
        EXPECT_EQ(a.unmatched_samples, c.unmatched);
        if (c.unmatched > 0) {
            EXPECT_EQ(a.first_unmatched, c.first_unmatched);
        }
        EXPECT_FALSE(a.gave_up);
        EXPECT_EQ(a.song_head_missing, c.head_missing);
        EXPECT_EQ(a.song_tail_missing, c.tail_missing);
    }
}

TEST(AlignRecording, GivesUpOnASecondOfForeignSound) {
    const std::vector<std::int16_t> noise(2 * desktop::unmatched_limit, 5);
    const desktop::Alignment a = desktop::align_recording(noise, song);
    EXPECT_TRUE(a.gave_up);
    EXPECT_EQ(a.unmatched_samples, desktop::unmatched_limit);
    EXPECT_TRUE(a.segments.empty());
}

TEST(AlignRecording, DropoutsAndWhereTheSongIs) {
    const std::vector<std::int16_t> recording = record({quiet(100), part(0, 8000), quiet(3000), part(9000, 12000)});
    const desktop::Alignment a = desktop::align_recording(recording, song);
    const std::vector<desktop::Dropout> dropouts = desktop::dropouts_of(a);
    ASSERT_EQ(dropouts.size(), 1u);
    EXPECT_EQ(dropouts[0].recording_at, 8100u);
    EXPECT_EQ(dropouts[0].gap, 3000u);
    EXPECT_EQ(dropouts[0].song_skip, 1000);

    struct {
        std::size_t recording_index;
        std::int64_t song_sample;
    } const at[] = {
        {0, -1},        // before the song was heard
        {100, 0},       // its first sample
        {4100, 4000},
        {8099, 7999},   // the last before the dropout
        {8100, 9000},   // in the dropout: the sample heard next
        {11099, 9000},
        {11100, 9000},  // heard again
        {14099, 11999},
        {14100, -1},    // after the last stretch
    };
    for (const auto& c : at) {
        EXPECT_EQ(desktop::song_sample_at(a, c.recording_index), c.song_sample) << "recording " << c.recording_index;
    }
}

TEST(Thumbnail, SumsEightByEightBlocks) {
    // Level = column / 8: block column c sums 64 c; against black the
    // distance is 64 x (0 + 1 + ... + 39) x 24 rows of blocks = 1,198,080,
    // and pixel by pixel 192 rows x 8 x (0 + 1 + ... + 39), the same.
    std::vector<std::uint8_t> ramp(desktop::picture_width * desktop::picture_height);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<std::uint8_t>(i % desktop::picture_width / 8);
    }
    const desktop::Thumbnail t = desktop::thumbnail_of(ramp);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[39], 64 * 39);
    EXPECT_EQ(t[23 * 40 + 7], 64 * 7);
    const std::vector<std::uint8_t> black(ramp.size(), 0);
    EXPECT_EQ(desktop::thumbnail_distance(t, desktop::thumbnail_of(black)), 1198080u);
    EXPECT_EQ(desktop::thumbnail_distance(t, t), 0u);
    EXPECT_EQ(desktop::picture_distance(ramp, black), 1198080u);
    EXPECT_EQ(desktop::picture_distance(black, ramp), 1198080u);
}

}  // namespace
