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

// The glyphs as make-glyphs renders them: one grey value per pixel, each
// glyph's 24 rows of 32 values in turn.
using GlyphGrey = std::array<std::uint8_t, glyph_count * glyph_height * glyph_width>;

// The strip's layout of `grey`: the glyphs side by side, every value three times.
constexpr GlyphStrip widen_glyphs(const GlyphGrey& grey) {
    GlyphStrip strip{};
    for (int g = 0; g < glyph_count; ++g) {
        for (int y = 0; y < glyph_height; ++y) {
            for (int x = 0; x < glyph_width; ++x) {
                const std::uint8_t value = grey[(g * glyph_height + y) * glyph_width + x];
                const int at = y * glyph_strip_stride + (g * glyph_width + x) * glyph_pixel_bytes;
                for (int b = 0; b < glyph_pixel_bytes; ++b) {
                    strip[at + b] = value;
                }
            }
        }
    }
    return strip;
}

}  // namespace scenes
