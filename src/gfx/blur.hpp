#pragma once
// Horizontal box blur at a cost per pixel that does not depend on the window.
#include <array>
#include <cstdint>

namespace gfx {

constexpr int divide_rows = 640;  // divisors 0..639
// Row n, entry v = v / n (truncating) for n = 1..639; row 0 is 255
// throughout. The box blur uses the row of its window size, so no pixel is
// divided in its loop.
inline std::array<std::array<std::int32_t, 256>, divide_rows> divide_table{};

// Fills divide_table; built once at start-up.
void build_divide_table();

// Blurs a width x height rectangle of `source` (origin source_x, source_y)
// into `destination` (origin dest_x, dest_y); both buffers have rows of
// `stride` bytes and must not overlap. Destination pixel x of a row is the
// sum of divide_table[window][S[j]] over j = x + half - window + 1 .. x + half
// (half = window / 2), pixels outside the row counting as 0: every source
// pixel is divided by the window first, so the result never exceeds 255 and
// rows fade at their ends. Only S[0] .. S[width - 1] of each row are read.
//
// Window 1 copies. A window below 1 is taken as 1 and one wider than the row
// (or than the divide table's 639) as the widest allowed, so no byte outside
// the rectangle is read. Nothing happens when width or height is 0 or less.
void blur_rows(const std::uint8_t* source, std::uint8_t* destination, int source_x, int source_y, int dest_x,
               int dest_y, int width, int height, int stride, int window);

}  // namespace gfx
