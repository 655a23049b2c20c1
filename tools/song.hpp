#pragma once
// Where a song ends: one rule for play, render-audio, info and preview.
//
// The player never stops by itself: after its last order entry the song goes
// on at the restart entry, and jumps can take it anywhere. For the tools the
// song ends by the rule of show/song_walk.hpp, as for a tracker's own player:
//   - where it comes back: at the first tick that begins a row it has
//     already played in this pass (the tick is not part of the song), the
//     repeats of a pattern loop apart. A jump and a break on one row (B00
//     with D63: order 0, row 63) go on to a row not yet played, so the song
//     goes on. The rows of the entries before the one it was started at
//     count as played, so a song started at entry 20 ends when it wraps
//     round to an earlier one. Each repeat asked for (--loop N) plays on
//     from there to the next such return;
//   - where it stalls: F00 sets the speed to 0, which holds one row for good
//     (every tick plays that row's first tick again). The song ends after
//     the first tick of that row, whatever repeats were asked for;
//   - a pass that does neither within 30 minutes of music is cut there.
// The show itself never stops the music: it ends at the first scene update
// whose song position is at or past show::end_position (order 25, row 48).
// Whether the song gets there, and when, is found by following the player as
// the show would, through the song's repeats.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "differences.hpp"
#include "player/player.hpp"
#include "show/song_walk.hpp"

namespace tool {

enum class SongEnding {
    comes_back,  // began a row it had played
    stalls,      // F00 holds a row for good
    runs_on,     // neither within 30 minutes of a pass
};

// What the song did, observed one tick at a time.
struct SongWatch {
    // The rule's bookkeeping.
    int repeats_left = 0;
    show::RowVisits rows;  // the rows played in this pass
    std::int64_t pass_start = 0;        // tick at which the current pass began

    std::int64_t ticks = 0;     // ticks observed
    std::int64_t end_tick = -1; // the song's length in ticks, once it has ended
    SongEnding ending = SongEnding::runs_on;
    std::int32_t return_position = 0;   // the row it came back to (comes_back), as order x 100 + row
    std::int32_t last_position = 0;     // the position of the song's last tick
    // The highest position of every tick observed, past the song's end too.
    std::int32_t furthest_position = std::numeric_limits<std::int32_t>::min();

    std::int64_t stall_tick = -1;     // the first tick that replayed a stalled row
    std::int32_t stall_position = 0;  // the stalled row's position
    std::int64_t show_end_tick = -1;  // the first tick at or past show::end_position

    std::uint32_t song_entries = 0;   // the song length, as the player reads it (walk_song)

    // What the show's player does otherwise than a tracker on the rows of
    // the song, and the song's length at the tempos it sets (a tick lasts
    // 2.5 s / tempo in a tracker, 20 ms here).
    Differences differences;
    double tempo_seconds = 0.0;
};

// Starts a watch for a song begun at order entry `start` with `repeats` more
// passes after its first.
SongWatch start_watch(std::uint32_t start, int repeats);

// Records the tick pt_tick has just run. Call it once per tick, from the
// first; it goes on recording the show's end after the song has ended.
void observe_tick(SongWatch& watch);

// True once the song has ended: its last tick has been observed.
inline bool song_ended(const SongWatch& watch) { return watch.end_tick >= 0 && watch.ticks >= watch.end_tick; }

// Puts a loaded player at order entry `start`, row 0, as a jump there would:
// the next tick begins that entry. `start` must be below the song length.
void start_at(std::uint32_t start);

// Loads `image` (checked, with a readable byte after it, outliving the
// playing) for the mixer from a clean state, as the show's start-up would,
// and puts the player at order entry `start`.
void load_song(std::uint8_t* image, std::uint32_t start);

// Plays a copy of the module `image` (as read_module gives it: checked, with
// the byte after it) with the player alone, nothing mixed, from entry `start`
// with `repeats` repeats until the song ends. With `to_show_end` it then
// follows the song on as the show would, until the show's end position, a
// stall, or 30 minutes in all. When `start` is not below the song length
// nothing is played (song_entries tells). The player's state is left
// behind: load the song again before playing it.
SongWatch walk_song(std::vector<std::uint8_t> image, std::uint32_t start, int repeats, bool to_show_end);

// Seconds of music in `ticks` ticks.
inline double tick_seconds(std::int64_t ticks) { return static_cast<double>(ticks) / player::ticks_per_second; }

// How the song ended, in words: "comes back to order 0, row 0, at 1:23.40",
// "stalls at position 2004 (F00: speed 0) at 1:23.40", "runs on for 30:00
// without coming back or stalling".
std::string ending_text(const SongWatch& watch);

// The order entry of a song position (order x 100 + row), rounded down: a
// jump's -37 is order -1, row 63.
inline std::int32_t order_of(std::int32_t position) { return (position < 0 ? position - 99 : position) / 100; }

// The order entry and row of a song position, e.g. "order 25, row 48".
std::string position_text(std::int32_t position);

}  // namespace tool
