/*
 * Checks the precomputed blend, divide and row offset tables against values worked out by hand.
 * The tables are globals filled by two build functions, which the fixture runs before each test,
 * so a test can read them directly.
 */
#include <gtest/gtest.h>

#include "gfx/blur.hpp"
#include "gfx/feedback.hpp"

namespace {

class Tables : public testing::Test {
protected:
    void SetUp() override {
        gfx::build_blend_tables();
        gfx::build_divide_table();
    }
};

TEST_F(Tables, BlendEntries) {
    // An entry sits at trail * 256 + frame. Both shares are cut to whole numbers before they are
    // added: in the fifth table 255 and 129 give 229 + 25 = 254, not 255.3 cut to 255. That
    // table's shares, nine tenths and a fifth, exceed one together, so its sums are capped at 255.
    struct Case {
        const char* table;
        const gfx::BlendTable* values;
        int trail, frame, expected;
    } cases[] = {
        {"fifth", &gfx::blend_fifth, 255, 255, 255}, {"fifth", &gfx::blend_fifth, 0, 255, 51},
        {"fifth", &gfx::blend_fifth, 255, 0, 229},   {"fifth", &gfx::blend_fifth, 255, 129, 254},
        {"fifth", &gfx::blend_fifth, 255, 130, 255}, {"fifth", &gfx::blend_fifth, 10, 0, 9},
        {"half", &gfx::blend_half, 255, 255, 254},   {"half", &gfx::blend_half, 1, 1, 0},
        {"half", &gfx::blend_half, 0, 255, 127},     {"tenth", &gfx::blend_tenth, 255, 255, 254},
        {"tenth", &gfx::blend_tenth, 0, 9, 0},       {"tenth", &gfx::blend_tenth, 100, 100, 100},
        {"tenth", &gfx::blend_tenth, 10, 255, 34},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((*c.values)[c.trail * 256 + c.frame], c.expected)
            << c.table << " trail " << c.trail << " frame " << c.frame;
    }
}

TEST_F(Tables, LargestBlendEntries) {
    auto largest = [](const gfx::BlendTable& t) {
        int m = 0;
        for (auto v : t) m = std::max(m, int(v));
        return m;
    };
    EXPECT_EQ(largest(gfx::blend_fifth), 255);
    // Cutting each share separately keeps full white below 255: 127 + 127 here, 229 + 25 in the
    // tenth table.
    EXPECT_EQ(largest(gfx::blend_half), 254);
    EXPECT_EQ(largest(gfx::blend_tenth), 254);
}

TEST_F(Tables, DivideEntries) {
    for (int v = 0; v < 256; ++v) {
        ASSERT_EQ(gfx::divide_table[1][v], v) << "row 1 is the identity, v " << v;
        ASSERT_EQ(gfx::divide_table[0][v], 255) << "row 0, v " << v;
        // Entries are v / row cut to a whole number, so a divisor above 255 gives 0 throughout.
        ASSERT_EQ(gfx::divide_table[639][v], 0) << "row 639, v " << v;
    }
    EXPECT_EQ(gfx::divide_table[60][255], 4);
    EXPECT_EQ(gfx::divide_table[60][59], 0);
    EXPECT_EQ(gfx::divide_table[5][255], 51);
    EXPECT_EQ(gfx::divide_table[10][255], 25);
}

TEST_F(Tables, RowOffsets) {
    EXPECT_EQ(gfx::row_offset[0], 0);
    EXPECT_EQ(gfx::row_offset[1], 320);
    EXPECT_EQ(gfx::row_offset[191], 61120);
    EXPECT_EQ(gfx::row_offset[255], 81600);
}

TEST_F(Tables, BuildingTheBlendTablesTwiceChangesNothing) {
    // The fixture has already built the tables once; these copies show whether a second build adds
    // to old contents.
    const gfx::BlendTable fifth = gfx::blend_fifth;
    const gfx::BlendTable half = gfx::blend_half;
    const gfx::BlendTable tenth = gfx::blend_tenth;
    const auto offsets = gfx::row_offset;
    gfx::build_blend_tables();
    EXPECT_EQ(gfx::blend_fifth, fifth);
    EXPECT_EQ(gfx::blend_half, half);
    EXPECT_EQ(gfx::blend_tenth, tenth);
    EXPECT_EQ(gfx::row_offset, offsets);
}

}  // namespace
