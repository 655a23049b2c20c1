#include "player/effects.hpp"

#include <algorithm>
#include <cstdint>

#include "player/sound_driver.hpp"
#include "player/tables.hpp"

namespace player {

namespace {

constexpr std::uint32_t bytes_per_page = 256;  // a sample offset counts in 256-byte pages
constexpr int wave_divisor = 127;  // vibrato and tremolo: wave x depth / 127, not / 128
constexpr int extended_effect = 0xE;  // Ex: the high digit of the parameter picks the effect
constexpr int wave_mask = wave_length - 1;  // waveform positions wrap at the end
constexpr int panning_shift = 4;   // default_pan 0..15 -> voice panning 0..240

void send_period(int period) { player::sound_driver.voice_period(period); }
void send_volume(int volume) { player::sound_driver.voice_volume(volume); }
void send_panning(int panning) { player::sound_driver.voice_panning(panning); }

int table_period(int c, int note) { return period_table[state.finetune[c]][note]; }

int high(int p) { return p >> 4; }
int low(int p) { return p & 0x0F; }

// A cut or a delay fires on tick x; one at or beyond the row's length fires
// on the row's last tick instead. x = 0 never fires: tick 0 is not an other tick.
bool fires_now(int x) {
    const auto at = static_cast<std::uint32_t>(x);
    return state.tick == at || (state.tick == state.speed - 1 && at >= state.speed);
}

// Effect 0xy. The period is looked up afresh and never stored, so slides and
// vibrato on the channel are not disturbed. An offset that runs past the
// table's last entry (a high note plus up to 15) plays entry 84.
void arpeggio_tick0(int c, int p) {
    if (p != 0) {
        send_period(table_period(c, state.note[c]));
    }
}

void arpeggio(int c, int p) {
    if (p == 0) {
        return;
    }
    const int offsets[3] = {0, high(p), low(p)};
    const int index = state.note[c] + offsets[state.tick % 3];
    send_period(table_period(c, std::min(index, period_notes - 1)));
}

void portamento_up(int c, int p) {
    state.period[c] = std::max(state.period[c] - p, period_lowest);
    send_period(state.period[c]);
}

void portamento_down(int c, int p) {
    state.period[c] = std::min(state.period[c] + p, period_highest);
    send_period(state.period[c]);
}

void slide_to_target(int c) {
    const int target = state.target_period[c];
    if (state.period[c] < target) {
        state.period[c] = std::min(state.period[c] + state.porta_speed[c], target);
    } else if (state.period[c] > target) {
        state.period[c] = std::max(state.period[c] - state.porta_speed[c], target);
    }
}

// With glissando the pitch sounds in semitones: the note whose period is the
// smallest one still at or above the sliding period. The search starts at
// entry 84 and falls back to entry 0 when no entry is large enough.
int semitone_at_or_above(int c, int period) {
    int i = period_notes - 1;
    while (i > 0 && period_table[state.finetune[c]][i] < period) {
        --i;
    }
    return period_table[state.finetune[c]][i];
}

void tone_portamento(int c, int p) {
    if (p != 0) {
        state.porta_speed[c] = p;
    }
    slide_to_target(c);
    send_period(state.glissando[c] == 0 ? state.period[c] : semitone_at_or_above(c, state.period[c]));
}

void vibrato_step(int c) {
    const int d = state.vibrato_wave[state.vib_pos[c]] * state.vib_depth[c] / wave_divisor;
    send_period(state.period[c] + d);
    state.vib_pos[c] = (state.vib_pos[c] + state.vib_speed[c]) & wave_mask;
}

void vibrato(int c, int p) {
    if (low(p) != 0) {
        state.vib_depth[c] = low(p);
    }
    if (high(p) != 0) {
        state.vib_speed[c] = high(p);
    }
    vibrato_step(c);
}

// Axy: x wins when both are given. The volume is sent on every such tick,
// changed or not (A00 included).
void volume_slide(int c, int p) {
    const int v = p > 15 ? state.volume[c] + high(p) : state.volume[c] - low(p);
    state.volume[c] = std::clamp(v, 0, highest_volume);
    send_volume(state.volume[c]);
}

// 5xy: the remembered portamento speed, never glissando.
void tone_portamento_volume_slide(int c, int p) {
    slide_to_target(c);
    send_period(state.period[c]);
    volume_slide(c, p);
}

// 6xy: the remembered depth and speed.
void vibrato_volume_slide(int c, int p) {
    vibrato_step(c);
    volume_slide(c, p);
}

// 7xy: the depth is kept doubled; the channel's own volume is not changed,
// only what is sent, limited to 0..64.
void tremolo(int c, int p) {
    if (low(p) != 0) {
        state.trem_depth[c] = 2 * low(p);
    }
    if (high(p) != 0) {
        state.trem_speed[c] = high(p);
    }
    const int v = state.volume[c] + state.tremolo_wave[state.trem_pos[c]] * state.trem_depth[c] / wave_divisor;
    state.trem_pos[c] = (state.trem_pos[c] + state.trem_speed[c]) & wave_mask;
    send_volume(std::clamp(v, 0, highest_volume));
}

void set_panning(int c, int p) {
    state.panning[c] = p;
    send_panning(p);
}

void sample_offset(int p) { player::sound_driver.voice_offset(static_cast<std::uint32_t>(p) * bytes_per_page); }

// Bxx: the next row boundary moves to entry xx (B00 wraps order to -1).
void position_jump(int p) {
    state.order = static_cast<std::uint32_t>(p) - 1;
    state.row = last_row;
}

// Cxx: no limit; a later slide brings the volume back into 0..64.
void set_volume(int c, int p) {
    state.volume[c] = p;
    send_volume(p);
}

// Dxy reads its parameter as decimal. A row past the pattern's end starts the
// next pattern at row 0.
void pattern_break(int p) {
    const int target = 10 * high(p) + low(p);
    state.row = last_row;
    state.break_row = target < rows_per_pattern ? static_cast<std::uint32_t>(target) : 0;
}

void fine_portamento_up(int c) {
    if (state.period[c] > period_lowest) {
        send_period(--state.period[c]);
    }
}

void fine_portamento_down(int c) {
    if (state.period[c] < period_highest) {
        send_period(++state.period[c]);
    }
}

void set_glissando(int c, int x) { state.glissando[c] = x; }

// E4x and E7x choose the waveform for every channel at once; only x <= 3
// rewinds this channel's position.
void vibrato_waveform(int c, int x) {
    if (x <= 3) {
        state.vib_pos[c] = 0;
    }
    state.vibrato_wave = wave_table[x & 3];
}

void tremolo_waveform(int c, int x) {
    if (x <= 3) {
        state.trem_pos[c] = 0;
    }
    state.tremolo_wave = wave_table[x & 3];
}

void set_finetune(int c, int x) { state.finetune[c] = x; }

// E60 marks the loop start; E6x counts x repeats, so the body plays x + 1
// times. loop_row survives pattern changes. Jumping to loop_row - 1 lets the
// row boundary step onto the loop start (row 0 goes through -1 and wraps).
void pattern_loop(int c, int x) {
    if (x == 0) {
        state.loop_row[c] = static_cast<std::int32_t>(state.row);
        return;
    }
    if (state.loop_count[c] == 0) {
        state.loop_count[c] = x;
    } else if (--state.loop_count[c] == 0) {
        return;
    }
    state.row = static_cast<std::uint32_t>(state.loop_row[c]) - 1;
    ++state.loop_jumps;
}

// E8x outlasts the row: later sample changes on this channel pan with x too.
void set_default_panning(int c, int x) {
    state.default_pan[c] = static_cast<std::uint8_t>(x);
    state.panning[c] = x << panning_shift;
    send_panning(x << panning_shift);
}

void retrigger(int c, int x, int n) {
    if (x != 0 && n <= last_note && state.tick % static_cast<std::uint32_t>(x) == 0) {
        restart_note(c, n);
    }
}

void fine_volume_up(int c) {
    if (state.volume[c] < highest_volume) {
        send_volume(++state.volume[c]);
    }
}

// A volume above 64 from Cxx comes down by one, like any other.
void fine_volume_down(int c) {
    if (state.volume[c] > 0) {
        send_volume(--state.volume[c]);
    }
}

// ECx silences the voice but keeps the channel's volume.
void note_cut(int x) {
    if (fires_now(x)) {
        send_volume(0);
    }
}

// EDx: the sequencer withheld the note start at tick 0; it comes now.
void note_delay(int c, int x, int n) {
    if (n <= last_note && fires_now(x)) {
        state.note[c] = n;
        restart_note(c, n);
    }
}

void pattern_delay(int c, int x) { state.delay_rows[c] = x; }

// F00 stops the tick counter: the row is played as tick 0 for good.
// 32 and above is a tempo, which the fixed 20 ms tick ignores.
void set_speed(int p) {
    if (p <= 31) {
        state.speed = static_cast<std::uint32_t>(p);
    } else {
        state.tempo = static_cast<std::uint32_t>(p);
    }
}

}  // namespace

int effect_key(const PatternCell& cell) {
    return cell.effect == extended_effect ? 0x10 + high(cell.param) : cell.effect;
}

void restart_note(int c, int n) {
    state.period[c] = table_period(c, n);
    send_volume(state.volume[c]);
    send_period(state.period[c]);
    player::sound_driver.voice_offset(0);
}

void effect_tick0(int c, const PatternCell& cell) {
    const int p = cell.param;
    const int x = low(p);
    switch (effect_key(cell)) {
    case key::arpeggio: arpeggio_tick0(c, p); break;
    case key::set_panning: set_panning(c, p); break;
    case key::sample_offset: sample_offset(p); break;
    case key::position_jump: position_jump(p); break;
    case key::set_volume: set_volume(c, p); break;
    case key::pattern_break: pattern_break(p); break;
    case key::set_speed: set_speed(p); break;
    case key::fine_portamento_up: fine_portamento_up(c); break;
    case key::fine_portamento_down: fine_portamento_down(c); break;
    case key::set_glissando: set_glissando(c, x); break;
    case key::vibrato_waveform: vibrato_waveform(c, x); break;
    case key::set_finetune: set_finetune(c, x); break;
    case key::pattern_loop: pattern_loop(c, x); break;
    case key::tremolo_waveform: tremolo_waveform(c, x); break;
    case key::set_default_panning: set_default_panning(c, x); break;
    case key::fine_volume_up: fine_volume_up(c); break;
    case key::fine_volume_down: fine_volume_down(c); break;
    case key::pattern_delay: pattern_delay(c, x); break;
    default: break;
    }
}

void effect_other_tick(int c, const PatternCell& cell) {
    const int p = cell.param;
    const int x = low(p);
    switch (effect_key(cell)) {
    case key::arpeggio: arpeggio(c, p); break;
    case key::portamento_up: portamento_up(c, p); break;
    case key::portamento_down: portamento_down(c, p); break;
    case key::tone_portamento: tone_portamento(c, p); break;
    case key::vibrato: vibrato(c, p); break;
    case key::tone_portamento_volume_slide: tone_portamento_volume_slide(c, p); break;
    case key::vibrato_volume_slide: vibrato_volume_slide(c, p); break;
    case key::tremolo: tremolo(c, p); break;
    case key::volume_slide: volume_slide(c, p); break;
    case key::retrigger: retrigger(c, x, cell.note); break;
    case key::note_cut: note_cut(x); break;
    case key::note_delay: note_delay(c, x, cell.note); break;
    default: break;
    }
}

}  // namespace player
