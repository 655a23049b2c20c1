// The module loader: reads the header, converts every pattern cell in place
// into a PatternCell, hands the sample data to the sound driver and puts the
// player into its start state.
#include <algorithm>

#include "crand/crand.hpp"
#include "player/module_layout.hpp"
#include "player/player.hpp"
#include "player/sound_driver.hpp"
#include "player/tables.hpp"
#include "player/tags.hpp"

namespace player {

namespace {

constexpr std::uint32_t highest_restart = 126;   // a larger restart byte reads as 0
constexpr std::uint32_t longest_song = 128;      // order entries
constexpr std::uint8_t highest_sample = sample_slots;

}  // namespace

void convert_pattern(std::uint8_t* cells) {
    for (std::uint32_t i = 0; i < state.channel_count * rows_per_pattern; ++i) {
        std::uint8_t* cell = cells + i * cell_bytes;
        const std::uint8_t b0 = cell[0];
        const std::uint8_t b1 = cell[1];
        const std::uint8_t b2 = cell[2];
        const std::uint32_t period = (std::uint32_t{b0 & 0x0Fu} << 8) | b1;
        cell[2] = b2 & 0x0F;
        const auto sample = static_cast<std::uint8_t>((b0 & 0xF0) | (b2 >> 4));
        // A damaged file can name samples up to 255; those play as no sample.
        cell[0] = sample > highest_sample ? 0 : sample;
        // The first (lowest-pitched) note whose period is not above the cell's:
        // a period between two notes takes the higher one; below 28 is no note
        // (the search stops before entry 84).
        int note = 0;
        while (note <= last_note && period_table[0][static_cast<std::size_t>(note)] > period) {
            ++note;
        }
        cell[1] = static_cast<std::uint8_t>(note);
    }
}

int pt_takemod(std::uint8_t* image) {
    for (std::size_t k = 1; k <= static_cast<std::size_t>(sample_slots); ++k) {
        const std::uint8_t* header = image + sample_header_at(k);
        state.sample_length[k] = static_cast<std::int32_t>(word_at(header + sample_length_at) * 2);
        state.sample_finetune[k] = header[sample_finetune_at] & 0x0F;
        state.sample_volume[k] = std::min<std::int32_t>(header[sample_volume_at], highest_volume);
        state.sample_loop_start[k] = static_cast<std::int32_t>(word_at(header + sample_loop_start_at) * 2);
        state.sample_loop_length[k] = static_cast<std::int32_t>(word_at(header + sample_loop_length_at) * 2);
    }
    const std::uint8_t song_length = image[song_length_offset];
    const std::uint32_t restart = image[restart_offset];
    std::copy_n(image + order_list_offset, order_list_bytes, state.order_list.begin());
    const std::uint32_t channels = channels_for_tag(image + tag_offset);
    if (channels == 0) {
        state.last_error = "pt_takemod error: unknown module type!";
        return 0;
    }
    state.channel_count = channels;
    // A damaged header can give a song of no entries, one longer than the
    // order list, or a restart entry the song never reaches: bring them into
    // range so the sequencer only ever plays entries of the list.
    state.song_length = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(song_length, 1, longest_song));
    state.restart_order = restart <= highest_restart ? restart : 0;
    if (state.restart_order >= state.song_length) {
        state.restart_order = 0;
    }

    // Every entry of the order list counts, also those past the song length.
    // The patterns follow the header, the sample data the patterns.
    std::size_t offset = header_bytes;
    const std::uint8_t highest_pattern = *std::max_element(state.order_list.begin(), state.order_list.end());
    for (std::size_t p = 0; p <= highest_pattern; ++p) {
        state.patterns[p] = reinterpret_cast<PatternCell*>(image + offset);
        convert_pattern(image + offset);
        offset += std::size_t{channels} * rows_per_pattern * cell_bytes;
    }

    for (std::size_t k = 1; k <= static_cast<std::size_t>(sample_slots); ++k) {
        const auto length = static_cast<std::uint32_t>(state.sample_length[k]);
        if (length == 0) {
            continue;  // empty samples take no bytes
        }
        // A loop reaching past the sample's end is cut there; a loop of one
        // word (or less, once cut) counts as no loop.
        const std::uint32_t loop_end =
            std::min(static_cast<std::uint32_t>(state.sample_loop_start[k] + state.sample_loop_length[k]), length);
        const std::uint32_t loop_start = std::min(static_cast<std::uint32_t>(state.sample_loop_start[k]), loop_end);
        state.sample_loop_start[k] = static_cast<std::int32_t>(loop_start);
        state.sample_loop_length[k] = static_cast<std::int32_t>(loop_end - loop_start);
        const int looping = loop_end - loop_start > 2 ? 1 : 0;
        player::sound_driver.register_sample(static_cast<int>(k), reinterpret_cast<const std::int8_t*>(image + offset),
                                            length, loop_start, loop_end, looping);
        offset += length;
    }
    player::sound_driver.set_voice_count(static_cast<int>(channels));
    return 1;
}

void pt_reset() {
    for (std::size_t c = 0; c < max_channels; ++c) {
        state.target_period[c] = 0;
        state.porta_speed[c] = 0;
        state.sample[c] = 0;
        state.volume[c] = 0;
        state.note[c] = 0;
        state.period[c] = 0;
        state.finetune[c] = 0;
        state.trem_pos[c] = 0;
        state.trem_depth[c] = 0;
        state.trem_speed[c] = 0;
        state.vib_pos[c] = 0;
        state.vib_depth[c] = 0;
        state.vib_speed[c] = 0;
        state.loop_row[c] = 0;
        state.loop_count[c] = 0;
        state.delay_rows[c] = 0;
    }
    state.order = static_cast<std::uint32_t>(-1);
    state.tick = 5;
    state.break_row = 0;
    state.speed = 6;
    state.tempo = 125;
    state.row = last_row;
    state.rows_started = 0;
    state.started_order = 0;
    state.started_row = 0;
    state.loop_jumps = 0;
    state.vibrato_wave = sine_wave.data();
    state.tremolo_wave = sine_wave.data();
    for (std::size_t i = 0; i < std::size_t{wave_length}; ++i) {
        const int draw = crand::rand();
        state.ramp_wave[i] = static_cast<std::int16_t>(255 - 8 * static_cast<int>(i));
        state.random_wave[i] = static_cast<std::int16_t>(draw % 511 - 256);
    }
    // Before the first tick the position reads order -1, row 63.
    publish_position();
}

int pt_load(std::uint8_t* image) {
    state.order = 0;
    state.row = 0;
    publish_position();
    // Without installed operations there is nothing to register samples
    // with: the player stays silent at position 0, as for an unknown tag.
    if (player::sound_driver.register_sample == nullptr || player::sound_driver.set_voice_count == nullptr) {
        state.last_error = "pt_load error: no sound driver installed";
        return 0;
    }
    if (pt_takemod(image) == 0) {
        return 0;
    }
    pt_reset();
    return 1;
}

}  // namespace player
