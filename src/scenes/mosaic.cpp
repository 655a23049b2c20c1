#include "scenes/mosaic.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "crand/crand.hpp"
#include "scenes/glyph_strip.hpp"
#include "scenes/single_precision.hpp"

namespace scenes {

namespace {

constexpr int tile_size = 8;                 // pixels square
constexpr int tile_bytes = tile_size * tile_size;
constexpr int shade_levels = 16;
constexpr int top_level = 15;
constexpr int glyph_cycle = 1023;            // phase units of one fade cycle
constexpr int glyph_turn = 1024;             // phase units per glyph number
constexpr int glyph_lead = 256;              // the first glyph runs this far ahead
constexpr double pi_over_256 = 0.01227184630308513;

// The glyph position in 1/256 of a glyph pixel, anchored so that glyph row 12,
// column 14 stays on cell row 12, column 18 at every size.
constexpr int anchor_y = 12 * 256;  // 3072
constexpr int anchor_x = 14 * 256;  // 3584
constexpr int anchor_row = 12;
constexpr int anchor_column = 18;
constexpr int glyph_y_end = glyph_height * 256;  // 6144, first position past the glyph
constexpr int glyph_x_end = glyph_width * 256;   // 8192

}  // namespace

void build_tile_shades() {
    for (int s = 0; s < shade_levels; ++s) {
        // B and R are held in single precision; the shade itself is worked out in double.
        const double brightness = round_to_single(1.1 + 0.1 * s);
        for (int j = 0; j < shade_levels; ++j) {
            std::uint8_t* tile = tile_shades.data() + (16 * s + j) * tile_bytes;
            for (int k = 0; k < tile_size; ++k) {
                for (int l = 0; l < tile_size; ++l) {
                    const int square = (k - 4) * (k - 4) + (l - 4) * (l - 4);
                    const double distance = round_to_single(std::sqrt(static_cast<double>(square)));
                    const double v = (brightness - 0.25 * distance - (16 - j) * brightness * 0.0625) * 256 * 2;
                    tile[8 * k + l] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
                }
            }
        }
    }
}

void stamp_glyph(CellGrid& grid, int glyph, int brightness, int size) {
    // Only glyphs 0-7 exist; the callers pass a number taken mod 8.
    const std::uint8_t* strip = glyph_strip.data() + (glyph & (glyph_count - 1)) * glyph_width * glyph_pixel_bytes;
    int gy = anchor_y - anchor_row * size;
    for (int i = 0; i < grid_rows; ++i, gy += size) {
        if (gy < 0 || gy >= glyph_y_end) {
            continue;
        }
        const std::uint8_t* glyph_row = strip + (gy >> 8) * glyph_strip_stride;
        std::uint8_t* cells = grid.data() + i * grid_columns;
        int gx = anchor_x - anchor_column * size;
        for (int c = 0; c < grid_columns; ++c, gx += size) {
            if (gx < 0 || gx >= glyph_x_end) {
                continue;
            }
            const int level = glyph_row[(gx >> 8) * glyph_pixel_bytes] >> 4;
            const int sum = cells[c] + ((level * brightness) >> 8);
            cells[c] = static_cast<std::uint8_t>(sum > top_level ? top_level : sum);
        }
    }
}

int ramp(int f) {
    if (f < 384) {
        return f * 256 / 384;
    }
    if (f < 640) {
        return 255;
    }
    return (glyph_cycle - f) * 256 / 384;
}

int glyph_size(int f) {
    return static_cast<int>(156 * std::sin((glyph_cycle - f) * pi_over_256) + 202);
}

std::array<GlyphStamp, 2> glyph_stamps(std::int32_t time, int glyph_speed) {
    // Wide enough that no time of a run overflows.
    const std::int64_t phase = static_cast<std::int64_t>(time) * glyph_speed;
    const std::int64_t p = phase + glyph_lead;
    const int f1 = static_cast<int>(p % glyph_cycle);
    const int f2 = static_cast<int>(phase % glyph_cycle);
    return {{{static_cast<int>((p / glyph_turn + 1) % glyph_count), ramp(f1), glyph_size(f1)},
             {static_cast<int>((phase / glyph_turn) % glyph_count), ramp(f2), glyph_size(f2)}}};
}

void draw_mosaic(gfx::ScreenBuffer& target, std::int32_t time, int block_width, int block_height, int levels,
                 int glyph_speed) {
    // Sizes below one cell and fewer than one level would divide by zero.
    block_width = std::max(block_width, 1);
    block_height = std::max(block_height, 1);
    levels = std::max(levels, 1);

    cell_grid.fill(0);
    const int block_rows = grid_rows / block_height;
    const int block_columns = grid_columns / block_width;
    for (int br = 0; br < block_rows; ++br) {
        for (int bc = 0; bc < block_columns; ++bc) {
            const auto level = static_cast<std::uint8_t>(crand::rand() % levels);
            for (int r = br * block_height; r < (br + 1) * block_height; ++r) {
                std::memset(cell_grid.data() + r * grid_columns + bc * block_width, level,
                            static_cast<std::size_t>(block_width));
            }
        }
    }

    for (const GlyphStamp& stamp : glyph_stamps(time, glyph_speed)) {
        stamp_glyph(cell_grid, stamp.glyph, stamp.brightness, stamp.size);
    }

    for (int r = 0; r < grid_rows; ++r) {
        const std::uint8_t* cells = cell_grid.data() + r * grid_columns;
        std::uint8_t* rows = target.data() + r * tile_size * gfx::screen_width;
        for (int k = 0; k < tile_size; ++k) {
            std::uint8_t* line = rows + k * gfx::screen_width;
            for (int c = 0; c < grid_columns; ++c) {
                std::memcpy(line + c * tile_size, tile_shades.data() + cells[c] * tile_bytes + k * tile_size, tile_size);
            }
        }
    }
}

}  // namespace scenes
