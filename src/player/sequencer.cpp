// The row sequencer: counts ticks within a row, holds rows for pattern
// delays, moves to the next row and order entry, starts samples and notes,
// and hands each cell's effect to the effect handlers.
#include "player/effects.hpp"
#include "player/player.hpp"
#include "player/sound_driver.hpp"
#include "player/tables.hpp"

namespace player {

namespace {

// Tick 0 of a row for channel c: sample change, note start, then the effect.
void cell_tick0(int c, const PatternCell& cell) {
    const auto ch = static_cast<std::size_t>(c);
    const std::uint8_t s = cell.sample;
    const std::uint8_t n = cell.note;
    const int e = effect_key(cell);
    if (s != 0) {
        state.sample[ch] = s;
        state.panning[ch] = state.default_pan[ch] << 4;
        state.volume[ch] = state.sample_volume[s];
        if (e != key::set_volume) {
            player::sound_driver.voice_volume(state.volume[ch]);
        }
        if (e != key::set_panning) {
            player::sound_driver.voice_panning(state.panning[ch]);
        }
        player::sound_driver.voice_sample(s);
    }
    if (n < no_note) {
        // The channel's current sample, which may come from an earlier row.
        state.finetune[ch] = state.sample_finetune[static_cast<std::size_t>(state.sample[ch])];
        const std::int32_t period = period_table[static_cast<std::size_t>(state.finetune[ch])][n];
        state.target_period[ch] = period;
        // Tone portamento only takes the note as its target; a delayed note
        // starts on a later tick.
        if (e != key::tone_portamento && e != key::tone_portamento_volume_slide && e != key::note_delay) {
            state.period[ch] = period;
            player::sound_driver.voice_period(period);
            if (e != key::sample_offset) {
                player::sound_driver.voice_offset(0);
            }
            state.note[ch] = n;
        }
    }
    effect_tick0(c, cell);
}

// A new row is due: returns false when a pattern delay holds the row.
bool advance_row() {
    state.tick = 0;
    bool held = false;
    for (std::uint32_t c = 0; c < state.channel_count; ++c) {
        if (state.delay_rows[c] > 0) {
            --state.delay_rows[c];
            held = true;
        }
    }
    if (held) {
        return false;
    }
    ++state.row;
    if (state.row > last_row) {
        // A break row past the pattern's end (a damaged Dxy) starts at row 0.
        state.row = state.break_row <= last_row ? state.break_row : 0;
        state.break_row = 0;
        ++state.order;
    }
    // Past the last entry the song continues at the restart entry. A jump
    // and a pattern loop in one row reach here without the wrap above: the
    // loop keeps its row and the jump's entry stays, which may lie past the
    // end (B00 leaves -1), so the same rule applies to it.
    if (state.order >= state.song_length) {
        state.order = state.restart_order;
    }
    ++state.rows_started;
    state.started_order = state.order;
    state.started_row = state.row;
    state.row_cells = state.patterns[state.order_list[state.order]] + state.row * state.channel_count;
    return true;
}

}  // namespace

void publish_position() {
    const std::uint32_t position = state.order * 100u + state.row;
    published_position.store(static_cast<std::int32_t>(position), std::memory_order_release);
}

void pt_tick() {
    if (state.speed != 0) {
        ++state.tick;
        // Speed 0 (F00) stops the count: every tick then replays tick 0.
        if (state.tick >= state.speed && !advance_row()) {
            publish_position();
            return;  // a held row touches no voice on this tick
        }
    }
    for (std::uint32_t c = 0; c < state.channel_count; ++c) {
        const PatternCell& cell = state.row_cells[c];
        player::sound_driver.select_voice(static_cast<int>(c));
        if (state.tick != 0) {
            effect_other_tick(static_cast<int>(c), cell);
        } else {
            cell_tick0(static_cast<int>(c), cell);
        }
    }
    publish_position();
}

std::int32_t pt_position() { return published_position.load(std::memory_order_acquire); }

}  // namespace player
