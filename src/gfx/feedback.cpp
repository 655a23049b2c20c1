/*
 * Leaves moving trails on the picture by mixing each frame with a turned and scaled copy of the
 * frames before it. feedback_zoom looks up every pixel of trail and frame in a blend table, writes
 * the mix into the frame, then has rotozoom redraw that frame into the trail for the next call.
 * rotozoom also reads row_offset, which build_blend_tables fills, so the tables must exist before
 * it is called on its own.
 */
#include "gfx/feedback.hpp"

#include <algorithm>
#include <cmath>

namespace gfx {

void build_blend_tables() {
    for (int t = 0; t < 256; ++t) {
        // Each term is divided on its own: t = 255 keeps 229, t = 10 keeps 9.
        const int kept = t * 90 / 100;
        // The trail's value selects the row of 256 and the frame's value the entry. Trail 100 with
        // frame 50 gives 90 + 10 = 100 by fifths, 75 by halves and 95 by tenths. Fifths need the
        // cap, since 229 + 51 is 280; halves reach 254 at most.
        for (int f = 0; f < 256; ++f) {
            const int i = t * 256 + f;
            blend_fifth[i] = static_cast<std::uint8_t>(std::min(255, kept + f / 5));
            blend_half[i] = static_cast<std::uint8_t>(t / 2 + f / 2);
            blend_tenth[i] = static_cast<std::uint8_t>(std::min(255, kept + f / 10));
        }
    }
    for (int k = 0; k < 256; ++k) {
        row_offset[k] = k * screen_width;
    }
}

namespace {

constexpr double radians_per_half_degree = 0.00872664638888889;  // pi / 360 with pi as 3.1415927
constexpr std::int32_t centre_column = 160 * 256;                  // 8.8
constexpr std::int32_t centre_row = 120 * 256;                     // 8.8
constexpr std::int32_t last_source_row = 0xBFFF;                   // 8.8, just below row 192
constexpr std::int32_t last_source_byte = visible_bytes - 1;

// One destination row. Only the row coordinate is tested: a column off
// either side of the row reads into the previous or next row.
void copy_row_checked(std::uint8_t* destination, const std::uint8_t* source, std::int32_t r, std::int32_t c,
                      std::int32_t row_dx, std::int32_t col_dx, int width) {
    for (int x = 0; x < width; ++x, r += row_dx, c += col_dx) {
        // A pixel that fails the test is not written, so the destination keeps its old value
        // there. The test also keeps r >> 8 within rows 0 to 191.
        if (r >= 1 && r <= last_source_row) {
            // The shift rounds down, so a column just left of the row gives -1, the last pixel of
            // the row above; the clamp catches the same step before the first row.
            const std::int32_t at = row_offset[static_cast<std::size_t>(r >> 8)] + (c >> 8);
            destination[x] = source[std::clamp(at, 0, last_source_byte)];
        }
    }
}

// The same for a row known to pass the row test everywhere and to stay
// inside the source.
void copy_row(std::uint8_t* destination, const std::uint8_t* source, std::int32_t r, std::int32_t c,
              std::int32_t row_dx, std::int32_t col_dx, int width) {
    for (int x = 0; x < width; ++x, r += row_dx, c += col_dx) {
        destination[x] = source[row_offset[static_cast<std::size_t>(r >> 8)] + (c >> 8)];
    }
}

// Both coordinates move linearly along a row, so testing its two ends covers
// every pixel between them.
bool row_needs_no_checks(std::int32_t r, std::int32_t c, std::int32_t row_dx, std::int32_t col_dx, int width) {
    // Computed in 64 bits so that a large step times the width cannot overflow.
    const std::int64_t r_end = r + static_cast<std::int64_t>(row_dx) * (width - 1);
    const std::int64_t c_end = c + static_cast<std::int64_t>(col_dx) * (width - 1);
    if (std::min<std::int64_t>(r, r_end) < 1 || std::max<std::int64_t>(r, r_end) > last_source_row) {
        return false;
    }
    // Pairs the smallest row with the smallest column even when they fall at opposite ends, so the
    // bound may be too low but never too high, and the highest likewise errs upward. A row refused
    // for that reason only takes the slower copy, with the same result.
    const std::int64_t lowest =
        (std::min<std::int64_t>(r, r_end) >> 8) * screen_width + (std::min<std::int64_t>(c, c_end) >> 8);
    const std::int64_t highest =
        (std::max<std::int64_t>(r, r_end) >> 8) * screen_width + (std::max<std::int64_t>(c, c_end) >> 8);
    return lowest >= 0 && highest <= last_source_byte;
}

}  // namespace

// The angle counts whole degrees and the steps are 8.8 source distances per destination pixel, so
// 256 is life size, 512 halves the picture and 128 doubles it. Zoom 256 at angle 30 gives 221,
// -128, 128 and 221, each truncated toward zero.
RotozoomSteps rotozoom_steps(int zoom_x, int zoom_y, int angle) {
    const double t = 2 * angle * radians_per_half_degree;
    return {static_cast<std::int32_t>(zoom_x * std::cos(t)), static_cast<std::int32_t>(-zoom_y * std::sin(t)),
            static_cast<std::int32_t>(zoom_x * std::sin(t)), static_cast<std::int32_t>(zoom_y * std::cos(t))};
}

void rotozoom(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int zoom_x,
              int zoom_y, int angle) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const auto [col_dx, row_dx, col_dy, row_dy] = rotozoom_steps(zoom_x, zoom_y, angle);

    // Steps back from the source's centre so that destination pixel (160, 120) shows it at every
    // zoom and angle. Zoom 128 at angle 0 starts at row 60, column 80.
    std::int32_t row_start = centre_row - 160 * row_dx - 120 * row_dy;
    std::int32_t col_start = centre_column - 160 * col_dx - 120 * col_dy;
    // Destination rows lie `width` bytes apart, while source rows follow row_offset, screen_width
    // apart.
    for (int y = 0; y < height; ++y, destination += width) {
        if (row_needs_no_checks(row_start, col_start, row_dx, col_dx, width)) {
            copy_row(destination, source, row_start, col_start, row_dx, col_dx, width);
        } else {
            copy_row_checked(destination, source, row_start, col_start, row_dx, col_dx, width);
        }
        row_start += row_dy;
        col_start += col_dy;
    }
}

void feedback_zoom(ScreenBuffer& frame, int zoom, int angle, int mode) {
    auto& trail = feedback.trail_buffer;
    // The first call builds the tables and clears the trail, so that frame mixes with black rather
    // than leftovers.
    if (feedback.feedback_first_use) {
        build_blend_tables();
        trail.fill(0);
        feedback.feedback_first_use = false;
    }
    // Any mode other than mode_fifth and mode_half uses tenths.
    const BlendTable& table = mode == mode_fifth ? blend_fifth : mode == mode_half ? blend_half : blend_tenth;
    for (int k = 0; k < visible_bytes; ++k) {
        frame[k] = table[trail[k] * 256 + frame[k]];
    }
    // Runs after the mix, so the trail takes in earlier trails as well as the new frame and they
    // fade over several calls. Pixels whose source row lies outside the picture keep their
    // previous trail value.
    rotozoom(trail.data(), frame.data(), screen_width, visible_rows, zoom, zoom, angle);
}

}  // namespace gfx
