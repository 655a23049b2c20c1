#include "scenes/plasma.hpp"

#include <cmath>
#include <cstring>

namespace scenes {

namespace {

constexpr double table_step = 3.1415927 / 256;  // radians per table entry
constexpr int block_columns = gfx::screen_width / 2;  // 160 blocks of 2 x 2 pixels
constexpr int block_rows = gfx::visible_rows / 2;     // 96

}  // namespace

void build_plasma_table() {
    for (int i = 0; i < 256; ++i) {
        const double wave = 31 * std::sin(17.0 * i * table_step) + 31 * std::cos(14.0 * i * table_step) + 63;
        plasma_table[i] = static_cast<std::int32_t>(wave);
    }
}

PlasmaSteps plasma_steps(std::int32_t time) {
    const double t = time;
    return {static_cast<std::int32_t>(2 * (11 * std::sin(0.05 * t) + 11)),
            static_cast<std::int32_t>(2 * (114 * std::sin(0.05 * t) + 114)),
            static_cast<std::int32_t>(2 * (205 * std::sin(0.02 * t) + 205))};
}

void draw_plasma(gfx::ScreenBuffer& target, std::int32_t time) {
    const PlasmaSteps steps = plasma_steps(time);
    const auto du = static_cast<std::uint16_t>(steps.du);
    const auto rv = static_cast<std::uint32_t>(steps.rv);
    const auto dv = static_cast<std::uint16_t>(steps.dv);

    // The table's values stay within 2-124, so a byte copy holds them.
    std::array<std::uint8_t, 256> wave{};
    for (int i = 0; i < 256; ++i) {
        wave[i] = static_cast<std::uint8_t>(plasma_table[i]);
    }

    // Both accumulators wrap at 65,536: only the low 16 bits of the start
    // values matter, so unsigned arithmetic keeps large times well defined.
    const auto time_bits = static_cast<std::uint32_t>(time);
    for (int r = 0; r < block_rows; ++r) {
        auto u = static_cast<std::uint16_t>(512u * time_bits + 512u * static_cast<std::uint32_t>(r));
        auto v = static_cast<std::uint16_t>(256u * time_bits + static_cast<std::uint32_t>(r) * rv);
        std::uint8_t* row = target.data() + 2 * r * gfx::screen_width;
        for (int p = 0; p < block_columns; ++p) {
            const auto value = static_cast<std::uint8_t>(wave[u >> 8] + wave[v >> 8]);
            row[2 * p] = value;
            row[2 * p + 1] = value;
            u = static_cast<std::uint16_t>(u + du);
            v = static_cast<std::uint16_t>(v + dv);
        }
        std::memcpy(row + gfx::screen_width, row, gfx::screen_width);
    }
}

}  // namespace scenes
