#pragma once
// Strip scroller: a 47-row band of five 64-pixel tile columns from the strip
// picture, scrolling sideways and bobbing, one column now and then rolling
// in a new tile.
#include <array>
#include <cstdint>

#include "assets/blocks.hpp"
#include "gfx/screen_buffer.hpp"

namespace scenes {

struct StripState {
    std::array<std::int32_t, 5> strip_tiles = {1, 2, 4, 5, 6};
    std::int32_t change_column = 1;
    std::int32_t change_tile = 1;
    std::int32_t strip_tick = 0;
};

inline StripState strips{};

// Draws the band over `target` at `time`; draws one or two numbers from the
// C library's rand() sequence (crand::rand). The tiles come from `picture`,
// the strip picture (448 x 47); without a whole one the state moves on and
// nothing is drawn.
void draw_strips(gfx::ScreenBuffer& target, std::int32_t time, const assets::DataBlock& picture);

}  // namespace scenes
