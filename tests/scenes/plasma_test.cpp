/*
 * Checks a picture of 2 x 2 pixel blocks, each the sum of two entries from a 256-entry table. Two
 * running positions, U and V, pick the entries by their high bytes; the time sets where they start
 * and how far they move per block and per row. The tests check the table and the steps alone, then
 * compare drawn pixels with sums worked out from both. The table must be built before drawing,
 * which the fixture does for each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"
#include "scenes/plasma.hpp"

namespace {

class Plasma : public ::testing::Test {
protected:
    void SetUp() override {
        scenes::plasma_table = {};
        scenes::build_plasma_table();
    }
};

int pixel(const gfx::ScreenBuffer& screen, int column, int row) { return screen[row * gfx::screen_width + column]; }

TEST_F(Plasma, TableStartsAndEndsWithTheKnownEntries) {
    const std::array<int, 8> first = {94, 99, 104, 108, 109, 110, 108, 104};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(scenes::plasma_table[i], first[i]) << "entry " << i;
    }
    const std::array<int, 4> last = {109, 108, 104, 99};
    // These mirror entries 4 down to 1, so the table runs on smoothly where an index wraps from
    // 255 to 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scenes::plasma_table[252 + i], last[i]) << "entry " << 252 + i;
    }
    // These limits give the picture its range below: two entries add up to between 4 and 248,
    // which fits a byte.
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(scenes::plasma_table[i], 2) << "entry " << i;
        EXPECT_LE(scenes::plasma_table[i], 124) << "entry " << i;
    }
}

TEST_F(Plasma, StepsFollowTheTime) {
    struct {
        std::int32_t time, du, rv, dv;
    } cases[] = {{0, 22, 228, 410}, {100, 0, 9, 782}};
    for (const auto& c : cases) {
        const scenes::PlasmaSteps steps = scenes::plasma_steps(c.time);
        EXPECT_EQ(steps.du, c.du) << "time " << c.time;
        EXPECT_EQ(steps.rv, c.rv) << "time " << c.time;
        EXPECT_EQ(steps.dv, c.dv) << "time " << c.time;
    }
}

TEST_F(Plasma, FirstBlocksAtTimeZero) {
    gfx::ScreenBuffer screen{};
    scenes::draw_plasma(screen, 0);
    EXPECT_EQ(pixel(screen, 0, 0), 188);  // T[0] + T[0]
    EXPECT_EQ(pixel(screen, 2, 0), 193);  // U 22, V 410: T[0] + T[1]
    EXPECT_EQ(pixel(screen, 0, 2), 198);  // U 512, V 228: T[2] + T[0]
    // U reaches entry 1 at block 12 (22 x 12 = 264); V is at 4,510 and 4,920.
    const auto& table = scenes::plasma_table;
    // Column 22 is block 11, where U is 22 x 11 = 242 and still on entry 0, while V at 4,510 / 256
    // is on entry 17.
    EXPECT_EQ(pixel(screen, 22, 0), table[0] + table[17]);
    EXPECT_EQ(pixel(screen, 24, 0), table[1] + table[19]);
}

TEST_F(Plasma, UStaysOnOneEntryAlongEveryRowAtTime100) {
    gfx::ScreenBuffer screen{};
    scenes::draw_plasma(screen, 100);
    // du is 0: U is 51,200 + 512 r, and V runs by 782 per block from 25,600 + 9 r.
    for (int r = 0; r < 96; ++r) {
        const int u_entry = ((51200 + 512 * r) % 65536) >> 8;
        for (int p = 0; p < 160; ++p) {
            // The remainder models a 16-bit position that wraps. In row 0, V is 65,482 at block 51
            // (entry 255) and 66,264 at block 52, which wraps to 728 (entry 2).
            const int v_entry = ((25600 + 9 * r + 782 * p) % 65536) >> 8;
            ASSERT_EQ(pixel(screen, 2 * p, 2 * r), scenes::plasma_table[u_entry] + scenes::plasma_table[v_entry])
                << "block row " << r << ", column " << p;
        }
    }
}

TEST_F(Plasma, EveryPictureIsMadeOf2x2BlocksWithinRange) {
    for (std::int32_t time : {0, 1, 77, 100, 1234, 65536, 2000000}) {
        gfx::ScreenBuffer screen;
        // The fill value 1 is below the lowest drawable value, 4, so a visible pixel left
        // unwritten fails the range check, and a hidden byte that changes shows up too.
        screen.fill(1);
        scenes::draw_plasma(screen, time);
        for (int row = 0; row < gfx::visible_rows; ++row) {
            for (int column = 0; column < gfx::screen_width; ++column) {
                const int value = pixel(screen, column, row);
                // Clearing the lowest bit gives the block's top-left pixel: column 5, row 3 is
                // compared with column 4, row 2.
                ASSERT_EQ(value, pixel(screen, column & ~1, row & ~1))
                    << "time " << time << ", column " << column << ", row " << row;
                ASSERT_GE(value, 4) << "time " << time;
                ASSERT_LE(value, 248) << "time " << time;
            }
        }
        for (int i = gfx::visible_bytes; i < static_cast<int>(screen.size()); ++i) {
            ASSERT_EQ(screen[i], 1) << "hidden byte " << i << " written at time " << time;
        }
    }
}

}  // namespace
