/*
 * Plays the song and updates the scenes on a simulated clock until a start point is reached, then
 * hands the pending update over to real time. run_ahead steps tick by tick: it fills sound buffers
 * until the tick has begun, reads the position logged for it, and runs the start-up wait or the
 * frame clock. The functions after it derive the stream offset, leftover sound and real clock from
 * the RunAhead it leaves, so they need a run that reached its start.
 */
#include "show/run_ahead.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>

#include "audio/output.hpp"
#include "player/player.hpp"
#include "show/timeline.hpp"

namespace show {

namespace {

constexpr std::int32_t last_order = 127;

// The run whose ticks the fill routine's observer logs.
RunAhead* logged = nullptr;

// The observer takes no argument, so it finds its run through `logged`, which must be set while
// ticks are being logged; this allows one run at a time.
void log_tick() { logged->positions.push_back(player::pt_position()); }

// Runs the fill routine, a device buffer at a time, until tick `tick` has begun.
void fill_until_tick(RunAhead& run, std::int64_t tick) {
    static_assert(std::tuple_size_v<decltype(run.last_buffer)> == audio::buffer_samples);
    // Filling goes on while size equals `tick`, so positions[tick] exists afterwards. A buffer
    // spans more than two ticks, so later ones may already be logged, and the player's current
    // position can be ahead of the tick being simulated.
    while (static_cast<std::int64_t>(run.positions.size()) <= tick) {
        audio::fill_buffer(run.last_buffer);
        run.samples += audio::buffer_samples;
    }
}

bool read_number(std::string_view text, std::int32_t highest, std::int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x" fails, as does the empty row in "16:".
    return error == std::errc{} && end == text.data() + text.size() && !text.empty() && value >= 0 &&
           value <= highest;
}

// `"TEXT": what`, built by appending: gcc 12 at -O3 warns of an overlap in
// the operator+ chain that would read the same.
std::string quoted(std::string_view text, const char* what) {
    std::string message = "\"";
    message.append(text);
    message.append("\": ");
    message.append(what);
    return message;
}

// Rounds down for negatives too: -37 gives order -1, where plain division would give 0 and count
// it as part of the first order entry.
std::int32_t order_of(std::int32_t position) { return (position < 0 ? position - 99 : position) / 100; }

}  // namespace

bool parse_start_point(std::string_view text, StartPoint& start, std::string& problem) {
    const std::size_t colon = text.find(':');
    const std::string_view order = text.substr(0, colon);
    if (!read_number(order, last_order, start.order)) {
        problem = quoted(text, "the order entry must be a whole number from 0 to 127");
        return false;
    }
    start.row = 0;
    if (colon != std::string_view::npos &&
        !read_number(text.substr(colon + 1), static_cast<std::int32_t>(player::last_row), start.row)) {
        problem = quoted(text, "the row must be a whole number from 0 to 63");
        return false;
    }
    return true;
}

bool start_reached(std::int32_t position, StartPoint start) {
    // For start 17:45, 1745 and 1750 match but 1800 does not: a song that leaves the order entry
    // early has not reached the start.
    return order_of(position) == start.order && position - start.order * 100 >= start.row;
}

bool run_ahead(RunAhead& run, StartPoint start) {
    logged = &run;
    void (*const observer)() = audio::output.tick_observer;
    const int tick_rate = audio::output.tick_rate;
    audio::output.tick_observer = log_tick;
    audio::output.tick_rate = player::ticks_per_second;
    run.positions.reserve(static_cast<std::size_t>(player::longest_song_ticks) + 8);

    bool reached = false;
    bool started = false;
    for (run.tick = 0; run.tick < player::longest_song_ticks && !timeline.end_requested; ++run.tick) {
        fill_until_tick(run, run.tick);
        const auto now = static_cast<std::uint32_t>(run.tick * player::tick_ms);
        if (!started) {
            // The start-up wait: the clock starts at the tick that begins the first row.
            started = start_wait_over(run.positions[static_cast<std::size_t>(run.tick)], now);
            // Reset at each waiting tick, the starting one included. If the wait ends at tick 0,
            // the first update comes at tick 2.
            run.clock = {now, 0, 0, 0};
            continue;
        }
        if (!tick_frame_clock(run.clock, now)) {
            continue;
        }
        const std::int32_t position = run.positions[static_cast<std::size_t>(run.tick)];
        // Tested before drawing, so the pending update is left out of `updates` and `furthest`,
        // and the caller must draw it.
        if (start_reached(position, start)) {
            reached = true;  // left for the show to draw
            break;
        }
        run.furthest = std::max(run.furthest, position);
        update_timeline(position, run.clock.frame_time, run.clock.anim_advance);
        ++run.updates;
    }
    audio::output.tick_observer = observer;
    audio::output.tick_rate = tick_rate;
    logged = nullptr;
    return reached;
}

std::int64_t pending_update_sample(const RunAhead& run) { return run.tick * audio::tick_samples; }

std::span<const std::int16_t> sound_made_ahead(const RunAhead& run) {
    // The bracket is the stream index of the last buffer's first sample. With tick 2 pending after
    // one buffer, 1764 - 0 leaves the final 284 samples.
    const std::int64_t from = pending_update_sample(run) - (run.samples - audio::buffer_samples);
    return std::span<const std::int16_t>(run.last_buffer).subspan(static_cast<std::size_t>(from));
}

FrameClock clock_going_on(const RunAhead& run, std::uint32_t now_ms) {
    FrameClock clock = run.clock;
    const auto simulated_ms = static_cast<std::uint32_t>(run.tick * player::tick_ms) - run.clock.clock_start;
    // Keeps the elapsed time: with 1040 ms simulated and now_ms 5000, the start becomes 3960, so
    // frame_time_at still gives 52. A start below zero wraps and cancels out there.
    clock.clock_start = now_ms - simulated_ms;
    return clock;
}

std::string reach_text(std::int32_t position) {
    const std::int32_t order = order_of(position);
    return "position " + std::to_string(position) + " (order " + std::to_string(order) + ", row " +
           std::to_string(position - order * 100) + ")";
}

}  // namespace show
