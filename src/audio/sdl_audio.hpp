#pragma once
// The SDL audio driver: opens the device for 16-bit signed mono output at
// 44,100 samples per second with 2,048-sample buffers, fills the SoundDriver
// and clocks the player from the device's fill callback. The only audio file
// that includes an SDL header.
#include <cstdint>
#include <span>

namespace audio {

// Opens the device (paused) and installs the mixer's operations with
// close_output closing the device. 1 on success; 0 with driver_error
// "SDL audio error" and the SoundDriver left as it was.
int sdl_audio_open(int rate);

// Opens the device and prepares the voices: reset_voices,
// set_master_volume(64), start_output. Returns 1 when sound will play. With no
// device it returns 0 but still installs the mixer's operations and prepares
// the voices, says on standard error that the show plays without sound, and
// pt_start then clocks the player from a timer thread in real time.
int pt_init();

// Starts playback at `rate` player ticks per second (50): unpauses the
// device, or starts the timer thread that stands in for it.
void pt_start(int rate);

// Holds playback, for pt_start to take it up again: pauses the device and
// waits for a fill in progress to finish, or stops and joins the timer
// thread. Afterwards nothing runs the player or the mixer until pt_start.
void pt_pause();

// Ends playback for a clean exit: closes the device or stops and joins the
// timer thread. Safe to call more than once, or before pt_start.
void pt_stop();

// The device's fill callback: `len` bytes at `stream`, len / 2 samples.
void sdl_audio_callback(void* userdata, std::uint8_t* stream, int len);

// For programs that play sound but show no window: initialise and shut down
// only the media library's audio part. sdl_audio_start_library returns false
// when the library cannot start, with "WHO: cannot start ..." and the reason
// on standard error.
bool sdl_audio_start_library(const char* who);
void sdl_audio_stop_library();

// The media library's text for its last failure (e.g. why the device did not
// open).
const char* sdl_audio_error();

// A routine the device callback hands each buffer the fill routine has made,
// on the audio thread, before the device takes it; it may change the
// samples. Set it before pt_start; the show leaves it empty. A program that
// plays a song (molvaren-tool play) applies its gain and silences what lies
// past the song's end with it.
void sdl_audio_set_buffer_observer(void (*observer)(std::span<std::int16_t> buffer));

}  // namespace audio
