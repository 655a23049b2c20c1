/*
 * Plays a module unheard to find where its song ends, and words a warning when the show's end is
 * not reached. check_song saves the global player, driver and random state, ticks the player, asks
 * observe_row about each tick, then puts everything back. The rows played are kept twice: as bits
 * in `played` for a quick test, and in order in `visits`, so that a loop jump can take back just
 * the rows of its body. observe_row compares the player's counts with those of its previous call,
 * so it has to follow each tick.
 */
#include "show/song_walk.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "crand/crand.hpp"
#include "player/player.hpp"
#include "player/sound_driver.hpp"
#include "show/run_ahead.hpp"
#include "show/timeline.hpp"

namespace show {

namespace {

// Fits 16 bits: the largest is 127 x 64 + 63 = 8191. Order 25, row 48 gives 1648, which divides
// back into 25 and 48.
std::uint16_t visit_of(std::uint32_t order, std::uint32_t row) {
    return static_cast<std::uint16_t>(order * player::rows_per_pattern + row);
}

// A pattern loop has jumped back to `order`, `row`: the rows played since
// that row was last begun are the loop's body, and its repeats do not count
// as played again.
void forget_loop_body(RowVisits& visits, std::uint32_t order, std::uint32_t row) {
    const auto from = std::find(visits.visits.rbegin(), visits.visits.rend(), visit_of(order, row));
    if (from == visits.visits.rend()) {
        return;  // a loop onto a row not yet played
    }
    // base() points one past the visit found, so a step back includes the row itself. Its bit must
    // go too, or observe_row would take the first repeat for the song's end.
    const auto first = from.base() - 1;
    for (auto visit = first; visit != visits.visits.end(); ++visit) {
        visits.played[*visit / player::rows_per_pattern] &= ~(std::uint64_t{1} << (*visit % player::rows_per_pattern));
    }
    visits.visits.erase(first, visits.visits.end());
}

void mark(RowVisits& visits, std::uint32_t order, std::uint32_t row) {
    visits.played[order] |= std::uint64_t{1} << row;
    visits.visits.push_back(visit_of(order, row));
}

// Sound driver operations that do nothing, for following a song unheard.
int register_nothing(int, const std::int8_t*, std::uint32_t, std::uint32_t, std::uint32_t, int) { return 1; }
void ignore_int(int) {}
void ignore_offset(std::uint32_t) {}
void ignore() {}

}  // namespace

RowSeen observe_row(RowVisits& visits, std::uint32_t& order, std::uint32_t& row) {
    if (player::state.rows_started == visits.rows_started) {
        return RowSeen::no_new_row;
    }
    visits.rows_started = player::state.rows_started;
    order = player::state.started_order % visits.played.size();
    row = player::state.started_row % player::rows_per_pattern;
    // The jump was counted on the previous row, and this is the row it landed on. With rows 0 to 3
    // looped, row 3 sets loop_pending and the next row, 0, clears all four before the test below.
    if (visits.loop_pending) {
        forget_loop_body(visits, order, row);
    }
    // A loop jump is made on the tick that begins its row, as this one.
    visits.loop_pending = player::state.loop_jumps != visits.loop_jumps;
    visits.loop_jumps = player::state.loop_jumps;
    if ((visits.played[order] & (std::uint64_t{1} << row)) != 0) {
        return RowSeen::played_before;
    }
    mark(visits, order, row);
    return RowSeen::new_row;
}

// The player's counts and loop_pending are kept, so the next observe_row still compares with the
// latest tick.
void start_new_pass(RowVisits& visits, std::uint32_t order, std::uint32_t row) {
    visits.played = {};
    visits.visits.clear();
    mark(visits, order, row);
}

// Adds nothing to `visits`, so a loop jump back into these entries does not clear them.
void mark_entries_played(RowVisits& visits, std::uint32_t entries) {
    std::fill_n(visits.played.begin(), std::min<std::size_t>(entries, visits.played.size()), ~std::uint64_t{0});
}

SongCheck check_song(const assets::DataBlock& module) {
    const player::State state = player::state;
    const player::SoundDriver driver = player::sound_driver;
    const crand::State random = crand::state;
    const std::int32_t published = player::published_position.load();
    player::sound_driver = {register_nothing, ignore_int,   ignore_int,    ignore_int, ignore_int,
                            ignore_int,       ignore_offset, ignore_int,   ignore_int, ignore,
                            ignore,           ignore,       ignore,        "none",     ""};
    // The player converts the image in place: it plays a copy, with the
    // readable byte after it that a sample looping to its end may read.
    std::vector<std::uint8_t> image(module.size + 1, 0);
    std::memcpy(image.data(), module.bytes, module.size);
    player::state = {};
    SongCheck check;
    if (player::pt_load(image.data()) != 0) {
        RowVisits visits;
        for (std::int64_t tick = 0; tick < player::longest_song_ticks; ++tick) {
            player::pt_tick();
            std::uint32_t order = 0;
            std::uint32_t row = 0;
            if (observe_row(visits, order, row) == RowSeen::played_before) {
                // Ticks count from 0: a repeat begun at tick 12 leaves ticks 0 to 11, a length of
                // 12. Leaving here keeps the repeated row out of `furthest`.
                check.end_ticks = tick;
                break;
            }
            const std::int32_t position = player::pt_position();
            check.furthest = std::max(check.furthest, position);
            if (position >= end_position) {
                check.reaches_end = true;
            }
            if (player::state.speed == 0) {
                // The tick that sets speed 0 belongs to the song, hence one more than above.
                check.end_ticks = tick + 1;
                break;
            }
        }
    }
    player::state = state;
    player::sound_driver = driver;
    crand::state = random;
    player::published_position.store(published);
    return check;
}

std::string song_end_warning(const SongCheck& check) {
    if (check.reaches_end) {
        return {};
    }
    std::array<char, 64> ends{};
    if (check.end_ticks >= 0) {
        std::snprintf(ends.data(), ends.size(), "it ends after %.2f s",
                      static_cast<double>(check.end_ticks) / player::ticks_per_second);
    } else {
        std::snprintf(ends.data(), ends.size(), "it plays 30 minutes without ending");
    }
    std::string warning = "the song never reaches ";
    warning.append(reach_text(end_position));
    warning.append(", where the show ends: ");
    warning.append(ends.data());
    warning.append(", having gone no further than ");
    warning.append(reach_text(check.furthest));
    warning.append("; the show ends ");
    warning.append(check.end_ticks >= 0 ? "when the song ends" : "only");
    warning.append(", or by Escape");
    return warning;
}

}  // namespace show
