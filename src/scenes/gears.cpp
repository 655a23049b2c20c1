#include "scenes/gears.hpp"

#include <algorithm>
#include <cmath>

#include "assets/blocks.hpp"
#include "scenes/single_precision.hpp"

namespace scenes {

namespace {

constexpr int disc_size = 64;          // pixels square
constexpr int disc_half = disc_size / 2;
constexpr int disc_radius_squared = 1025;  // inside: squared distance below 1025, so radius 32 is in
constexpr int texture_width = 256;     // texels per texture row
constexpr int centre_x = 160;
constexpr int centre_y = 96;
constexpr int ring_discs = 5;
constexpr double two_pi = 6.283185307179586;
constexpr double pi_over_2 = 1.5707963267948966;
constexpr double pi_over_20 = 0.15707963267948966;
constexpr double row_scale = 1023.984375;  // 65535 / 64
constexpr double spin_rate = 0.02;     // radians per spin period
constexpr double swing_rate = 0.05;    // radians per scene period

// Row offset of a disc that arrived `g` periods ago: a swing of `start` rows
// whose amplitude falls as 1 / (1 + g / 2).
double swing(double start, std::int32_t g) { return start * std::cos(swing_rate * g) / (1 + 0.5 * g); }

}  // namespace

void build_disc_mask() {
    for (int i = 0; i < disc_size; ++i) {
        for (int j = 0; j < disc_size; ++j) {
            const int square = (i - disc_half) * (i - disc_half) + (j - disc_half) * (j - disc_half);
            disc_mask[i * disc_size + j] = square < disc_radius_squared ? 1 : 0;
        }
    }
}

DiscSteps disc_steps(double angle) {
    // The four corners are kept in single precision; the steps are products in double.
    const double sa = round_to_single(128 + 180 * std::sin(angle));
    const double ca = round_to_single(128 + 180 * std::cos(angle));
    const double sb = round_to_single(128 + 180 * std::sin(angle - pi_over_2));
    const double cb = round_to_single(128 + 180 * std::cos(angle - pi_over_2));
    return {static_cast<std::int32_t>(65536 * ca),
            static_cast<std::int32_t>(65536 * sa),
            static_cast<std::int32_t>(1024 * (cb - ca)),
            static_cast<std::int32_t>(1024 * (sb - sa)),
            static_cast<std::int32_t>((256 - cb - ca) * row_scale),
            static_cast<std::int32_t>((256 - sb - sa) * row_scale)};
}

void draw_disc(gfx::ScreenBuffer& target, int x, int y, double angle, const assets::DataBlock& block) {
    // Without a whole texture there is nothing to draw.
    if (block.bytes == nullptr || block.size < assets::disc_texture_bytes) {
        return;
    }
    const std::uint8_t* texture = block.bytes;
    const DiscSteps steps = disc_steps(angle);
    // Columns off the screen are left out; the show's own placements never reach them.
    const int first_column = std::max(0, disc_half - x);
    const int end_column = std::min(disc_size, gfx::screen_width + disc_half - x);
    std::int32_t row_u = steps.u_start;
    std::int32_t row_v = steps.v_start;
    for (int i = 0; i < disc_size; ++i, row_u += steps.du_row, row_v += steps.dv_row) {
        const int screen_row = y - disc_half + i;
        if (screen_row < 0 || screen_row >= gfx::visible_rows) {
            continue;
        }
        const std::uint8_t* mask = disc_mask.data() + i * disc_size;
        std::uint8_t* out = target.data() + screen_row * gfx::screen_width + (x - disc_half + first_column);
        std::int32_t u = row_u + first_column * steps.du;
        std::int32_t v = row_v + first_column * steps.dv;
        for (int j = first_column; j < end_column; ++j, ++out, u += steps.du, v += steps.dv) {
            if (mask[j] == 0) {
                continue;
            }
            // Under the mask every coordinate lies inside the texture; the
            // byte masks only make that certain.
            const std::uint8_t texel = texture[((v >> 16) & 0xFF) * texture_width + ((u >> 16) & 0xFF)];
            if (texel != 0) {
                *out |= texel;
            }
        }
    }
}

int gear_places(std::int32_t scene_time, std::int32_t spin_time, DiscPlaces& places) {
    // A song fast enough to pass the layout's shift before the shifted start
    // gives a scene time below zero: the discs stay where the scene starts
    // them (the swing's divisor would reach zero at -2).
    const std::int32_t n = std::max<std::int32_t>(scene_time, 0);
    const double spin = spin_rate * spin_time;
    int count = 0;
    places[count++] = {centre_x, static_cast<int>(centre_y + swing(300, n)), spin};

    for (int i = 0; i < ring_discs; ++i) {
        const std::int32_t arrival = 25 * (i + 1);
        if (n < arrival) {
            continue;
        }
        const double theta = two_pi * 0.2 * i;
        places[count++] = {static_cast<int>(centre_x + 60 * std::cos(theta)),
                           static_cast<int>(centre_y + 60 * std::sin(theta) - swing(600, n - arrival)),
                           theta - spin + pi_over_20};
    }
    for (int i = 0; i < ring_discs; ++i) {
        const std::int32_t arrival = 150 + 25 * i;
        if (n < arrival) {
            continue;
        }
        const double theta = two_pi * 0.2 * i;
        places[count++] = {static_cast<int>(centre_x + 120 * std::cos(theta)),
                           static_cast<int>(centre_y + 120 * std::sin(theta) + swing(600, n - arrival)),
                           spin - theta + pi_over_20};
    }
    return count;
}

void draw_gears(gfx::ScreenBuffer& target, std::int32_t scene_time, std::int32_t spin_time,
                const assets::DataBlock& texture) {
    DiscPlaces places;
    const int count = gear_places(scene_time, spin_time, places);
    for (int d = 0; d < count; ++d) {
        draw_disc(target, places[d].x, places[d].y, places[d].angle, texture);
    }
}

}  // namespace scenes
