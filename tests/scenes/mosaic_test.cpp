/*
 * Checks a picture of 40 x 24 cells, each drawn as an 8 x 8 pixel tile from a table of brightness
 * levels. The tests follow the data: first the tile table, then the strip of eight glyphs, the
 * stamping of a glyph into a cell grid, the ramp and sizes that animate the glyphs, and last whole
 * frames. Frame tests reseed the random generator to predict the noise, then compare the screen
 * with the tile table and with the global cell_grid that draw_mosaic fills.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "crand/crand.hpp"
#include "gfx/screen_buffer.hpp"
#include "scenes/glyph_strip.hpp"
#include "scenes/mosaic.hpp"

namespace {

class Mosaic : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing first stops values left by an earlier test from hiding an entry that
        // build_tile_shades fails to write.
        scenes::tile_shades = {};
        scenes::build_tile_shades();
    }
};

// Glyphs lie side by side, 32 pixels wide at three bytes per pixel, so column 5 of glyph 2 starts
// 69 x 3 = 207 bytes into its row. The top four bits of the first byte give a level from 0 to 15.
int glyph_level(int glyph, int row, int column) {
    return scenes::glyph_strip[row * scenes::glyph_strip_stride + (32 * glyph + column) * 3] >> 4;
}

TEST_F(Mosaic, TileRowsOfShadeRowZero) {
    struct {
        int level;
        // Pixel row 4 passes through the tile's centre at column 4. The numbers fit v = 32 x B x
        // level - 128 R with B = 1.1, truncated and held within 0 to 255: level 8 gives 281.6 at
        // the centre, stored as 255, then 153.6 and 25.6 at one and two pixels away.
        std::array<int, 8> row4;
    } cases[] = {
        {1, {0, 0, 0, 0, 35, 0, 0, 0}},
        {4, {0, 0, 0, 12, 140, 12, 0, 0}},
        {8, {0, 0, 25, 153, 255, 153, 25, 0}},
        {11, {0, 3, 131, 255, 255, 255, 131, 3}},
        {15, {16, 144, 255, 255, 255, 255, 255, 144}},
    };
    for (const auto& c : cases) {
        for (int l = 0; l < 8; ++l) {
            EXPECT_EQ(scenes::tile_shades[c.level * 64 + 4 * 8 + l], c.row4[l]) << "level " << c.level << ", column " << l;
        }
    }
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(scenes::tile_shades[i], 0) << "level 0 is all black, pixel " << i;
    }
}

TEST_F(Mosaic, LaterShadeRowsAreBrighter) {
    // Shade row 15 (B = 2.6), level 1: v = 83.2 - 128 R; only the centre is lit.
    EXPECT_EQ(scenes::tile_shades[(16 * 15 + 1) * 64 + 4 * 8 + 4], 83);
    // One pixel from the centre v is 83.2 - 128 = -44.8, and a negative value is stored as 0.
    EXPECT_EQ(scenes::tile_shades[(16 * 15 + 1) * 64 + 4 * 8 + 3], 0);
}

TEST_F(Mosaic, ShadesFollowTheSingleRoundingOfBrightnessAndDistance) {
    // Shade row 2, level 5: B = 1.3 in single precision is 1.2999999523162842,
    // so the centre is (B - 11 B / 16) x 512 = 207.99999 and the pixels one
    // step from it (R = 1) 79.99999. In double, B = 1.3 gives exactly 208 and 80.
    // Row 2, level 10, R = 2 (single precision 2 exactly): 159.99998, not 160.
    struct {
        int shade_row, level, row, column, value;
    } cases[] = {{2, 5, 4, 4, 207}, {2, 5, 3, 4, 79}, {2, 5, 4, 5, 79}, {2, 10, 2, 4, 159}, {2, 10, 4, 6, 159}};
    for (const auto& c : cases) {
        EXPECT_EQ(scenes::tile_shades[(16 * c.shade_row + c.level) * 64 + 8 * c.row + c.column], c.value)
            << "shade row " << c.shade_row << ", level " << c.level << ", pixel (" << c.row << ", " << c.column << ")";
    }
}

TEST(GlyphStrip, PixelsAreThreeEqualBytesAndEveryGlyphReachesLevel15) {
    // Equal bytes are what lets glyph_level read only the first of a pixel's three.
    for (int i = 0; i < 256 * 24; ++i) {
        ASSERT_EQ(scenes::glyph_strip[3 * i], scenes::glyph_strip[3 * i + 1]) << "pixel " << i;
        ASSERT_EQ(scenes::glyph_strip[3 * i], scenes::glyph_strip[3 * i + 2]) << "pixel " << i;
    }
    for (int g = 0; g < 8; ++g) {
        int full = 0;
        int soft = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int level = glyph_level(g, y, x);
                full += level == 15;
                soft += level > 0 && level < 15;
            }
        }
        EXPECT_GT(full, 60) << "glyph " << g << " has a solid body";
        EXPECT_GT(soft, 10) << "glyph " << g << " has soft edges";
    }
}

TEST_F(Mosaic, GlyphAtSize256FillsCellColumns4To35) {
    for (int glyph = 0; glyph < 8; ++glyph) {
        scenes::CellGrid grid{};
        scenes::stamp_glyph(grid, glyph, 255, 256);
        for (int r = 0; r < 24; ++r) {
            for (int c = 0; c < 40; ++c) {
                // Brightness 255 with truncating division takes one off every nonzero level: 15 x
                // 255 / 256 gives 14, and level 1 gives 0.
                const int expected = c >= 4 && c <= 35 ? glyph_level(glyph, r, c - 4) * 255 / 256 : 0;
                ASSERT_EQ(grid[40 * r + c], expected) << "glyph " << glyph << ", cell row " << r << ", column " << c;
            }
        }
    }
}

TEST_F(Mosaic, FullGlyphPixelAddsFourteen) {
    // Glyph 0 is an M: its left stem is solid.
    int row = -1, column = -1;
    // Both loops also test row, so the first full pixel ends the search; if there is none, row
    // stays -1 and the assertion below stops the test before it indexes the grid.
    for (int y = 0; y < 24 && row < 0; ++y) {
        for (int x = 0; x < 32 && row < 0; ++x) {
            if (glyph_level(0, y, x) == 15) {
                row = y;
                column = x;
            }
        }
    }
    ASSERT_GE(row, 0);
    scenes::CellGrid grid{};
    scenes::stamp_glyph(grid, 0, 255, 256);
    EXPECT_EQ(grid[40 * row + column + 4], 14);
}

TEST_F(Mosaic, CellsAreCappedAt15) {
    scenes::CellGrid grid;
    grid.fill(10);
    scenes::stamp_glyph(grid, 0, 255, 256);
    // The first stamp already takes a full pixel from 10 + 14 = 24 down to the cap of 15; the
    // second must leave it there rather than add again.
    scenes::stamp_glyph(grid, 0, 255, 256);
    int capped = 0;
    for (int r = 0; r < 24; ++r) {
        for (int c = 4; c < 36; ++c) {
            const int level = glyph_level(0, r, c - 4);
            const int cell = grid[40 * r + c];
            if (level == 15) {
                ASSERT_EQ(cell, 15) << "cell row " << r << ", column " << c;
                ++capped;
            } else if (level == 0) {
                ASSERT_EQ(cell, 10) << "cell row " << r << ", column " << c;
            }
        }
    }
    // Without this the test would pass even if no pixel had reached the cap.
    EXPECT_GT(capped, 0);
}

TEST_F(Mosaic, HalfSizeDoublesTheGlyphAboutItsAnchor) {
    // At size 128 each glyph pixel covers 2 x 2 cells; glyph row 12, column 14
    // stays on cell row 12, column 18.
    scenes::CellGrid grid{};
    // Brightness 256 leaves levels unchanged, so the expected values need no scaling.
    scenes::stamp_glyph(grid, 3, 256, 128);
    for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 40; ++c) {
            // Cell rows 0 to 23 give 12 to 35 half pixels, which are glyph rows 6 to 17: the
            // enlarged glyph is cut off at the top and bottom of the grid.
            const int gy = 12 * 2 + (r - 12);  // glyph row in half pixels
            const int gx = 14 * 2 + (c - 18);
            const int expected = gy >= 0 && gy < 48 && gx >= 0 && gx < 64 ? glyph_level(3, gy / 2, gx / 2) : 0;
            ASSERT_EQ(grid[40 * r + c], expected) << "cell row " << r << ", column " << c;
        }
    }
}

TEST(MosaicRamp, Corners) {
    // The ramp rises to 383, holds 255 and falls from 640. The values fit 2f / 3 on the way up
    // (192 gives 128) and 2 (1,023 - f) / 3 on the way down (831 gives 128 again).
    struct {
        int f, brightness;
    } cases[] = {{0, 0}, {1, 0}, {192, 128}, {383, 255}, {384, 255}, {639, 255}, {640, 255}, {831, 128}, {1022, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(scenes::ramp(c.f), c.brightness) << "f " << c.f;
    }
}

TEST(MosaicGlyphs, NumbersBrightnessAndSizes) {
    struct {
        std::int32_t time;
        // Time x speed is the phase, so the last case has phase 4,500. Its brightnesses fit a ramp
        // position of 4,500 mod 1,023 = 408 for the second glyph, on the plateau, and 408 + 256 =
        // 664 for the first, on the way down at 239.
        int speed;
        scenes::GlyphStamp first, second;
    } cases[] = {
        {0, 8, {1, 170, 203}, {0, 0, 200}},
        {128, 8, {2, 171, 205}, {1, 0, 198}},    // phase 1,024: the glyph numbers move on
        {1024, 8, {1, 176, 219}, {0, 5, 184}},   // phase 8,192: back to glyph 0
        {500, 9, {5, 239, 53}, {4, 255, 350}},
    };
    for (const auto& c : cases) {
        const auto stamps = scenes::glyph_stamps(c.time, c.speed);
        const scenes::GlyphStamp* want[2] = {&c.first, &c.second};
        for (int g = 0; g < 2; ++g) {
            EXPECT_EQ(stamps[g].glyph, want[g]->glyph) << "time " << c.time << ", glyph " << g;
            EXPECT_EQ(stamps[g].brightness, want[g]->brightness) << "time " << c.time << ", glyph " << g;
            EXPECT_EQ(stamps[g].size, want[g]->size) << "time " << c.time << ", glyph " << g;
        }
    }
    // The starting values lie outside the expected range, so the scan must replace both. A smaller
    // size means a larger glyph: at 46 a glyph pixel spans about 5.6 cells, at 358 about 0.7.
    int smallest = 1000, largest = 0;
    for (int f = 0; f < 1023; ++f) {
        smallest = std::min(smallest, scenes::glyph_size(f));
        largest = std::max(largest, scenes::glyph_size(f));
    }
    EXPECT_EQ(smallest, 46);
    EXPECT_EQ(largest, 358);
}

// Cell (r, c) as drawn: its 8 x 8 pixels must be one tile of shade row 0.
int drawn_tile(const gfx::ScreenBuffer& screen, int r, int c) {
    for (int tile = 0; tile < 16; ++tile) {
        bool same = true;
        for (int k = 0; k < 8 && same; ++k) {
            for (int l = 0; l < 8 && same; ++l) {
                same = screen[(8 * r + k) * 320 + 8 * c + l] == scenes::tile_shades[tile * 64 + 8 * k + l];
            }
        }
        if (same) {
            return tile;
        }
    }
    // No cell holds -1, so a cell that is not one whole tile fails the caller's comparison.
    return -1;
}

TEST_F(Mosaic, NoiseIsDrawnRowByRowOneNumberPerCell) {
    // At time 0 the second glyph is dark and the first, at size 203, starts at
    // cell column 1: column 0 shows the noise alone.
    crand::srand(3);
    // One number more than the 960 cells: the generator must return the last one after the frame,
    // which fails if the frame took too many or too few.
    std::vector<int> draws(961);
    for (int& d : draws) {
        d = crand::rand();
    }
    crand::srand(3);
    gfx::ScreenBuffer screen;
    screen.fill(0xA5);
    scenes::draw_mosaic(screen, 0, 1, 1, 8, 8);
    EXPECT_EQ(crand::rand(), draws[960]) << "960 numbers per frame";
    for (int r = 0; r < 24; ++r) {
        EXPECT_EQ(scenes::cell_grid[40 * r], draws[40 * r] % 8) << "cell row " << r;
        EXPECT_EQ(drawn_tile(screen, r, 0), draws[40 * r] % 8) << "cell row " << r;
    }
    for (int c = 0; c < 40; ++c) {
        EXPECT_EQ(drawn_tile(screen, 5, c), scenes::cell_grid[5 * 40 + c]) << "cell column " << c;
    }
    for (int i = gfx::visible_bytes; i < static_cast<int>(screen.size()); ++i) {
        ASSERT_EQ(screen[i], 0xA5) << "hidden byte " << i;
    }
}

TEST_F(Mosaic, BlocksShareOneNumberAndLeftoverCellsStayZero) {
    crand::srand(5);
    std::vector<int> draws(53);
    for (int& d : draws) {
        d = crand::rand();
    }
    crand::srand(5);
    gfx::ScreenBuffer screen{};
    scenes::draw_mosaic(screen, 0, 3, 5, 16, 8);  // 4 block rows of 13 blocks
    EXPECT_EQ(crand::rand(), draws[52]) << "52 numbers for 3 x 5 blocks";
    for (int r = 0; r < 24; ++r) {
        // Only 24 / 5 = 4 whole block rows fit, so rows 20 to 23 get no noise. Each block row
        // takes 40 / 3 = 13 numbers, so cell row 7 shows number 13.
        const int expected = r < 20 ? draws[(r / 5) * 13] % 16 : 0;
        EXPECT_EQ(scenes::cell_grid[40 * r], expected) << "cell row " << r;
    }
}

TEST_F(Mosaic, TwoLevelsGiveBlackOrOneGreyDot) {
    crand::srand(9);
    gfx::ScreenBuffer screen{};
    scenes::draw_mosaic(screen, 0, 1, 1, 2, 8);
    for (int r = 0; r < 24; ++r) {
        const int tile = drawn_tile(screen, r, 0);
        EXPECT_TRUE(tile == 0 || tile == 1) << "cell row " << r;
        for (int k = 0; k < 8; ++k) {
            for (int l = 0; l < 8; ++l) {
                const int pixel = screen[(8 * r + k) * 320 + l];
                // Level 1 lights only the tile's centre pixel, at 35, so two noise levels can show
                // nothing else in column 0, which the glyphs leave free.
                EXPECT_EQ(pixel, k == 4 && l == 4 && tile == 1 ? 35 : 0) << "cell row " << r << ", pixel " << k << "," << l;
            }
        }
    }
}

}  // namespace
