#pragma once
// The playback clock: the fill routine that the audio device's callback (or
// a tool, a test, or the timer that stands in for a missing device) calls. It
// cuts each buffer at tick boundaries, runs pt_tick before the first sample of
// every tick and mixes each piece with mix_block.
#include <cstdint>
#include <span>

#include "player/player.hpp"

namespace audio {

constexpr int output_rate_default = 44100;  // samples per second
constexpr int buffer_samples = 2048;        // one device buffer, 46.4 ms
// One player tick of sound at that rate: 882 samples, 20 ms.
constexpr int tick_samples = output_rate_default / player::ticks_per_second;

struct OutputState {
    int output_rate = output_rate_default;
    int tick_rate = 0;       // player ticks per second, set when playback starts
    int tick_remaining = 0;  // samples of the current tick still to mix, 0..T
    int write_pos = 0;       // samples written into the current buffer
    // Called right after each pt_tick, before that tick's samples are mixed;
    // tools that log the song per tick set it. The show leaves it empty.
    void (*tick_observer)() = nullptr;
};

inline OutputState output{};

// Fills `out` (any length) with the next samples of the music. Tick k begins
// at sample k x T of the stream, T = output_rate / tick_rate (882 at 50 per
// second); a tick cut by the end of a buffer goes on in the next one. A buffer
// that ends exactly on a tick boundary runs the next tick at its end with an
// empty block and carries the whole tick. With no tick rate set the voices
// are mixed but the player is not run.
void fill_buffer(std::span<std::int16_t> out);

// Installs the mixer's operations in player::sound_driver, taking `rate` as the
// output rate that reset_voices uses. start_output, stop_output and
// close_output do nothing here; the SDL driver replaces close_output.
void install_mixer_driver(int rate);

// What pt_init does after the driver is installed: reset_voices,
// set_master_volume(64), start_output, all through the SoundDriver.
void prepare_voices();

// The show's start-up for sound without a device, from a clean state: player,
// voices, mixer and clock reset, the mixer's operations installed, the voices
// prepared, `image` loaded in place (it must outlive the playing, with one
// readable byte after it) and the clock set to 50 ticks a second. Returns
// pt_load's result.
int load_for_mixing(std::uint8_t* image);

}  // namespace audio
