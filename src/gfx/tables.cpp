/*
 * Precomputes truncated integer mixes, row offsets and quotients, so both builders must run before
 * any reader: the tables start zeroed.
 */
#include "gfx/tables.hpp"

#include <algorithm>

#include "gfx/screen_buffer.hpp"

namespace gfx {

void build_blend_tables() {
    for (int t = 0; t < 256; ++t) {
        // Each term is divided on its own: t = 255 keeps 229, t = 10 keeps 9.
        const int kept = t * 90 / 100;
        for (int f = 0; f < 256; ++f) {
            const int i = t * 256 + f;
            blend_fifth[i] = static_cast<std::uint8_t>(std::min(255, kept + f / 5));
            // Halving first drops each odd unit: 255 and 255 give 127 + 127.
            blend_half[i] = static_cast<std::uint8_t>(t / 2 + f / 2);
            blend_tenth[i] = static_cast<std::uint8_t>(std::min(255, kept + f / 10));
        }
    }
    for (int k = 0; k < 256; ++k) {
        row_offset[k] = k * screen_width;
    }
}

void build_divide_table() {
    for (int v = 0; v < 256; ++v) {
        divide_table[0][v] = 255;
        // Row 0 is filled above, since dividing by n = 0 is undefined.
        for (int n = 1; n < divide_rows; ++n) {
            divide_table[n][v] = v / n;
        }
    }
}

}  // namespace gfx
