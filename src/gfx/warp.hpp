#pragma once
// Block warp: a tiled magnifier through a precomputed map of source offsets.
#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"

namespace gfx {

// One byte offset into the source per destination pixel, entry y * 320 + x.
inline std::array<std::int32_t, visible_bytes> warp_map{};

// Cuts the frame into block_size x block_size tiles; each tile shows an
// unscaled piece of the source whose corner lies half as far from the frame
// centre (160, 96) as the tile's own corner. The show uses 40. A size below 1
// is taken as 1. Every entry lies inside a ScreenBuffer whatever the size.
void build_warp_map(int block_size);

// destination[i] = source[warp_map[i]] for the 61,440 visible pixels.
// The two must be different buffers.
void warp_blocks(const ScreenBuffer& source, ScreenBuffer& destination);

}  // namespace gfx
