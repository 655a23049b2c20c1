/*
 * Cuts every output buffer at tick boundaries, so that what the player asks of the voices takes
 * effect at an exact sample. The place within a tick is kept in `output` between calls, which lets
 * buffers and ticks differ in length. The player reaches the voices through the driver table
 * filled here, so that table must be installed before the voices are prepared.
 */
#include "audio/output.hpp"

#include <algorithm>

#include "audio/mixer.hpp"
#include "audio/voices.hpp"
#include "player/player.hpp"
#include "player/sound_driver.hpp"

namespace audio {

namespace {

constexpr int start_master_volume = 64;

// prepare_voices calls start_output without a null check, so the slot needs a function.
void do_nothing() {}

// Reads the rate when called, so output_rate must be set before the first reset.
void reset_at_output_rate() { reset_voices(output.output_rate); }

void run_tick() {
    player::pt_tick();
    if (output.tick_observer != nullptr) {
        output.tick_observer();
    }
}

void mix_piece(std::span<std::int16_t> out, int from, int count) {
    mix_block(out.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
}

}  // namespace

void fill_buffer(std::span<std::int16_t> out) {
    const int n = static_cast<int>(out.size());
    if (output.tick_rate <= 0) {
        mix_block(out);
        return;
    }
    const int tick_length = output.output_rate / output.tick_rate;
    output.write_pos = 0;
    // The rest of the tick begun in the previous buffer; no tick runs for it.
    // A buffer shorter than that rest takes what fits and carries the others.
    if (output.tick_remaining != 0) {
        const int piece = std::min(output.tick_remaining, n);
        mix_piece(out, 0, piece);
        output.write_pos = piece;
        output.tick_remaining -= piece;
        if (output.tick_remaining != 0) {
            return;
        }
    }
    // With 882-sample ticks, a first buffer of 2,048 starts ticks at 0 and 882, then a third at
    // 1,764 with 284 samples; 598 carry over.
    while (output.write_pos + tick_length <= n) {
        run_tick();
        mix_piece(out, output.write_pos, tick_length);
        output.write_pos += tick_length;
    }
    // The next tick always starts here, even with no room left for it.
    const int rest = n - output.write_pos;
    run_tick();
    mix_piece(out, output.write_pos, rest);
    // rest is below tick_length, so this is never 0 and the next call resumes this tick instead of
    // running another.
    output.tick_remaining = tick_length - rest;
}

void install_mixer_driver(int rate) {
    output.output_rate = rate;
    // Overwrites close_output and driver_name too, so a device driver must set its own afterwards.
    player::SoundDriver& driver = player::sound_driver;
    driver.register_sample = register_sample;
    driver.select_voice = select_voice;
    driver.voice_sample = voice_sample;
    driver.voice_period = voice_period;
    driver.voice_volume = voice_volume;
    driver.voice_panning = voice_panning;
    driver.voice_offset = voice_offset;
    driver.set_master_volume = set_master_volume;
    driver.set_voice_count = set_voice_count;
    driver.reset_voices = reset_at_output_rate;
    driver.start_output = do_nothing;
    driver.stop_output = do_nothing;
    driver.close_output = do_nothing;
    driver.driver_name = "software mixer";
    driver.driver_error = "";
}

void prepare_voices() {
    player::sound_driver.reset_voices();
    player::sound_driver.set_master_volume(start_master_volume);
    player::sound_driver.start_output();
}

int load_for_mixing(std::uint8_t* image) {
    player::state = {};
    voices = {};
    mixer = {};
    // Clears the rates as well, so it has to come before the install and the tick rate below.
    output = {};
    install_mixer_driver(output_rate_default);
    prepare_voices();
    const int loaded = player::pt_load(image);
    output.tick_rate = player::ticks_per_second;
    return loaded;
}

}  // namespace audio
