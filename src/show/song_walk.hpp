#pragma once
// Where a song ends, as a tracker's own player reads it, and whether it
// reaches the show's end: one rule for the show and its tool.
//
// A song ends at the first tick that begins a row it has already played in
// the same pass. The rows a pattern loop (E6x) plays again are its repeats:
// when a loop jumps back to a row, every row played since that row (breaks
// and jumps out of the loop's pattern included) counts as not played. It also
// ends where F00 sets the speed to 0, which holds one row for good.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/blocks.hpp"

namespace show {

// The rows a song has played in the current pass, followed from the
// player's own counts (rows begun, loop jumps) one tick at a time.
struct RowVisits {
    std::array<std::uint64_t, 128> played{};  // per order entry, a bit per row
    std::vector<std::uint16_t> visits;        // the rows begun in this pass, in turn (order x 64 + row)
    std::uint32_t rows_started = 0;           // the player's count at the previous tick
    std::uint32_t loop_jumps = 0;             // the player's count after the previous row begun
    bool loop_pending = false;                // the previous row begun made a pattern loop jump
};

enum class RowSeen {
    no_new_row,     // the tick went on with the row it was in
    new_row,        // it began a row not played in this pass (now marked)
    played_before,  // it began a row played in this pass (not marked again)
};

// After each pt_tick: whether the tick began a row, and which (`order`,
// `row`, set unless no_new_row).
RowSeen observe_row(RowVisits& visits, std::uint32_t& order, std::uint32_t& row);

// Marks the row of the last observe_row that returned played_before, after
// forgetting every row played: a new pass begins with it.
void start_new_pass(RowVisits& visits, std::uint32_t order, std::uint32_t row);

// Counts the rows of entries 0..entries-1 as played (a song begun part way).
void mark_entries_played(RowVisits& visits, std::uint32_t entries);

// The song of a module image, played by the player alone, as the show plays it.
struct SongCheck {
    bool reaches_end = false;     // a tick at or past end_position before the song ends
    std::int64_t end_ticks = -1;  // the song's length in ticks (-1: over 30 minutes)
    std::int32_t furthest = -1;   // the highest position before the song's end
};

// Follows the song of `module` (a checked image) tick by tick with the
// player alone, nothing sent to any sound device, up to the song's end or 30
// minutes, and leaves the player, its sound driver and the random sequence
// as they were.
SongCheck check_song(const assets::DataBlock& module);

// What a song that never reaches the show's end is warned of: "the song
// never reaches position 2548 (order 25, row 48), where the show ends: it
// ends after 0.24 s, having gone no further than position 1 (order 0, row
// 1); the show ends when the song ends, or by Escape". Empty for a song that
// reaches it.
std::string song_end_warning(const SongCheck& check);

}  // namespace show
