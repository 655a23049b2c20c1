// Fuzzes the module path of the show with arbitrary bytes: the checks a module
// passes at load time, then, for an image that passes them, the loader on a
// copy with one readable byte after it (as the data loader leaves it), and
// some thousands of ticks of the player mixed through the real fill routine.
// Whatever passes the checks must load, play and mix without a fault, and the
// song position must stay near a real order entry and row: jumps and loops
// report order xx - 1 (up to 254, or -1) and a row just before their target
// (-1 or a little below, when loops chain within one row) until the next row.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/mixer.hpp"
#include "audio/output.hpp"
#include "audio/voices.hpp"
#include "player/player.hpp"
#include "player/sound_driver.hpp"

namespace {

// The output rate only scales the voices' steps (the periods already reach
// every kind of step); at 8,000 samples per second a tick is 160 samples, so
// the 40 seconds of music each input plays stay cheap enough to fuzz.
constexpr int output_rate = 8000;
constexpr int ticks_to_play = 2000;
constexpr int tick_samples = output_rate / player::ticks_per_second;
constexpr std::int32_t lowest_position = -200;
constexpr std::int32_t highest_position = 254 * 100 + 63;

// Buffer lengths taken in turn: the device's own, ones shorter than a tick,
// one that ends exactly on a tick boundary, and an empty one.
constexpr std::size_t buffer_lengths[] = {2048, 1, 159, 160, 0, 4096, 2047, 300};
constexpr std::size_t longest_buffer = 4096;

std::int16_t out[longest_buffer];

void fail(const char* what, std::int32_t value) {
    std::fprintf(stderr, "module fuzzer: %s (%d)\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string reason;
    if (!player::check_module({bytes, size}, reason)) {
        return 0;
    }
    // The loader converts the patterns in place, so it works on a copy; the
    // byte after the image is the one the data loader also provides.
    auto* image = static_cast<std::uint8_t*>(std::malloc(size + 1));
    std::memcpy(image, bytes, size);
    image[size] = 0;

    player::state = {};
    audio::voices = {};
    audio::output = {};
    audio::install_mixer_driver(output_rate);
    audio::prepare_voices();
    if (player::pt_load(image) != 1) {
        fail("a module that passed the checks failed to load", 0);
    }
    audio::output.tick_rate = player::ticks_per_second;

    std::size_t turn = 0;
    for (long mixed = 0; mixed < long{ticks_to_play} * tick_samples; ++turn) {
        const std::size_t length = buffer_lengths[turn % std::size(buffer_lengths)];
        audio::fill_buffer({out, length});
        mixed += static_cast<long>(length);
        const std::int32_t position = player::pt_position();
        if (position < lowest_position || position > highest_position) {
            fail("song position outside the song", position);
        }
    }
    std::free(image);
    return 0;
}
