/*
 * Tests a zooming, rotating copy of a 320 by 192 picture, and a feedback effect that blends each
 * frame with a trail kept between calls. The copy's destination starts out as 0xEE, so pixels it
 * skips can be recognised. The effect keeps its trail and first-use flag in the global
 * gfx::feedback, which has to be reset wherever a first call is wanted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/feedback.hpp"
#include "gfx/screen_buffer.hpp"

namespace {

// Column 160, row 120 is the pivot the zoom leaves in place, so this pixel follows the blending
// alone.
constexpr int centre = 120 * 320 + 160;

class Rotozoom : public testing::Test {
protected:
    void SetUp() override { gfx::build_blend_tables(); }

    std::vector<std::uint8_t> source = std::vector<std::uint8_t>(gfx::visible_bytes);
    std::vector<std::uint8_t> destination = std::vector<std::uint8_t>(gfx::visible_bytes, 0xEE);

    void run(int zoom, int angle) { gfx::rotozoom(destination.data(), source.data(), 320, 192, zoom, zoom, angle); }
    int at(int x, int y) const { return destination[y * 320 + x]; }
};

TEST_F(Rotozoom, Steps) {
    // A step is the zoom times the cosine or sine of the angle in degrees, with 256 as full size
    // and the fraction cut toward zero: 244 * cos 6 = 242.7 gives 242, and 244 * sin 6 = 25.5
    // gives 25 or -25.
    struct Case {
        int zoom, angle, col_dx, row_dx, col_dy, row_dy;
    } cases[] = {
        {256, 0, 256, 0, 0, 256},
        {244, 0, 244, 0, 0, 244},
        {244, 6, 242, -25, 25, 242},
        {244, -6, 242, 25, -25, 242},
        {244, 1, 243, -4, 4, 243},
    };
    for (const Case& c : cases) {
        const gfx::RotozoomSteps s = gfx::rotozoom_steps(c.zoom, c.zoom, c.angle);
        EXPECT_EQ(s.col_dx, c.col_dx) << "zoom " << c.zoom << " angle " << c.angle;
        EXPECT_EQ(s.row_dx, c.row_dx) << "zoom " << c.zoom << " angle " << c.angle;
        EXPECT_EQ(s.col_dy, c.col_dy) << "zoom " << c.zoom << " angle " << c.angle;
        EXPECT_EQ(s.row_dy, c.row_dy) << "zoom " << c.zoom << " angle " << c.angle;
    }
}

TEST_F(Rotozoom, UnscaledCopiesRowsOneOnwardAndLeavesRowZero) {
    // Without i / 320 the pattern would repeat every four rows, as 4 * 320 * 7 is a multiple of
    // 256, and a copy shifted by four rows would pass.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    run(256, 0);
    for (int x = 0; x < 320; ++x) ASSERT_EQ(at(x, 0), 0xEE) << "row 0, column " << x;
    for (std::size_t i = 320; i < source.size(); ++i) ASSERT_EQ(destination[i], source[i]) << "byte " << i;
}

TEST_F(Rotozoom, Zoom244EnlargesAboutTheCentre) {
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 320; ++x) source[y * 320 + x] = static_cast<std::uint8_t>(x & 0xFF);
    run(244, 0);
    // Column 0 is 160 left of the pivot: 160 - 160 * 244 / 256 = 7.5, which samples column 7.
    EXPECT_EQ(at(0, 100), 7);
    EXPECT_EQ(at(319, 100), 311 & 0xFF);
    EXPECT_EQ(at(160, 100), 160);

    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 320; ++x) source[y * 320 + x] = static_cast<std::uint8_t>(y);
    run(244, 0);
    // Row 0 now samples row 5, from 120 - 120 * 244 / 256 = 5.6, so it is written, unlike in the
    // unscaled copy.
    EXPECT_EQ(at(50, 0), 5);
    EXPECT_EQ(at(50, 191), 187);
    EXPECT_EQ(at(50, 120), 120);
}

TEST_F(Rotozoom, Angle6LeavesPixelsWhoseRowFailsTheTest) {
    run(244, 6);  // source all 0: every written pixel becomes 0
    int untouched = 0;
    for (auto v : destination) untouched += v == 0xEE;
    EXPECT_EQ(untouched, 1175);
}

TEST_F(Rotozoom, PositiveAngleMovesTheRightSideDown) {
    for (int x = 0; x < 320; ++x) source[120 * 320 + x] = 255;
    run(256, 6);
    auto lit_row = [&](int x) {
        for (int y = 0; y < 192; ++y)
            if (at(x, y) == 255) return y;
        return -1;
    };
    EXPECT_EQ(lit_row(160), 120);
    EXPECT_GT(lit_row(300), 120);
    EXPECT_LT(lit_row(20), 120);
}

TEST_F(Rotozoom, SamplesOutsideTheSourceTakeTheNearestByte) {
    // A fourfold shrink reaches far past both ends of the 61,440 bytes; the
    // buffers are exactly that long, so a stray read would show under the
    // address sanitizer.
    source.front() = 7;
    source.back() = 9;
    run(2000, 0);
    // The offset 2 * 320 - 1090 = -450 lies before the buffer, so byte 0 is taken.
    EXPECT_EQ(at(0, 105), 7);    // row 2, column -1090
    EXPECT_EQ(at(319, 129), 9);  // row 190, column 1402
    EXPECT_EQ(at(0, 0), 0xEE);   // row far above 0: not written
}

class Feedback : public testing::Test {
protected:
    void SetUp() override {
        gfx::build_blend_tables();
        gfx::feedback = {};
    }
    gfx::ScreenBuffer frame{};
};

TEST_F(Feedback, FirstCallClearsTheTrailAndPicksTheTable) {
    // With the trail cleared only the frame's share of 255 is left: a fifth is 51, a half 127, a
    // tenth 25. The modes here other than 0 and 1 take the tenth.
    struct Case {
        int mode, shown;
    } cases[] = {{0, 51}, {1, 127}, {2, 25}, {3, 25}, {-1, 25}};
    for (const Case& c : cases) {
        gfx::feedback = {};
        gfx::feedback.trail_buffer.fill(200);  // cleared before the first use
        frame.fill(255);
        gfx::feedback_zoom(frame, 244, 1, c.mode);
        EXPECT_EQ(frame[0], c.shown) << "mode " << c.mode;
        EXPECT_EQ(frame[centre], c.shown) << "mode " << c.mode;
        EXPECT_EQ(frame[gfx::visible_bytes - 1], c.shown) << "mode " << c.mode;
        EXPECT_FALSE(gfx::feedback.feedback_first_use);
    }
}

TEST_F(Feedback, LaterCallsKeepTheTrail) {
    frame.fill(0);
    // Uses up the first-use clearing, which would otherwise wipe the trail of 100 set below.
    gfx::feedback_zoom(frame, 244, 0, 1);
    gfx::feedback.trail_buffer.fill(100);
    frame.fill(0);
    gfx::feedback_zoom(frame, 244, 0, 1);
    EXPECT_EQ(frame[centre], 50);
    EXPECT_EQ(frame[0], 50);
}

TEST_F(Feedback, RowsBelowThePictureAreLeftAlone) {
    frame.fill(255);
    gfx::feedback_zoom(frame, 244, 0, 0);
    EXPECT_EQ(frame[gfx::visible_bytes - 1], 51);
    EXPECT_EQ(frame[gfx::visible_bytes], 255);
}

TEST_F(Feedback, CentrePixelUnderRepeatedWhite) {
    // In mode 2 the trail keeps nine tenths, cut to a whole number, and gains 25: 22 + 25 = 47,
    // then 42 + 25 = 67. It stalls at 241, where 216 + 25 gives 241 again. Mode 0 gains 51 and is
    // capped: 213 + 51 = 264 becomes 255.
    struct Case {
        int mode;
        std::vector<int> first;  // the centre pixel at the first calls
        int holds_from;          // the call from which it holds at `held`
        int held;
    } cases[] = {
        {2, {25, 47, 67, 85}, 36, 241},
        {0, {51, 96, 137, 174, 207, 237, 255}, 7, 255},
    };
    for (const Case& c : cases) {
        gfx::feedback = {};
        std::vector<int> shown;
        for (int call = 1; call <= 60; ++call) {
            frame.fill(255);
            gfx::feedback_zoom(frame, 244, 0, c.mode);
            shown.push_back(frame[centre]);
        }
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(shown[i], c.first[i]) << "mode " << c.mode << " call " << i + 1;
        }
        // Calls count from 1 but the vector from 0, so this is the call just before the value
        // starts to hold.
        EXPECT_NE(shown[c.holds_from - 2], c.held) << "mode " << c.mode;
        for (std::size_t i = c.holds_from - 1; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i], c.held) << "mode " << c.mode << " call " << i + 1;
        }
    }
}

}  // namespace
