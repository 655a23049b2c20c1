#pragma once
// The whole show without media library, window or device, on a simulated
// clock, through the show's own start-up, tables, timeline, scenes, player,
// mixer and fill routine. Every run gives the same bytes on every machine:
//
//   - the fill routine is called with 2,048-sample buffers back to back, as the
//     audio device would call it;
//   - tick k begins at sample k x 882 (k x 20 ms); the frame clock starts at
//     the first tick whose song position releases the show's start-up wait;
//   - the show's own frame clock then runs on the ticks' times, so scene
//     updates fall every two 20 ms periods, and each update sees the position
//     the last tick that began at or before its time left behind;
//   - the run ends at the update where the timeline ends the show.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/output.hpp"
#include "gfx/screen_buffer.hpp"
#include "show/present.hpp"
#include "show/run_ahead.hpp"
#include "wav.hpp"

namespace tool {

// What one scene update did.
struct Update {
    std::int64_t index;  // 0 for the first update
    std::int32_t position, frame_time, anim_advance;
    bool aux;          // aux_screen shown, else main_screen
    int gain, offset;  // the palette in force
};

struct HeadlessRun {
    WavFile sound;                       // every buffer the fill routine made
    std::vector<double> wall_ms, cpu_ms;  // each fill call's time, on the wall clock and in processor time
    std::vector<std::int32_t> positions;  // the song position after each tick
    show::FrameClock clock{};
    std::int64_t tick = 0;         // the tick of the latest update (or of the clock's start)
    std::int64_t updates = 0;      // updates drawn
    std::int32_t position = 0;     // the song position at the latest update
};

// The show's start-up as run_show does it, but with the mixer's own
// operations instead of a device and the sound going to `run.sound` (open):
// the data from `data_dir`, the tables, the module, then the start-up wait.
// False, with the reason on standard error, when the data cannot be loaded
// or the song never starts its first row.
bool start_headless(HeadlessRun& run, const std::string& data_dir, const char* command);

// As start_headless, but then runs the show ahead (show::run_ahead) to the
// first update that reaches `start`, writing nothing, and leaves that update
// pending: draw it with draw_update before calling next_update. Nothing is
// written to `run.sound`, which need not be open yet: the sound from the
// update's time on, up to where the run ahead stopped, is left in
// `pending_sound` for the caller to write first. Returns false with the
// reason on standard error when the data cannot be loaded; `reached` false
// when the show ends (or 30 minutes pass) first, with `furthest` the highest
// position an update saw.
bool start_headless_at(HeadlessRun& run, const std::string& data_dir, const char* command, show::StartPoint start,
                       bool& reached, std::vector<std::int16_t>& pending_sound, std::int32_t& furthest);

// Runs on to the next scene update, mixing the sound up to its tick, but
// does not draw it. False after the update that ended the show, or when the
// song played 30 minutes without reaching the end (said on standard error).
bool next_update(HeadlessRun& run, const char* command);

// The sample of the sound at which the pending update happens.
inline std::int64_t update_sample(const HeadlessRun& run) { return run.tick * audio::tick_samples; }

// Draws the pending update through the timeline and returns what it did;
// show::shown_picture() is its picture.
Update draw_update(HeadlessRun& run);

// True once the timeline has ended the show.
bool show_ended();

// The fill routine's time per buffer against the 46.4 ms a buffer lasts, on
// standard error.
void report_fill_times(const HeadlessRun& run, const char* command);

}  // namespace tool
