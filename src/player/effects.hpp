#pragma once
// The channel effects: what a cell's effect does to one channel, once at
// tick 0 of its row and again on every later tick of that row. Effects reach
// the voice only through the SoundDriver operations, on the voice the
// sequencer has already selected for the channel.
#include "player/player.hpp"

namespace player {

// The effect keys the two switches dispatch on: effects 0..F keep their
// number, extended effect Ex becomes 0x10 + x.
namespace key {
constexpr int arpeggio = 0x0;
constexpr int portamento_up = 0x1;
constexpr int portamento_down = 0x2;
constexpr int tone_portamento = 0x3;
constexpr int vibrato = 0x4;
constexpr int tone_portamento_volume_slide = 0x5;
constexpr int vibrato_volume_slide = 0x6;
constexpr int tremolo = 0x7;
constexpr int set_panning = 0x8;
constexpr int sample_offset = 0x9;
constexpr int volume_slide = 0xA;
constexpr int position_jump = 0xB;
constexpr int set_volume = 0xC;
constexpr int pattern_break = 0xD;
constexpr int set_speed = 0xF;
constexpr int fine_portamento_up = 0x11;
constexpr int fine_portamento_down = 0x12;
constexpr int set_glissando = 0x13;
constexpr int vibrato_waveform = 0x14;
constexpr int set_finetune = 0x15;
constexpr int pattern_loop = 0x16;
constexpr int tremolo_waveform = 0x17;
constexpr int set_default_panning = 0x18;
constexpr int retrigger = 0x19;
constexpr int fine_volume_up = 0x1A;
constexpr int fine_volume_down = 0x1B;
constexpr int note_cut = 0x1C;
constexpr int note_delay = 0x1D;
constexpr int pattern_delay = 0x1E;
}  // namespace key

// The key of a cell's effect.
int effect_key(const PatternCell& cell);

// Tick-0 action of the cell's effect on channel c. The sequencer calls it at
// the end of the row's tick-0 processing, after the sample change and the
// note start.
void effect_tick0(int c, const PatternCell& cell);

// Other-tick action of the cell's effect on channel c, for ticks 1 .. speed - 1
// (state.tick holds the tick). Parameter memories are written only here.
void effect_other_tick(int c, const PatternCell& cell);

// Starts note n (0..83) again on channel c from the sample's beginning:
// period := period_table[finetune][n], then voice_volume(volume),
// voice_period(period), voice_offset(0), in that order.
void restart_note(int c, int n);

}  // namespace player
