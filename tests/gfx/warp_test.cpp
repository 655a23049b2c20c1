/*
 * Tests a block warp in two stages: build_warp_map fills the global warp_map with one source
 * offset per destination pixel, and warp_blocks copies a picture through it. The map has to be
 * built for the wanted block size before copying.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/screen_buffer.hpp"
#include "gfx/warp.hpp"

namespace {

int map_at(int x, int y) { return gfx::warp_map[y * 320 + x]; }
int offset(int x, int y) { return y * 320 + x; }

TEST(Warp, TilesOf40TakeTheirCornersHalfWayToTheCentre) {
    gfx::warp_map.fill(-1);
    gfx::build_warp_map(40);
    // A tile's corner moves half way to (160, 96) and the rest of the tile follows unscaled:
    // corner (280, 160) reads (220, 128), so (319, 191), which is 39 and 31 further on, reads
    // (259, 159).
    struct Case {
        int x, y, source_x, source_y;
    } cases[] = {
        {0, 0, 80, 48},     {39, 39, 119, 87},  {40, 0, 100, 48},   {20, 0, 100, 48},
        {319, 191, 259, 159}, {160, 80, 160, 88}, {280, 160, 220, 128}, {0, 120, 80, 108},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map_at(c.x, c.y), offset(c.source_x, c.source_y)) << "destination " << c.x << ", " << c.y;
    }
    const auto [low, high] = std::minmax_element(gfx::warp_map.begin(), gfx::warp_map.end());
    EXPECT_EQ(*low, 15440);  // every entry written: none is left at -1
    EXPECT_EQ(*high, 51139);
}

TEST(Warp, AColumnShowsOnceInEachOfTwoTiles) {
    gfx::build_warp_map(40);
    gfx::ScreenBuffer source{};
    for (int y = 0; y < 192; ++y) source[y * 320 + 100] = 255;
    gfx::ScreenBuffer destination;
    destination.fill(7);
    gfx::warp_blocks(source, destination);
    // The first tile reads columns 80 to 119 and the second 100 to 139, so column 100 appears at
    // 20 and at 40.
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(destination[y * 320 + x], x == 20 || x == 40 ? 255 : 0) << "x " << x << " y " << y;
        }
    }
    EXPECT_EQ(destination[192 * 320], 7);  // rows below the picture untouched
}

TEST(Warp, AnyBlockSizeStaysInsideTheBuffer) {
    for (int size : {0, 1, 7, 64, 191, 400}) {
        gfx::warp_map.fill(-1);
        gfx::build_warp_map(size);
        const auto [low, high] = std::minmax_element(gfx::warp_map.begin(), gfx::warp_map.end());
        EXPECT_GE(*low, 0) << "block size " << size;
        EXPECT_LT(*high, gfx::screen_width * gfx::screen_rows) << "block size " << size;
    }
    // The map is shared, so this leaves it at 40 rather than at the loop's last size.
    gfx::build_warp_map(40);
}

}  // namespace
