#pragma once
// Plasma: two waves from one table through two 8.8 phase accumulators, drawn
// in 2 x 2 blocks.
#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"

namespace scenes {

inline std::array<std::int32_t, 256> plasma_table{};

void build_plasma_table();
// Overwrites every visible pixel of `target` with the plasma at `time`
// (20 ms periods).
void draw_plasma(gfx::ScreenBuffer& target, std::int32_t time);

}  // namespace scenes
