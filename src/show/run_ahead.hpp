#pragma once
// Starting the show anywhere: the song and the scenes are run ahead, without
// sound or presentation and as fast as the machine goes, on the simulated
// clock of the offline capture (2,048-sample buffers back to back, tick k at
// k x 20 ms, an update every two periods seeing the position of the tick
// that began at or before its time), to the first scene update that reaches
// the start. Every picture and sample from there on is the one the whole
// show makes at the same update.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "show/present.hpp"

namespace show {

// Where to start: order entry `order`, row `row` (0 for a plain ORDER).
struct StartPoint {
    std::int32_t order = 0;
    std::int32_t row = 0;
};

// Reads "ORDER" or "ORDER:ROW" (ORDER 0..127, ROW 0..63). False, with what is
// wrong in `problem`, for anything else.
bool parse_start_point(std::string_view text, StartPoint& start, std::string& problem);

// An update that sees `position` has reached `start`: a row of the start's
// order entry at or after the start's row.
bool start_reached(std::int32_t position, StartPoint start);

// The run ahead so far; left at the first update that reaches the start.
struct RunAhead {
    std::vector<std::int32_t> positions;  // the song position after each tick
    std::int64_t tick = 0;                // the tick of the pending update
    FrameClock clock{};                   // on simulated milliseconds, tick x 20
    std::int64_t updates = 0;             // updates drawn before it
    std::int32_t furthest = -1;           // the highest position an update saw
    std::array<std::int16_t, 2048> last_buffer{};  // the last device buffer made
    std::int64_t samples = 0;                      // samples made, the last buffer's included
};

// With the module loaded and the mixer's voices ready, the sound device
// still paused: plays the song from its start through the fill routine (the
// sound is dropped) and draws every scene update before the first that
// reaches `start`, presenting nothing. True with `run` at that update, not
// yet drawn; its position is run.positions[run.tick] and its clock
// run.clock, as tick_frame_clock left it for that update. The sound from
// that update's time on begins in run.last_buffer. False when the show ends (or 30 minutes of music pass) first:
// run.furthest tells how far the song went.
bool run_ahead(RunAhead& run, StartPoint start);

// Going on in real time from a run that reached its start: the pending
// update's first sample in the stream (its tick x 882), the sound already
// made from there on (the end of run.last_buffer), and the frame clock moved
// so that `now_ms` is the pending update's time.
std::int64_t pending_update_sample(const RunAhead& run);
std::span<const std::int16_t> sound_made_ahead(const RunAhead& run);
FrameClock clock_going_on(const RunAhead& run, std::uint32_t now_ms);

// "position 1745 (order 17, row 45)".
std::string reach_text(std::int32_t position);

}  // namespace show
