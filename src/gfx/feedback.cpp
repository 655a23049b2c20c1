#include "gfx/feedback.hpp"

#include <algorithm>
#include <cmath>

#include "gfx/tables.hpp"

namespace gfx {

namespace {

constexpr double radians_per_half_degree = 0.00872664638888889;  // pi / 360 with pi as 3.1415927
constexpr std::int32_t centre_column = 160 * 256;                  // 8.8
constexpr std::int32_t centre_row = 120 * 256;                     // 8.8
constexpr std::int32_t last_source_row = 0xBFFF;                   // 8.8, just below row 192
constexpr std::int32_t last_source_byte = visible_bytes - 1;

}  // namespace

RotozoomSteps rotozoom_steps(int zoom_x, int zoom_y, int angle) {
    const double t = 2 * angle * radians_per_half_degree;
    return {static_cast<std::int32_t>(zoom_x * std::cos(t)), static_cast<std::int32_t>(-zoom_y * std::sin(t)),
            static_cast<std::int32_t>(zoom_x * std::sin(t)), static_cast<std::int32_t>(zoom_y * std::cos(t))};
}

void rotozoom(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int zoom_x,
              int zoom_y, int angle) {
    const auto [col_dx, row_dx, col_dy, row_dy] = rotozoom_steps(zoom_x, zoom_y, angle);

    std::int32_t row_start = centre_row - 160 * row_dx - 120 * row_dy;
    std::int32_t col_start = centre_column - 160 * col_dx - 120 * col_dy;
    for (int y = 0; y < height; ++y) {
        std::int32_t r = row_start;
        std::int32_t c = col_start;
        for (int x = 0; x < width; ++x, ++destination) {
            // Only the row is tested: a column off either side of the row
            // reads into the previous or next row.
            if (r >= 1 && r <= last_source_row) {
                const std::int32_t at = row_offset[static_cast<std::size_t>(r >> 8)] + (c >> 8);
                *destination = source[std::clamp(at, 0, last_source_byte)];
            }
            r += row_dx;
            c += col_dx;
        }
        row_start += row_dy;
        col_start += col_dy;
    }
}

void feedback_zoom(ScreenBuffer& frame, int zoom, int angle, int mode) {
    auto& trail = feedback.trail_buffer;
    if (feedback.feedback_first_use) {
        build_blend_tables();
        trail.fill(0);
        feedback.feedback_first_use = false;
    }
    const BlendTable& table = mode == mode_fifth ? blend_fifth : mode == mode_half ? blend_half : blend_tenth;
    for (int k = 0; k < visible_bytes; ++k) {
        frame[k] = table[trail[k] * 256 + frame[k]];
    }
    rotozoom(trail.data(), frame.data(), screen_width, visible_rows, zoom, zoom, angle);
}

}  // namespace gfx
