/*
 * Checks the show's output side without opening a window: how a picture 320 pixels wide is doubled
 * onto a 480-row surface, how the grey ramps turn indices into levels, when the 20 ms clock lets
 * an update through, which events end the show and when the wait for the song is over. Expected
 * values are written out as numbers instead of being computed by the functions under test.
 * Pictures and ramps meet in one test, which looks up the bytes left by present_frame in a filled
 * palette. The test that ticks a clock depends on its order of calls, since an update moves the
 * point from which the next gap is measured.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "show/present.hpp"

namespace {

// Marks bytes that nothing has written. None of the pixel values in the pitch test, nor their
// halves, equals it, so a stray write into a bar or the row padding shows up.
constexpr std::uint8_t untouched = 0xAB;

// Holds exactly 480 rows of pitch bytes, all marked at first. Rows lie pitch bytes apart, not 640,
// so at() has to step by the pitch.
struct Surface {
    int pitch;
    std::vector<std::uint8_t> pixels;
    explicit Surface(int p) : pitch(p), pixels(static_cast<std::size_t>(p) * 480, untouched) {}
    std::uint8_t at(int row, int column) const { return pixels[static_cast<std::size_t>(row * pitch + column)]; }
};

// A picture row y, pixel x and the bytes it must leave on the surface.
struct PixelCase {
    // The picture starts 48 rows down and is doubled both ways: first_row is 48 + 2y, second_row
    // is one more and column is 2x. Pixel (160, 96) lands on rows 240 and 241 from column 320, and
    // its 243 halves to 121, truncated.
    int x, y;
    std::uint8_t value;
    int first_row, second_row, column;
    std::uint8_t half;
};

// The first two cases are opposite corners of the visible picture, where an offset wrong by one
// would reach a bar or the padding.
constexpr PixelCase pixel_cases[] = {
    {0, 0, 255, 48, 49, 0, 127},
    {319, 191, 1, 430, 431, 638, 0},
    {5, 10, 200, 68, 69, 10, 100},
    {160, 96, 243, 240, 241, 320, 121},
    {7, 3, 0, 54, 55, 14, 0},
};

class PresentFrame : public testing::TestWithParam<int> {};

TEST_P(PresentFrame, DoublesPixelsHalvesSecondRowsAndLeavesTheBars) {
    const int pitch = GetParam();
    gfx::ScreenBuffer screen{};
    screen.fill(9);
    for (const PixelCase& c : pixel_cases) {
        screen[static_cast<std::size_t>(c.y * 320 + c.x)] = c.value;
    }
    // The rows below the picture are never shown.
    for (std::size_t i = 192 * 320; i < screen.size(); ++i) screen[i] = 77;

    Surface surface(pitch);
    show::present_frame(screen, surface.pixels.data(), pitch);

    for (const PixelCase& c : pixel_cases) {
        SCOPED_TRACE(testing::Message() << "pixel (" << c.x << ", " << c.y << ") = " << int{c.value});
        EXPECT_EQ(surface.at(c.first_row, c.column), c.value);
        EXPECT_EQ(surface.at(c.first_row, c.column + 1), c.value);
        EXPECT_EQ(surface.at(c.second_row, c.column), c.half);
        EXPECT_EQ(surface.at(c.second_row, c.column + 1), c.half);
    }
    // A background pixel of 9 shows as 9 and then 4.
    EXPECT_EQ(surface.at(48, 2), 9);
    // Column 3 is the second copy of pixel 1, and row 431 is the last row of the picture.
    EXPECT_EQ(surface.at(49, 3), 4);
    EXPECT_EQ(surface.at(431, 0), 4);

    // The 48 rows above, 192 doubled picture rows and 48 rows below make up the 480. ASSERT ends
    // the scan at the first stray byte, which a wrong pitch would otherwise repeat thousands of
    // times.
    for (int row = 0; row < 480; ++row) {
        const bool bar = row < 48 || row >= 432;
        for (int column = 0; column < pitch; ++column) {
            if (bar || column >= 640) {
                ASSERT_EQ(surface.at(row, column), untouched) << "row " << row << " column " << column;
            }
        }
    }
}

// A pitch of 640 leaves no padding, while 1024 leaves 384 bytes after each row that must keep
// their mark.
INSTANTIATE_TEST_SUITE_P(Pitches, PresentFrame, testing::Values(640, 644, 704, 1024),
                         [](const testing::TestParamInfo<int>& param_info) {
                             return "pitch_" + std::to_string(param_info.param);
                         });

struct RampCase {
    int entry;
    std::uint8_t level;
};

// The plain ramp shows every index as its own level; the contrast ramp is
// black up to 120, steep through 121-135 and white from 136.
TEST(GreyRamp, EachRampGivesItsLevels) {
    // The levels fit entry * gain - offset, held to 0-255. The contrast cases rise by 16 an entry
    // from 0 at 120: entry 135 gives 240, and 136 would give 256 and is cut to 255.
    struct Ramp {
        const char* name;
        int gain, offset;
        std::vector<RampCase> cases;
    };
    const Ramp ramps[] = {
        {"plain", show::plain_gain, show::plain_offset,
         {{0, 0}, {1, 1}, {120, 120}, {121, 121}, {128, 128}, {136, 136}, {255, 255}}},
        {"contrast", show::contrast_gain, show::contrast_offset,
         {{0, 0}, {60, 0}, {120, 0}, {121, 16}, {122, 32}, {128, 128}, {135, 240}, {136, 255}, {200, 255}, {255, 255}}},
    };
    for (const Ramp& ramp : ramps) {
        // Over a palette that is white throughout, so every entry must be written.
        show::GreyPalette palette{};
        // Entry 0 already gets 0 + 255 here and higher entries are cut to 255, so an entry the
        // next call skipped would stay white.
        show::fill_grey_ramp(palette, 1, -255);
        show::fill_grey_ramp(palette, ramp.gain, ramp.offset);
        for (const RampCase c : ramp.cases) {
            SCOPED_TRACE(std::string(ramp.name) + " ramp, entry " + std::to_string(c.entry));
            EXPECT_EQ(palette[c.entry].r, c.level);
            EXPECT_EQ(palette[c.entry].g, c.level);
            EXPECT_EQ(palette[c.entry].b, c.level);
            EXPECT_EQ(palette[c.entry].unused, 0);
        }
    }
}

// The index is halved before the ramp is applied, not the grey level afterwards: 255 becomes 127,
// which the ramp shows as 112, whereas half of white would be 127.
TEST(GreyRamp, UnderTheContrastRampSecondLinesAreBlackBelow242AndAtMost112) {
    show::GreyPalette palette{};
    show::fill_grey_ramp(palette, show::contrast_gain, show::contrast_offset);
    gfx::ScreenBuffer screen{};
    screen[0] = 241;
    screen[1] = 242;
    screen[2] = 255;
    Surface surface(640);
    show::present_frame(screen, surface.pixels.data(), 640);
    EXPECT_EQ(palette[surface.at(49, 0)].r, 0);   // 241 -> 120
    EXPECT_EQ(palette[surface.at(49, 2)].r, 16);  // 242 -> 121
    EXPECT_EQ(palette[surface.at(49, 4)].r, 112); // 255 -> 127
    EXPECT_EQ(palette[surface.at(48, 4)].r, 255);
}

// The periods are truncated, so 19 ms still count as 0. The difference has to be taken in unsigned
// 32-bit arithmetic: 0x18 - 0xFFFFFFF0 wraps to 0x28, which is 40.
TEST(FrameClock, CountsWholeTwentyMillisecondPeriods) {
    EXPECT_EQ(show::frame_time_at(1000, 1000), 0);
    EXPECT_EQ(show::frame_time_at(1019, 1000), 0);
    EXPECT_EQ(show::frame_time_at(1020, 1000), 1);
    EXPECT_EQ(show::frame_time_at(1100, 1000), 5);
    // Across the wrap of the 32-bit millisecond counter: 40 ms.
    EXPECT_EQ(show::frame_time_at(0x00000018u, 0xFFFFFFF0u), 2);
}

// The cases fit three fifths of the gap, truncated: 4 periods give 2.4 and so 2 frames, 5 give
// exactly 3.
TEST(FrameClock, AnimationFramesForTheGapSinceTheLastUpdate) {
    struct {
        std::int32_t gap, advance;
    } const cases[] = {{2, 1}, {3, 1}, {4, 2}, {5, 3}, {10, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(show::anim_advance_for(100 + c.gap, 100), c.advance) << "gap of " << c.gap << " periods";
    }
}

TEST(FrameClock, NoUpdateTwentyToThirtyNineMillisecondsAfterTheLastOne) {
    show::FrameClock clock{5000, 0, 0, 0};
    // The first update comes at 40 ms.
    for (std::uint32_t ms : {0u, 19u, 20u, 39u}) {
        EXPECT_FALSE(show::tick_frame_clock(clock, 5000 + ms)) << ms << " ms";
    }
    ASSERT_TRUE(show::tick_frame_clock(clock, 5040));
    EXPECT_EQ(clock.frame_time, 2);
    EXPECT_EQ(clock.last_update, 2);
    EXPECT_EQ(clock.anim_advance, 1);
    // 20-39 ms later the same picture is presented again.
    for (std::uint32_t ms : {60u, 79u}) {
        // A refused tick must leave last_update alone. Were it moved to period 3 here, the gap at
        // 5080 would be a single period and that update would not come.
        EXPECT_FALSE(show::tick_frame_clock(clock, 5000 + ms)) << ms << " ms";
        EXPECT_EQ(clock.last_update, 2);
    }
    ASSERT_TRUE(show::tick_frame_clock(clock, 5080));
    EXPECT_EQ(clock.anim_advance, 1);
    EXPECT_EQ(clock.last_update, 4);
    // A 100 ms stall: five periods, three animation frames.
    ASSERT_TRUE(show::tick_frame_clock(clock, 5180));
    // 180 ms after the start is period 9. The last update was at period 4, so the stall is made up
    // by one update with a larger advance, not by several.
    EXPECT_EQ(clock.frame_time, 9);
    EXPECT_EQ(clock.anim_advance, 3);
}

TEST(Input, EscapeAndAnyMouseButtonPressEndTheShow) {
    // Event types and key symbols with the media library's values.
    constexpr int key_down = 2, key_up = 3, motion = 4, button_down = 5, button_up = 6, active = 1, quit = 12;
    struct {
        int type, key;
        bool ends;
        const char* what;
    } const cases[] = {
        {key_down, 27, true, "Escape pressed"},
        {button_down, 0, true, "mouse button press"},
        {button_down, 27, true, "mouse button press, whatever the key field holds"},
        {key_down, 97, false, "the A key"},
        {key_down, 13, false, "Return"},
        {key_down, 32, false, "Space"},
        {key_up, 27, false, "Escape released"},
        {button_up, 0, false, "mouse button released"},
        {motion, 0, false, "mouse motion"},
        {active, 0, false, "focus change"},
        {quit, 0, false, "the window's close button"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show::event_ends_show(c.type, c.key), c.ends) << c.what;
    }
}

// Positions are order * 100 + row, so 63 is the last row of order 0 and 100 the first row of order
// 1. Negative positions come before the first tick.
TEST(StartWait, OnlyPositionsZeroToOneHundredReleaseIt) {
    struct {
        std::int32_t position;
        bool started;
    } const cases[] = {{-37, false}, {-1, false}, {0, true}, {63, true}, {100, true}, {101, false}, {2400, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(show::song_started(c.position), c.started) << c.position;
    }
}

TEST(StartWait, ASongThatJumpsOnItsFirstRowStillStarts) {
    // A jump on the first row makes the first tick report the jump's target
    // row 63 instead of order 0; B00 there reports -37 again until the next row.
    struct {
        std::int32_t position;
        std::uint32_t waited_ms;
        bool over;
        const char* what;
    } const cases[] = {
        {-37, 0, false, "before the first tick"},
        {-37, 999, false, "still before the first tick"},
        {0, 0, true, "first row of order 0"},
        {2363, 20, true, "B24 on the first row"},
        {-37, 1000, true, "B00 with F00 on the first row: the time limit"},
    };
    // This wait is looser than song_started, which refuses 101 and 2400: here 2363 is accepted
    // after 20 ms, and at 1000 ms even -37 ends the wait.
    for (const auto& c : cases) {
        EXPECT_EQ(show::start_wait_over(c.position, c.waited_ms), c.over) << c.what;
    }
}

}  // namespace
