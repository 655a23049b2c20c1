#pragma once
// Plasma: two waves from one table through two 8.8 phase accumulators, drawn
// in 2 x 2 blocks.
#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"

namespace scenes {

inline std::array<std::int32_t, 256> plasma_table{};

void build_plasma_table();

// The three 8.8 steps of a frame: U along a row (du), V from one block row to
// the next (rv) and V along a row (dv).
struct PlasmaSteps {
    std::int32_t du, rv, dv;
};
PlasmaSteps plasma_steps(std::int32_t time);

// Overwrites every visible pixel of `target` with the plasma at `time`
// (20 ms periods).
void draw_plasma(gfx::ScreenBuffer& target, std::int32_t time);

}  // namespace scenes
