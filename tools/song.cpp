#include "song.hpp"

#include <algorithm>

#include "audio/output.hpp"
#include "crand/crand.hpp"
#include "progress.hpp"
#include "show/timeline.hpp"

namespace tool {

SongWatch start_watch(std::uint32_t start, int repeats) {
    SongWatch watch;
    watch.repeats_left = repeats;
    show::mark_entries_played(watch.rows, start);
    return watch;
}

namespace {

constexpr double tracker_tick_seconds = 2.5;  // a tracker's tick at tempo 1

// The tick has begun a row: true when that ends the song.
bool row_begun(SongWatch& watch, std::int64_t tick, show::RowSeen seen, std::uint32_t order, std::uint32_t row) {
    if (seen == show::RowSeen::played_before) {
        if (watch.repeats_left == 0) {
            watch.end_tick = tick;  // this tick begins the return: not part of the song
            watch.ending = SongEnding::comes_back;
            watch.return_position = static_cast<std::int32_t>(order * 100 + row);
            return true;
        }
        --watch.repeats_left;
        show::start_new_pass(watch.rows, order, row);
        watch.pass_start = tick;
    }
    note_row_differences(watch.differences, order, row);
    return false;
}

}  // namespace

void observe_tick(SongWatch& watch) {
    const std::int64_t tick = watch.ticks++;
    const std::int32_t position = player::pt_position();
    watch.furthest_position = std::max(watch.furthest_position, position);
    if (watch.show_end_tick < 0 && position >= show::end_position) {
        watch.show_end_tick = tick;
    }
    const bool stalled = player::state.speed == 0;
    if (stalled && watch.stall_tick < 0) {
        watch.stall_tick = tick + 1;
        watch.stall_position = position;
    }
    if (watch.end_tick >= 0) {
        return;  // following the song on, past its end
    }
    std::uint32_t order = 0;
    std::uint32_t row = 0;
    if (const show::RowSeen seen = show::observe_row(watch.rows, order, row);
        seen != show::RowSeen::no_new_row && row_begun(watch, tick, seen, order, row)) {
        return;
    }
    watch.last_position = position;
    // A tempo set on a row holds from that row's first tick.
    watch.tempo_seconds += tracker_tick_seconds / player::state.tempo;
    if (stalled) {
        watch.end_tick = tick + 1;
        watch.ending = SongEnding::stalls;
    } else if (tick + 1 - watch.pass_start >= player::longest_song_ticks) {
        watch.end_tick = tick + 1;
        watch.ending = SongEnding::runs_on;
    }
}

void start_at(std::uint32_t start) {
    // Order entry 0 wraps to 2^32 - 1, as after loading.
    player::state.order = start - 1;
    player::state.row = player::last_row;
    player::state.break_row = 0;
}

void load_song(std::uint8_t* image, std::uint32_t start) {
    // The player's random waveform takes the first draws of the program's
    // random sequence, as in a freshly started show: every load starts it
    // afresh.
    crand::state = {};
    audio::load_for_mixing(image);
    start_at(start);
}

SongWatch walk_song(std::vector<std::uint8_t> image, std::uint32_t start, int repeats, bool to_show_end) {
    load_song(image.data(), 0);
    SongWatch watch = start_watch(start, repeats);
    watch.song_entries = player::state.song_length;
    if (start >= watch.song_entries) {
        return watch;
    }
    start_at(start);
    while (!song_ended(watch)) {
        player::pt_tick();
        observe_tick(watch);
    }
    while (to_show_end && watch.show_end_tick < 0 && watch.stall_tick < 0 && watch.ticks < player::longest_song_ticks) {
        player::pt_tick();
        observe_tick(watch);
    }
    return watch;
}

std::string position_text(std::int32_t position) {
    const std::int32_t order = order_of(position);
    return "order " + std::to_string(order) + ", row " + std::to_string(position - order * 100);
}

std::string ending_text(const SongWatch& watch) {
    const std::string at = clock_text(tick_seconds(watch.end_tick), 2);
    switch (watch.ending) {
    case SongEnding::comes_back:
        return "comes back to " + position_text(watch.return_position) + ", at " + at;
    case SongEnding::stalls:
        return "stalls at position " + std::to_string(watch.stall_position) + " (" +
               position_text(watch.stall_position) + ": F00 sets the speed to 0) at " + at;
    case SongEnding::runs_on:
        break;
    }
    return "has neither come back to an order entry nor stalled after " + at;
}

}  // namespace tool
