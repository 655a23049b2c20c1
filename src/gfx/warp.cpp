/*
 * The copy reads offsets stored by the map build, which must run first: the map's initial zeros
 * would turn every pixel into source[0].
 */
#include "gfx/warp.hpp"

#include <algorithm>
#include <cstddef>

namespace gfx {

void build_warp_map(int block_size) {
    const int s = std::max(block_size, 1);
    for (int by = 0; by < visible_rows; by += s) {
        for (int bx = 0; bx < screen_width; bx += s) {
            // The tile's source corner: the centre plus half the corner's
            // offset from it, each half truncated toward zero.
            const int corner = (96 + (50 * by - 4800) / 100) * screen_width + 160 + (50 * bx - 8000) / 100;
            // Size 40 leaves only 32 rows for tiles at by = 160.
            const int rows = std::min(s, visible_rows - by);
            const int columns = std::min(s, screen_width - bx);
            for (int dy = 0; dy < rows; ++dy) {
                for (int dx = 0; dx < columns; ++dx) {
                    // With size 40, the tile at (40, 40) starts at source (100, 68).
                    warp_map[static_cast<std::size_t>((by + dy) * screen_width + bx + dx)] =
                        corner + dy * screen_width + dx;
                }
            }
        }
    }
}

void warp_blocks(const ScreenBuffer& source, ScreenBuffer& destination) {
    for (int i = 0; i < visible_bytes; ++i) {
        // In place, later pixels could read already overwritten ones.
        destination[i] = source[warp_map[i]];
    }
}

}  // namespace gfx
