#pragma once
// Horizontal box blur at a cost per pixel that does not depend on the window.
#include <cstdint>

namespace gfx {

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
