#include "gfx/blur.hpp"

#include <algorithm>
#include <cstddef>

namespace gfx {

void build_divide_table() {
    for (int v = 0; v < 256; ++v) {
        divide_table[0][v] = 255;
        for (int n = 1; n < divide_rows; ++n) {
            divide_table[n][v] = v / n;
        }
    }
}

void blur_rows(const std::uint8_t* source, std::uint8_t* destination, int source_x, int source_y, int dest_x,
               int dest_y, int width, int height, int stride, int window) {
    if (height <= 0 || width <= 0) {
        return;
    }
    const int k = std::clamp(window, 1, std::min(width, divide_rows - 1));
    const int half = k / 2;
    const auto& quotient = divide_table[static_cast<std::size_t>(k)];

    for (int r = 0; r < height; ++r) {
        const std::uint8_t* s = source + static_cast<std::ptrdiff_t>(source_y + r) * stride + source_x;
        std::uint8_t* d = destination + static_cast<std::ptrdiff_t>(dest_y + r) * stride + dest_x;
        std::int32_t sum = 0;
        int i = 0;
        for (; i < half; ++i) {  // lead-in: the right half of the first window, nothing written
            sum += quotient[s[i]];
        }
        for (; i < k; ++i) {  // filling: the window still reaches past the left end
            sum += quotient[s[i]];
            d[i - half] = static_cast<std::uint8_t>(sum);
        }
        for (; i < width; ++i) {  // running: one pixel enters, one leaves
            sum += quotient[s[i]] - quotient[s[i - k]];
            d[i - half] = static_cast<std::uint8_t>(sum);
        }
        for (; i < width + half; ++i) {  // run-out: the window slides off the right end
            sum -= quotient[s[i - k]];
            d[i - half] = static_cast<std::uint8_t>(sum);
        }
    }
}

}  // namespace gfx
