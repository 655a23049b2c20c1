#include "scenes/strips.hpp"

#include <cmath>
#include <cstring>

#include "assets/blocks.hpp"
#include "crand/crand.hpp"

namespace scenes {

namespace {

constexpr int picture_width = 448;  // bytes per strip picture row: seven tiles
constexpr int tile_width = 64;      // pixels
constexpr int tile_rows = 47;
constexpr int column_count = 5;
constexpr int tile_count = 7;
constexpr int pause_chance = 2000;  // a pause ends with chance (strip_tick - 47) / 2000
constexpr int roll_done = tile_rows;        // strip_tick at which the new tile is committed
constexpr int roll_next = tile_rows + 1;    // strip_tick at which the next change is chosen
constexpr double bob_rate = 0.0157075;      // radians per period: one bob in about 400 periods

// One 64-pixel tile row to screen row `row` from column x, wrapping past the
// right edge to the left edge of the same row.
void put_tile_row(gfx::ScreenBuffer& target, int row, int x, const std::uint8_t* source) {
    std::uint8_t* line = target.data() + row * gfx::screen_width;
    const int first = gfx::screen_width - x < tile_width ? gfx::screen_width - x : tile_width;
    std::memcpy(line + x, source, static_cast<std::size_t>(first));
    if (first < tile_width) {
        std::memcpy(line, source + first, static_cast<std::size_t>(tile_width - first));
    }
}

const std::uint8_t* tile_row(const std::uint8_t* picture, int tile, int row) {
    return picture + row * picture_width + tile * tile_width;
}

}  // namespace

void draw_strips(gfx::ScreenBuffer& target, std::int32_t time, const assets::DataBlock& block) {
    StripState& s = strips;
    s.strip_tick += 1;
    if (s.strip_tick == roll_next) {
        s.change_column = crand::rand() % column_count;
        s.change_tile = crand::rand() % tile_count;
    } else {
        const int r = crand::rand() % pause_chance;
        if (s.strip_tick > r + roll_done) {
            s.strip_tick = 0;
        }
    }

    // Between rows 110 and 169, so the band's last row is at most 215: rows
    // from 192 on land in the buffer's hidden rows.
    const int top = static_cast<int>(30 * std::sin(bob_rate * time) + 140);

    if (s.strip_tick == roll_done) {
        s.strip_tiles[s.change_column] = s.change_tile;
    }

    // Without a whole strip picture the state still moves on, but nothing is drawn.
    if (block.bytes == nullptr || block.size < assets::strip_picture_bytes) {
        return;
    }
    const std::uint8_t* picture = block.bytes;
    const int n = s.strip_tick;
    int shift = time % gfx::screen_width;
    if (shift < 0) {
        shift += gfx::screen_width;  // the timeline's clock never runs back; stay on the screen if it did
    }
    for (int i = 0; i < column_count; ++i) {
        const int x = (shift + tile_width * i) % gfx::screen_width;
        const int old_tile = s.strip_tiles[i];
        const bool rolling = n >= 1 && n < roll_done && i == s.change_column;
        for (int j = 0; j < tile_rows; ++j) {
            const std::uint8_t* source;
            if (!rolling) {
                source = tile_row(picture, old_tile, j);
            } else if (j < n) {
                source = tile_row(picture, s.change_tile, tile_rows - n + j);  // new tile's bottom rows
            } else {
                source = tile_row(picture, old_tile, j - n);  // old tile pushed down
            }
            put_tile_row(target, top + j, x, source);
        }
    }
}

}  // namespace scenes
