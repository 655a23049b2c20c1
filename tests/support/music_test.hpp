#pragma once
// Shared set-up for the player and audio tests: start-up state for the player, the
// voices, the mixer and the playback clock, and loading a built module.
#include <cstdint>
#include <vector>

#include "audio/mixer.hpp"
#include "audio/output.hpp"
#include "audio/voices.hpp"
#include "player/player.hpp"
#include "player/sound_driver.hpp"

namespace test {

inline void reset_music() {
    player::state = {};
    player::published_position.store(0);
    audio::voices = {};
    audio::mixer = {};
    audio::output = {};
    player::sound_driver = {};
}

// The show's start-up for sound without a device: the mixer's operations,
// voices reset, master volume 64, the module loaded; the clock at 50 ticks a
// second. `image` must outlive the playing.
inline void load_for_mixing(std::vector<std::uint8_t>& image) {
    reset_music();
    audio::load_for_mixing(image.data());
}

}  // namespace test
