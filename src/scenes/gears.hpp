#pragma once
// Orbiting gear discs: eleven textured discs swinging into place and turning.
#include <array>
#include <cstdint>

#include "assets/blocks.hpp"
#include "gfx/screen_buffer.hpp"

namespace scenes {

inline std::array<std::uint8_t, 64 * 64> disc_mask{};

void build_disc_mask();

// The disc's texture walk at `angle`, in 16.16 texels: the start of disc row 0,
// the step along a disc row and the step from one disc row's start to the next.
struct DiscSteps {
    std::int32_t u_start, v_start, du, dv, du_row, dv_row;
};
DiscSteps disc_steps(double angle);

// Where draw_gears puts its discs: centre column and row and angle in radians.
struct DiscPlace {
    int x, y;
    double angle;
};
using DiscPlaces = std::array<DiscPlace, 11>;
// Fills `places` in drawing order (centre, inner ring, outer ring) with the
// discs that have arrived by `scene_time`; returns how many (1-11).
int gear_places(std::int32_t scene_time, std::int32_t spin_time, DiscPlaces& places);
// Draws the discs that have arrived by `scene_time`, turned by `spin_time`,
// OR-ing texels of the disc texture `texture` (256 x 256) into `target`.
void draw_gears(gfx::ScreenBuffer& target, std::int32_t scene_time, std::int32_t spin_time,
                const assets::DataBlock& texture);
// Draws the 64 x 64 disc centred on column x, row y, turned by `angle`
// radians: each texel other than 0 under the mask is OR-ed into its pixel.
// Rows outside 0-191 and columns outside 0-319 are left out.
// A texture shorter than 256 x 256 draws nothing.
void draw_disc(gfx::ScreenBuffer& target, int x, int y, double angle, const assets::DataBlock& texture);

}  // namespace scenes
