#pragma once
// The frame every scene draws into: 8-bit grey levels (palette indices),
// 320 columns with a row stride of 320. Rows 0-191 are the picture; rows
// 192-255 are never shown and only catch the strip scroller's overhang.
#include <array>
#include <cstdint>

namespace gfx {

constexpr int screen_width = 320;          // pixels, also the row stride
constexpr int screen_rows = 256;           // rows of storage
constexpr int visible_rows = 192;          // rows presented
constexpr int visible_bytes = screen_width * visible_rows;  // 61,440

using ScreenBuffer = std::array<std::uint8_t, screen_width * screen_rows>;
static_assert(sizeof(ScreenBuffer) == 81920);

}  // namespace gfx
