#pragma once
// The channel effects: what a cell's effect does to one channel, once at
// tick 0 of its row and again on every later tick of that row. Effects reach
// the voice only through the SoundDriver operations, on the voice the
// sequencer has already selected for the channel.
#include "player/player.hpp"

namespace player {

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
