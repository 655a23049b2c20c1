#pragma once
// Orbiting gear discs: eleven textured discs swinging into place and turning.
#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"

namespace scenes {

inline std::array<std::uint8_t, 64 * 64> disc_mask{};

void build_disc_mask();
// Draws the discs that have arrived by `scene_time`, turned by `spin_time`,
// OR-ing disc texels into `target`. Reads the disc texture from show::data.
void draw_gears(gfx::ScreenBuffer& target, std::int32_t scene_time, std::int32_t spin_time);
void draw_disc(gfx::ScreenBuffer& target, int x, int y, double angle);

}  // namespace scenes
