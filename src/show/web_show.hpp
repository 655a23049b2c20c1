#pragma once
// The show in a web page. A page cannot block, so the show's main loop is
// turned inside out: the page calls molvaren_frame once per animation frame
// of the browser, and each call is one pass of the desktop loop (input taken
// since the last pass, the frame clock, the scene update when due, the
// presentation, the end). The page hands over the data files, the input
// events and the time, and takes the window's picture as RGBA pixels; sound
// goes through the web audio driver (audio/web_audio.hpp).
//
// No browser header, so the same file builds and is tested natively.
#include <cstdint>

#include "show/present.hpp"

namespace show {

// What molvaren_frame reports, as bits.
constexpr int frame_running = 1;      // the show goes on; call again next frame
constexpr int frame_new_picture = 2;  // molvaren_pixels holds a new picture

constexpr int rgba_bytes = 4;
constexpr int window_pixels = window_width * window_height;

// The page calls these by their plain names: C linkage, no mangling.
extern "C" {

// The eleven data files the page must place in "data/" before molvaren_load,
// by index 0..10.
int molvaren_data_file_count();
const char* molvaren_data_file_name(int index);

// The start-up up to the music: loads and checks "data/" (each bad file named
// on standard error, then "Problem loading datas" on standard output), builds
// the tables, prepares the sound, loads the module and shows a black window
// with the plain ramp. 0 when ready, 1 when the data could not be used.
// Called again, it stops any show of the earlier load and replaces its data
// blocks; the scenes' state carries over, so the page gives every show a
// fresh instance of the program.
int molvaren_load();

// The same with `song` (a path, or empty for the data set's own module) in
// place of data/tehas2.mod, checked as the desktop show checks it: a module
// the player cannot use is refused with the reason on standard error
// ("NAME: ..."); a song that never reaches the show's end gets a warning
// there ("molvaren: warning: ...") and the show then ends when the song
// ends. molvaren_load is molvaren_load_song("").
int molvaren_load_song(const char* song);

// After a load, before the start: runs the show ahead, unseen and unheard,
// to `start` ("ORDER" or "ORDER:ROW"), so that molvaren_start goes on from
// there. 0 when it got there; 2 when `start` is not a start point or the
// show never gets there, said on standard error ("molvaren: #start=...").
int molvaren_run_ahead(const char* start);

// Starts the music, with sound through the page's audio context when `sound`
// is not 0 or on the timer clock otherwise, and the start-up wait for the
// song's first row. `now_ms` is the page's clock in milliseconds; `heard_now`
// the sound clock in seconds (the audio context's time of what is heard now,
// or the page's clock in seconds without sound).
// After molvaren_run_ahead the clock and the sound go on from there at once,
// and the first update is drawn: the result is then what molvaren_frame
// gives for a pass that presented it.
// Does nothing (and returns 0) unless molvaren_load succeeded and the show
// has not started.
int molvaren_start(int sound, double now_ms, double heard_now);

// The page's audio context came up after the show started on the timer
// clock: its sound joins from here, at the song position being shown (see
// audio::web_audio_join). `timer_now` is the timer clock's time (the page's
// clock in seconds) and `context_now` the same moment on the context's sound
// clock; later passes give the context's time as `heard_now`. Returns the
// index in the sound's stream of the first sample the context will ask for,
// or -1 when the show does not play on the timer.
double molvaren_join_sound(double timer_now, double context_now);

// One pass of the show's loop at `now_ms` with the sound heard at
// `heard_now`. Returns frame_running while the show goes on, with
// frame_new_picture added when the pass presented a new picture. The pass
// that ends the show (Escape, a mouse button, the last scene) presents its
// picture first, then stops the music and returns without frame_running.
int molvaren_frame(double now_ms, double heard_now);

// Input since the last pass: a key press (`escape` not 0 for Escape) and a
// mouse-button press. Escape and any button end the show at the next pass;
// other keys are ignored.
void molvaren_key_down(int escape);
void molvaren_button_down();

// The rehearsal keys. Space: pauses the picture, the frame clock and the
// sound (the page suspends its audio context), or goes on; 1 when paused
// now, 0 when going on, -1 when no show runs. Right and Left (`step` +1 or
// -1): the show starts afresh and runs ahead to the first update of the
// next or the previous scene range of the score, as --rehearse does on the
// desktop, and goes on from there (still paused when it was); the update is
// drawn. 1 when it jumped; 0 when it stayed (Right in the last range, or a
// range the song never reaches, said on standard error); -1 when no show runs.
int molvaren_pause(double now_ms, double heard_now);
int molvaren_jump(int step, double now_ms, double heard_now);

// The page's title while rehearsing, as the desktop window's with
// --rehearse: "Molvaren by Zon & Quendrell: order 16, row 4, scene 8 of 10
// (...)" for the position shown, ", paused" before the scene while paused.
const char* molvaren_title();

// The window: 640 x 480 RGBA pixels, rows top to bottom, the palette applied.
const std::uint8_t* molvaren_pixels();

// The song position and the tick (from the start of the song) of the latest
// scene update: what the picture shows. Before the first update, the
// position before the first tick and -1.
std::int32_t molvaren_position();
double molvaren_tick();

// The song position the player has reached: the sound made so far, ahead of
// what is heard.
std::int32_t molvaren_made_position();

// What the window presents, for the page's tests: the screen shown (320 x 256
// palette indices, rows 0-191 presented) and the grey ramp in force.
const std::uint8_t* molvaren_shown_screen();
int molvaren_palette_gain();
int molvaren_palette_offset();

}  // extern "C"

}  // namespace show
