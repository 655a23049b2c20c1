#pragma once
// The glyph strip built into the program: eight glyphs of 32 x 24 grey
// pixels side by side, 256 x 24 pixels in all, row-major, 3 equal bytes per
// pixel. Glyph g covers columns 32g to 32g + 31 of every row. The data file
// glyph_strip.cpp is written by `molvaren-tool make-glyphs`.
#include <array>
#include <cstdint>

namespace scenes {

constexpr int glyph_count = 8;
constexpr int glyph_width = 32;   // pixels
constexpr int glyph_height = 24;  // rows
constexpr int glyph_strip_width = glyph_count * glyph_width;  // 256 pixels
constexpr int glyph_pixel_bytes = 3;
constexpr int glyph_strip_stride = glyph_strip_width * glyph_pixel_bytes;  // 768 bytes per row

using GlyphStrip = std::array<std::uint8_t, glyph_strip_stride * glyph_height>;

extern const GlyphStrip glyph_strip;

}  // namespace scenes
