#pragma once
// Tile mosaic: a 40 x 24 grid of 8 x 8 dot tiles with random low levels and
// two zooming glyphs from the compiled-in glyph strip.
#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"

namespace scenes {

constexpr int grid_columns = 40;
constexpr int grid_rows = 24;

using CellGrid = std::array<std::uint8_t, grid_columns * grid_rows>;

inline std::array<std::uint8_t, 256 * 64> tile_shades{};
inline CellGrid cell_grid{};

void build_tile_shades();
// Brightness 0-255 of a glyph at fade phase f (0-1022): rising over the first
// 384 units, held, falling from 640 on.
int ramp(int f);
// Step through the glyph per cell, in 1/256 of a glyph pixel, at fade phase f.
int glyph_size(int f);

// What one glyph of a frame shows: glyph number, brightness and size.
struct GlyphStamp {
    int glyph, brightness, size;
};
// The two glyphs of the frame at `time`, in stamping order.
std::array<GlyphStamp, 2> glyph_stamps(std::int32_t time, int glyph_speed);

void stamp_glyph(CellGrid& grid, int glyph, int brightness, int size);
// Overwrites every visible pixel; draws (24 / block_height) x (40 / block_width)
// numbers from crand::rand().
void draw_mosaic(gfx::ScreenBuffer& target, std::int32_t time, int block_width, int block_height, int levels,
                 int glyph_speed);

}  // namespace scenes
