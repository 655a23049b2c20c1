#pragma once
// The show's presentation, palette, frame clock and input rules, free of the
// media library so they run headless: the SDL driver (sdl_show.cpp) feeds them
// a locked surface's pixels, the tick count and the event fields.
#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"
#include "player/player.hpp"

namespace show {

// The window: 640 x 480 at 8 bits per pixel. Each picture row becomes two
// surface rows of doubled pixels, 384 rows centred between 48-row black bars.
constexpr int window_width = 640;
constexpr int window_height = 480;
constexpr int window_depth = 8;
constexpr int bar_rows = 48;
constexpr int picture_top = bar_rows;                                  // first surface row of the picture
constexpr int picture_end = bar_rows + 2 * gfx::visible_rows;          // 432, first row of the lower bar
static_assert(picture_end + bar_rows == window_height);
static_assert(2 * gfx::screen_width == window_width);

// Writes the 192 visible rows of `screen` into surface pixel memory whose rows
// start `pitch` bytes apart (pitch >= 640): picture row y goes to surface row
// 48 + 2y with every pixel doubled, and again to row 49 + 2y at half the
// palette index. Rows 0-47 and 432-479 are not touched.
void present_frame(const gfx::ScreenBuffer& screen, std::uint8_t* pixels, int pitch);

// One palette entry as the media library takes it: red, green, blue and a
// fourth byte that stays 0.
struct PaletteEntry {
    std::uint8_t r, g, b, unused;
};
using GreyPalette = std::array<PaletteEntry, 256>;

// The plain ramp and the contrast ramp, the only two the show uses.
constexpr int plain_gain = 1, plain_offset = 0;
constexpr int contrast_gain = 16, contrast_offset = 1920;

// Fills `palette` with the grey ramp level = i * gain - offset, clamped to
// 0..255, for every entry i.
void fill_grey_ramp(GreyPalette& palette, int gain, int offset);

// The frame clock counts whole periods from its start, each as long as a
// player tick (20 ms); the scenes are updated at most once per two periods
// (40 ms), and the periods elapsed are converted into frames of a
// 30-per-second animation clock.
constexpr std::int32_t update_periods = 2;
constexpr std::int32_t animation_rate = 30;  // frames per second

struct FrameClock {
    std::uint32_t clock_start;  // ticks (ms) when the clock started
    std::int32_t frame_time;    // whole periods since clock_start
    std::int32_t last_update;   // frame_time of the previous update, 0 before the first
    std::int32_t anim_advance;  // animation frames to move at this update
};

// Periods since `clock_start` at tick count `now`, unsigned arithmetic so the
// 49-day wrap of the tick counter does no harm.
std::int32_t frame_time_at(std::uint32_t now, std::uint32_t clock_start);

// True once at least two whole periods have passed since the last update.
bool update_due(std::int32_t frame_time, std::int32_t last_update);

// Animation frames for the periods since the last update: 2 and 3 periods
// give 1, 4 give 2, 5 give 3.
std::int32_t anim_advance_for(std::int32_t frame_time, std::int32_t last_update);

// Advances `clock` to tick count `now`. Returns true when an update is due,
// in which case `anim_advance` and `last_update` have been set for it.
bool tick_frame_clock(FrameClock& clock, std::uint32_t now);

// The event fields the show looks at, with the media library's values.
constexpr int event_key_down = 2;           // SDL_KEYDOWN
constexpr int event_mouse_button_down = 5;  // SDL_MOUSEBUTTONDOWN
constexpr int key_escape = 27;              // SDLK_ESCAPE

// True for the events that end the show: a press of Escape and a press of
// any mouse button. Everything else, the window's close request included, is
// ignored. `key` is read only for key presses.
bool event_ends_show(int type, int key);

// The start-up wait is over once the song position, taken as an unsigned
// number, is at most 100: the first row of the song has started. The position
// before the first tick is negative and keeps the wait going.
bool song_started(std::int32_t position);

// The position the player reports after loading, before its first tick.
constexpr std::int32_t position_before_first_tick = -37;
// Real time after which the start-up wait gives up waiting for the first row.
constexpr std::uint32_t start_wait_limit_ms = 1000;

// Whether the start-up wait is over, `waited_ms` after the music was started.
// Normally that is song_started. A song that jumps or breaks on its very first
// row never reports a row of order 0, so the wait also ends once the first
// tick has moved the position anywhere else, and in any case after
// start_wait_limit_ms (a song frozen on a first row that jumps to itself).
bool start_wait_over(std::int32_t position, std::uint32_t waited_ms);

}  // namespace show
