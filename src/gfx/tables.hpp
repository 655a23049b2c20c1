#pragma once
// Lookup tables of the frame toolkit, filled once at start-up so that no
// per-pixel loop multiplies or divides.
#include <array>
#include <cstdint>

namespace gfx {

// A blend table is indexed by a trail grey level t (the row) and a new frame
// grey level f (the byte in the row): entry t * 256 + f.
using BlendTable = std::array<std::uint8_t, 256 * 256>;

// min(255, t * 90 / 100 + f / 5): keeps 90 % of the trail, adds a fifth of
// the new pixel; sums above 255 (at most 280) are clamped.
inline BlendTable blend_fifth{};
// t / 2 + f / 2: the average of the two halves, at most 254.
inline BlendTable blend_half{};
// min(255, t * 90 / 100 + f / 10): at most 254, never clamps.
inline BlendTable blend_tenth{};

// Entry k = k * 320, the byte offset of row k in a 320-wide buffer.
inline std::array<std::int32_t, 256> row_offset{};

constexpr int divide_rows = 640;  // divisors 0..639
// Row n, entry v = v / n (truncating) for n = 1..639; row 0 is 255
// throughout. The box blur uses the row of its window size.
inline std::array<std::array<std::int32_t, 256>, divide_rows> divide_table{};

// Fills the three blend tables and row_offset. Building them again leaves
// them exactly as they were.
void build_blend_tables();
// Fills divide_table.
void build_divide_table();

}  // namespace gfx
