/*
 * Checks a moving band of five 64-pixel columns, 47 rows high, each showing one of seven tiles
 * from a strip picture. The time sets the band's sideways shift and its height on the screen,
 * while a counter, strip_tick, advances by one per call whatever the time. Calls 1 to 47 roll a
 * new tile into one column, call 48 picks the next change, and a pause of random length then
 * resets the counter. That state is global, so the fixture resets it, and tests set strip_tick
 * directly to reach a given phase.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "assets/blocks.hpp"
#include "crand/crand.hpp"
#include "gfx/screen_buffer.hpp"
#include "scenes/strips.hpp"

namespace {

constexpr int picture_width = 448;
constexpr int band_rows = 47;
constexpr std::uint8_t untouched = 0xA5;

// A strip picture whose 64-byte tile rows all differ, so every band row
// names the tile row it was copied from.
std::uint8_t picture_byte(int tile, int row, int column) {
    // The key is the byte's offset in the picture plus one, so no two bytes share a key; the
    // unsigned product wraps and its top byte becomes the pixel.
    const std::uint32_t key = static_cast<std::uint32_t>((row * 7 + tile) * 64 + column + 1);
    return static_cast<std::uint8_t>((key * 2654435761u) >> 24);
}

struct TileRow {
    int tile, row;
};

class Strips : public ::testing::Test {
protected:
    void SetUp() override {
        for (int row = 0; row < band_rows; ++row) {
            for (int tile = 0; tile < 7; ++tile) {
                for (int column = 0; column < 64; ++column) {
                    picture[row * picture_width + tile * 64 + column] = picture_byte(tile, row, column);
                }
            }
        }
        block = {picture.data(), picture.size()};
        scenes::strips = {};
        screen.fill(untouched);
    }

    // The 64 pixels of screen row `row` from column x on, wrapping at 320,
    // against tile row `source`.
    ::testing::AssertionResult shows(int row, int x, TileRow source) const {
        for (int k = 0; k < 64; ++k) {
            // Wrapping stays on the same screen row: with x = 292, pixel 28 lands on column 0 of
            // that row, not on the next one.
            const int column = (x + k) % gfx::screen_width;
            const int got = screen[row * gfx::screen_width + column];
            const int want = picture_byte(source.tile, source.row, k);
            if (got != want) {
                return ::testing::AssertionFailure() << "screen row " << row << ", column " << column << " is " << got
                                                     << ", expected pixel " << k << " of tile " << source.tile
                                                     << " row " << source.row << " (" << want << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    void expect_plain_band(int top, std::int32_t time, const std::array<int, 5>& tiles) const {
        for (int i = 0; i < 5; ++i) {
            // At time 100 column 3 starts at 292 and column 4 at 356 - 320 = 36.
            const int x = (time + 64 * i) % 320;
            for (int j = 0; j < band_rows; ++j) {
                EXPECT_TRUE(shows(top + j, x, {tiles[i], j})) << "column " << i << ", band row " << j;
            }
        }
    }

    void expect_rows_untouched_outside(int top) const {
        for (int row = 0; row < gfx::screen_rows; ++row) {
            // Hidden rows are checked as well, since the loop covers the whole buffer. Passing
            // screen_rows as top leaves no row out, which is how a caller checks that nothing was
            // drawn.
            if (row >= top && row < top + band_rows) {
                continue;
            }
            for (int column = 0; column < gfx::screen_width; ++column) {
                ASSERT_EQ(screen[row * gfx::screen_width + column], untouched) << "row " << row << ", column " << column;
            }
        }
    }

    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(assets::strip_picture_bytes);
    assets::DataBlock block{};  // the picture handed to draw_strips
    gfx::ScreenBuffer screen{};
};

TEST_F(Strips, FirstCallStartsRollingTileOneIntoColumnOne) {
    crand::srand(1);
    scenes::draw_strips(screen, 0, block);
    EXPECT_EQ(scenes::strips.strip_tick, 1);
    const std::array<int, 5> tiles = {1, 2, 4, 5, 6};
    for (int i = 0; i < 5; ++i) {
        // Column 1 is rolling and is checked separately below.
        if (i == 1) {
            continue;
        }
        for (int j = 0; j < band_rows; ++j) {
            EXPECT_TRUE(shows(140 + j, 64 * i, {tiles[i], j})) << "column " << i << ", band row " << j;
        }
    }
    // After one step the new tile's bottom row has entered at the top and the old tile has moved
    // down one row, losing its last.
    EXPECT_TRUE(shows(140, 64, {1, 46}));
    for (int j = 1; j < band_rows; ++j) {
        EXPECT_TRUE(shows(140 + j, 64, {2, j - 1})) << "band row " << j;
    }
    // Column 4 at x = 256 ends exactly at the right edge: column 0 still holds
    // column 0's tile, not a wrapped piece.
    EXPECT_TRUE(shows(140, 256, {6, 0}));
    EXPECT_TRUE(shows(140, 0, {1, 0}));
    expect_rows_untouched_outside(140);
}

TEST_F(Strips, CallFortySevenCommitsTheNewTile) {
    for (int call = 1; call <= 47; ++call) {
        scenes::draw_strips(screen, 0, block);
        // A number drawn during the roll must not reset the counter, whatever its value.
        ASSERT_EQ(scenes::strips.strip_tick, call) << "no pause can end during the roll";
    }
    EXPECT_EQ(scenes::strips.strip_tiles[1], 1);
    expect_plain_band(140, 0, {1, 1, 4, 5, 6});
}

TEST_F(Strips, Call46ShowsTheNewTileBarItsTopRow) {
    // The call advances the counter before drawing, so 45 here draws step 46.
    scenes::strips.strip_tick = 45;
    scenes::draw_strips(screen, 0, block);
    ASSERT_EQ(scenes::strips.strip_tick, 46);
    // The roll is one step short, so the column still officially holds its old tile.
    EXPECT_EQ(scenes::strips.strip_tiles[1], 2);
    for (int j = 0; j < 46; ++j) {
        EXPECT_TRUE(shows(140 + j, 64, {1, j + 1})) << "band row " << j;
    }
    EXPECT_TRUE(shows(186, 64, {2, 0}));
}

TEST_F(Strips, WrapsPastTheRightEdgeAtTime100AndHangsIntoHiddenRows) {
    scenes::strips.strip_tick = 47;  // the next call chooses a change and rolls nothing
    scenes::draw_strips(screen, 100, block);
    // top = trunc(30 sin(1.57075) + 140) = 169: rows 169-215, of which 192-215 are hidden.
    expect_plain_band(169, 100, {1, 2, 4, 5, 6});
    // Column 3 sits at x = 292: pixels 0-27 at columns 292-319, 28-63 at 0-35.
    const std::uint8_t* row = screen.data() + 169 * gfx::screen_width;
    EXPECT_EQ(row[292], picture_byte(5, 0, 0));
    EXPECT_EQ(row[319], picture_byte(5, 0, 27));
    EXPECT_EQ(row[0], picture_byte(5, 0, 28));
    EXPECT_EQ(row[35], picture_byte(5, 0, 63));
    EXPECT_EQ(row[36], picture_byte(6, 0, 0));  // column 4 at x = 36
    expect_rows_untouched_outside(169);
}

TEST_F(Strips, TopRowAtTime300Is110) {
    scenes::strips.strip_tick = 47;
    scenes::draw_strips(screen, 300, block);
    // The angle is 300 x 0.0157075 = 4.71225, just short of 3 pi / 2, so the sine is just above -1
    // and the height truncates to 110, the top of the band's travel.
    expect_plain_band(110, 300, {1, 2, 4, 5, 6});
    expect_rows_untouched_outside(110);
}

TEST_F(Strips, ColumnAt256NeedsNoWrap) {
    scenes::strips.strip_tick = 47;
    scenes::draw_strips(screen, 64, block);  // column 3 at x = 256, column 4 at x = 0
    const int top = 165;  // trunc(30 sin(1.005280) + 140)
    EXPECT_TRUE(shows(top, 256, {5, 0}));
    EXPECT_TRUE(shows(top, 0, {6, 0}));
}

TEST_F(Strips, OneDrawPerCallDuringTheRoll) {
    crand::srand(7);
    // Skips the number the call is expected to take, so that second is the one that must come
    // next.
    crand::rand();
    const int second = crand::rand();
    crand::srand(7);
    scenes::draw_strips(screen, 0, block);
    EXPECT_EQ(crand::rand(), second);
}

TEST_F(Strips, CallFortyEightDrawsColumnThenTile) {
    crand::srand(11);
    // The order matters: taking the tile before the column would use the same two numbers for
    // different choices.
    const int column = crand::rand() % 5;
    const int tile = crand::rand() % 7;
    const int third = crand::rand();
    crand::srand(11);
    scenes::strips.strip_tick = 47;
    scenes::draw_strips(screen, 0, block);
    EXPECT_EQ(scenes::strips.strip_tick, 48);
    EXPECT_EQ(scenes::strips.change_column, column);
    EXPECT_EQ(scenes::strips.change_tile, tile);
    EXPECT_EQ(crand::rand(), third) << "the call at 48 takes exactly two numbers";
}

TEST_F(Strips, PauseEndsWhenTheTickPassesTheDrawPlus47) {
    // At tick 100 a draw r (mod 2000) ends the pause exactly when r < 53.
    int ending_seed = -1;
    int holding_seed = -1;
    for (unsigned seed = 1; seed < 10000 && (ending_seed < 0 || holding_seed < 0); ++seed) {
        crand::srand(seed);
        const int r = crand::rand() % 2000;
        if (r < 53 && ending_seed < 0) {
            ending_seed = static_cast<int>(seed);
        }
        // Exactly 53 is wanted, not just any larger draw, because 53 + 47 = 100 equals the tick
        // without being below it: the closest case in which the pause holds.
        if (r == 53 && holding_seed < 0) {
            holding_seed = static_cast<int>(seed);
        }
    }
    ASSERT_GE(ending_seed, 0);
    ASSERT_GE(holding_seed, 0);

    crand::srand(static_cast<unsigned>(ending_seed));
    // The call raises the counter to 100 before comparing it with the draw.
    scenes::strips.strip_tick = 99;
    scenes::draw_strips(screen, 0, block);
    EXPECT_EQ(scenes::strips.strip_tick, 0);
    // Ending the pause only resets the counter; the next roll starts with the following call.
    expect_plain_band(140, 0, {1, 2, 4, 5, 6});  // the ending call draws the band unchanged

    crand::srand(static_cast<unsigned>(holding_seed));
    scenes::strips.strip_tick = 99;
    scenes::draw_strips(screen, 0, block);
    EXPECT_EQ(scenes::strips.strip_tick, 100);
}

TEST_F(Strips, PauseEndsForCertainAfter2046) {
    for (unsigned seed : {1u, 2u, 3u, 99u}) {
        crand::srand(seed);
        // The largest draw is 1,999, and 1,999 + 47 = 2,046, so the 2,047 this call reaches is
        // past the limit for every seed.
        scenes::strips.strip_tick = 2046;
        scenes::draw_strips(screen, 0, block);
        EXPECT_EQ(scenes::strips.strip_tick, 0) << "seed " << seed;
    }
}

TEST_F(Strips, ShortPictureDrawsNothingButTheCycleGoesOn) {
    // One byte short is enough to refuse the picture, yet the counter and the random sequence must
    // move on as if it had been drawn.
    block = {picture.data(), picture.size() - 1};
    crand::srand(7);
    crand::rand();
    const int second = crand::rand();
    crand::srand(7);
    scenes::draw_strips(screen, 0, block);
    EXPECT_EQ(scenes::strips.strip_tick, 1);
    EXPECT_EQ(crand::rand(), second);
    expect_rows_untouched_outside(gfx::screen_rows);
}

}  // namespace
