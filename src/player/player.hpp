#pragma once
// The module player: loads a MOD image in place, runs the tracker one tick at
// a time through the SoundDriver and reports the song position
// (order x 100 + row) to the show.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "player/module_layout.hpp"  // header_bytes and the header's other fields

namespace player {

constexpr int max_channels = 32;
constexpr int rows_per_pattern = 64;
constexpr std::uint32_t last_row = rows_per_pattern - 1;
constexpr int cell_bytes = 4;
constexpr int last_note = 83;                // notes 0..83
constexpr std::uint8_t no_note = last_note + 1;  // a cell without a note
constexpr std::int32_t highest_volume = 64;  // a channel's volume from a sample header or a slide
constexpr int wave_length = 64;              // entries of a vibrato or tremolo waveform

// The player moves one tick at a time, 50 ticks a second, 20 ms each,
// whatever tempo a module asks for.
constexpr int ticks_per_second = 50;
constexpr int tick_ms = 1000 / ticks_per_second;

// No song is followed further than 30 minutes of music (90,000 ticks): the
// show's song check and run ahead, the capture and the tool's passes all give
// up there.
constexpr std::int64_t longest_song_ticks = std::int64_t{30} * 60 * ticks_per_second;

// A pattern cell after conversion at load time.
struct PatternCell {
    std::uint8_t sample;  // 0 none, 1..31
    std::uint8_t note;    // 0..83 into a period_table row; 84 no note
    std::uint8_t effect;  // 0..15
    std::uint8_t param;
};
static_assert(sizeof(PatternCell) == 4);

// The per-channel default panning (0..15, sent shifted left by 4). E8x
// changes it for the rest of the run; a reset does not restore it.
constexpr std::array<std::uint8_t, max_channels> initial_default_pan = {
    7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7,
    7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7};

using Channels = std::array<std::int32_t, max_channels>;

struct State {
    // Loaded module data, set by pt_takemod.
    std::uint32_t channel_count;
    std::uint8_t song_length;
    std::uint32_t restart_order;
    std::array<std::uint8_t, 128> order_list;
    std::array<PatternCell*, 256> patterns;
    std::array<std::int32_t, 32> sample_length, sample_loop_start, sample_loop_length, sample_volume;
    std::array<std::uint8_t, 32> sample_finetune;
    const char* last_error;

    // Sequencer.
    std::uint32_t speed, tempo, tick, row, order, break_row;  // row and order wrap (-1 = 2^32 - 1)
    PatternCell* row_cells;
    // Rows begun since loading, the order entry and row of the last one
    // begun (a jump or break on that row changes `order` and `row` within the
    // same tick), and the pattern loop jumps taken; read by tools that
    // follow the song.
    std::uint32_t rows_started;
    std::uint32_t started_order, started_row;
    std::uint32_t loop_jumps;
    const std::int16_t* vibrato_wave;
    const std::int16_t* tremolo_wave;

    // Channels, as parallel arrays indexed by channel.
    Channels sample, note, finetune, period, target_period, porta_speed, glissando, volume, panning;
    Channels vib_depth, vib_speed, vib_pos, trem_depth, trem_speed, trem_pos;
    Channels loop_row, loop_count, delay_rows;

    // The two computed waveforms, filled by pt_reset.
    std::array<std::int16_t, wave_length> ramp_wave, random_wave;
    std::array<std::uint8_t, max_channels> default_pan = initial_default_pan;
};

inline State state{};

// The song position as the last completed tick left it; the only value the
// main thread reads while the audio thread plays.
inline std::atomic<std::int32_t> published_position{0};

// Checks an image of `size` bytes before anything is converted: a known tag,
// and every byte the layout implies (header, patterns up to the highest order
// entry, all sample data) present. On failure returns false and puts a
// one-line reason in `reason`.
bool check_module(std::span<const std::uint8_t> image, std::string& reason);

// Loads a checked image in place; 1 on success, 0 on an unknown tag. The
// image must stay allocated, with one readable byte after it, while playing.
int pt_load(std::uint8_t* image);
// Parses and converts the image: 1 on success, having registered every
// non-empty sample and set the voice count; 0 on an unknown tag, with
// `last_error` set and nothing sent to the sound driver.
int pt_takemod(std::uint8_t* image);
// Converts the channel_count x 64 cells at `cells` in place.
void convert_pattern(std::uint8_t* cells);
// The start state: order -1, row 63, tick 5, speed 6; fills the ramp and
// random waveforms (64 crand::rand() draws). Sends nothing to the sound driver.
void pt_reset();
// Advances the music by one tick (20 ms) and drives the voices.
void pt_tick();
// order x 100 + row as the last completed tick left it; safe to call from any
// thread while the audio thread plays.
std::int32_t pt_position();
// Stores order x 100 + row into published_position (once per tick).
void publish_position();

}  // namespace player
