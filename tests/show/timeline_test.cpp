/*
 * Drives update_timeline with chosen song positions and clock values, then checks which screen is
 * shown, what was drawn and what state is left behind. The fixture feeds it small made-up data
 * whose animation frames carry their own number, so a test can read from the pixels which frame
 * was drawn. Where a scene is too complex for fixed numbers, the test calls the scene's own draw
 * function with the expected arguments and compares whole screens. The state lives in globals that
 * carry over between updates: reset() separates independent cases, while the tests on latches,
 * clocks and palette switches leave it out on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "assets/blocks.hpp"
#include "crand/crand.hpp"
#include "gfx/feedback.hpp"
#include "gfx/screen_buffer.hpp"
#include "scenes/animation.hpp"
#include "scenes/gears.hpp"
#include "scenes/mosaic.hpp"
#include "scenes/plasma.hpp"
#include "scenes/strips.hpp"
#include "show/data.hpp"
#include "show/tables.hpp"
#include "show/timeline.hpp"

namespace {

// record_palette has no object to write to, so its calls collect here, and SetUp empties the list
// before each test.
std::vector<std::pair<int, int>> palette_calls;

void record_palette(int gain, int offset) { palette_calls.emplace_back(gain, offset); }

// Small data blocks: every animation frame is white except its first row,
// whose first byte is the frame number and second byte the animation number.
class Timeline : public testing::Test {
protected:
    // The tables are built once for the whole suite; neither reset() nor TearDown touches them.
    static void SetUpTestSuite() { show::build_tables(); }

    // A frame is 8000 bytes at one bit a pixel, 320 by 200, so the 40 bytes cleared below are its
    // first row. The fixture's vectors own the data, and show::data is only handed their addresses
    // and sizes.
    void SetUp() override {
        for (int n = 0; n < 7; ++n) {
            auto& file = animations[static_cast<std::size_t>(n)];
            file.assign(static_cast<std::size_t>(scenes::frame_count[n]) * 8000, 0xFF);
            for (int f = 0; f < scenes::frame_count[n]; ++f) {
                std::uint8_t* frame = file.data() + static_cast<std::size_t>(f) * 8000;
                std::fill(frame, frame + 40, 0);
                frame[0] = static_cast<std::uint8_t>(f);
                frame[1] = static_cast<std::uint8_t>(n);
            }
            show::data.animation[static_cast<std::size_t>(n)] = {file.data(), file.size()};
        }
        // Disc bytes run from 1 to 251 and are never 0, so a drawn disc pixel can be told from the
        // black behind it.
        for (std::size_t i = 0; i < disc.size(); ++i) disc[i] = static_cast<std::uint8_t>(i % 251 + 1);
        // Neighbouring pixels differ by 7 and a pixel differs from the one below it by 193 modulo
        // 256, so a picture copied with a shift would not match.
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
        show::data.disc_texture = {disc.data(), disc.size()};
        show::data.strip_picture = {strip.data(), strip.size()};
        show::data.final_picture = {picture.data(), picture.size()};
        reset();
        palette_calls.clear();
        // This has to follow reset(), which replaces the whole timeline including this hook. A
        // test that calls reset() again therefore runs without the recorder.
        show::timeline.set_grey_palette = record_palette;
    }
    // Clears the addresses of the fixture's buffers before the vectors are destroyed with the
    // fixture.
    void TearDown() override { show::data = {}; }

    // Leaves scenes::cell_grid and the random sequence as they are; tests that depend on those set
    // them themselves.
    static void reset() {
        show::screens = {};
        show::timeline = {};
        scenes::animation = {};
        scenes::strips = {};
        gfx::feedback = {};
    }

    static void update(std::int32_t position, std::int32_t frame_time = 10, std::int32_t advance = 1) {
        show::update_timeline(position, frame_time, advance);
    }
    static bool aux_shown() { return show::screens.shown_screen == &show::screens.aux_screen; }
    static const gfx::ScreenBuffer& main() { return show::screens.main_screen; }
    static const gfx::ScreenBuffer& aux() { return show::screens.aux_screen; }
    // The animation and the frame last drawn into main_screen, before any
    // feedback trail has built up.
    static std::pair<int, int> drawn() {
        // The lowest bit of a byte is its leftmost pixel: frame 3 of animation 2 lights pixels 0,
        // 1 and 9. Testing for non-zero instead of 255 lets this work on a fresh feedback mix too.
        int frame = 0, animation = 0;
        for (int k = 0; k < 8; ++k) {
            frame |= (main()[k] != 0 ? 1 : 0) << k;  // a fresh feedback mix shows white as 51
            animation |= (main()[8 + k] != 0 ? 1 : 0) << k;
        }
        return {animation, frame};
    }
    static int frame_of(int animation) { return scenes::animation.frame_index[static_cast<std::size_t>(animation)]; }

    std::array<std::vector<std::uint8_t>, 7> animations;
    std::vector<std::uint8_t> disc = std::vector<std::uint8_t>(assets::disc_texture_bytes);
    std::vector<std::uint8_t> strip = std::vector<std::uint8_t>(assets::strip_picture_bytes, 255);
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(assets::final_picture_bytes);
};

constexpr int middle = 100 * 320 + 160;  // a pixel far from every edge

// The first pixel in which two screens differ, or -1.
int first_difference(const gfx::ScreenBuffer& a, const gfx::ScreenBuffer& b) {
    // Both screens have the same type and so the same length, which mismatch needs here as it gets
    // no end for b. Rows below the visible picture are compared as well.
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin());
    return x == a.end() ? -1 : static_cast<int>(x - a.begin());
}

TEST_F(Timeline, ScenesAndShownScreensByRange) {
    struct Case {
        int position;
        bool aux;
        int animation;  // the animation drawn into main_screen
    } cases[] = {
        {-37, true, 1}, {0, true, 1},    {347, true, 1},   {348, true, 3},  {399, true, 3},
        {400, true, 0}, {599, true, 0},  {600, false, 2},  {699, false, 2}, {700, true, 2},
        {799, true, 2}, {1400, true, 5}, {1599, true, 5},  {2000, false, 6}, {2031, false, 6},
        {2032, false, 4}, {2199, false, 4}, {2200, true, 6}, {2363, true, 4},
    };
    // Each case starts from reset(), since a trail left by an earlier position could light pixels
    // that drawn() would read as bits of a number.
    for (const Case& c : cases) {
        reset();
        update(c.position);
        EXPECT_EQ(aux_shown(), c.aux) << "position " << c.position;
        EXPECT_EQ(drawn().first, c.animation) << "position " << c.position;
    }
    for (int position : {800, 1147, 1200, 1399, 1600, 1999, 2400, 2547, 2548}) {
        reset();
        update(position);
        EXPECT_EQ(show::screens.shown_screen, &show::screens.main_screen) << "position " << position;
    }
    // The same plasma and strips range as 800 to 1147, but from row 48 of order 11 its blurred
    // copy is shown instead.
    for (int position : {1148, 1199}) {
        reset();
        update(position);
        EXPECT_TRUE(aux_shown()) << "position " << position;
    }
}

TEST_F(Timeline, BlurWindowsFollowTheClock) {
    // The animation frame is white around the middle: the blurred level there
    // is the window times 255 / window, truncated.
    struct Case {
        // Each pixel is divided by the window before summing, so the level shows the window: 35
        // gives 35 * 7 = 245, and 59 gives 59 * 4 = 236. The first windows fit 35 + 25 sin(0.03 t)
        // cut to a whole number: at 52 that is 59.998, hence 59.
        int position, frame_time, level;
    } cases[] = {
        {0, 0, 245},    // window 35
        {0, 52, 236},   // sin 0.9999: window 59
        {0, 157, 250},  // sin -0.99999: window 10
        {347, 0, 245},
        {348, 0, 250},  // window 10 whatever the clock
        {348, 52, 250},
        {400, 0, 255},    // window 5
        {1400, 0, 252},   // window 9
        {1400, 31, 252},  // sin(3.1) = 0.042: window 9
        {1400, 16, 240},  // sin(1.6) = 0.9996: window 16
    };
    for (const Case& c : cases) {
        reset();
        update(c.position, c.frame_time);
        EXPECT_EQ(aux()[middle], c.level) << "position " << c.position << " frame_time " << c.frame_time;
    }
}

// The windows at 1400 fit 9 + 8 sin(0.1 t), which at 47 is just above 1. A window of one pixel
// divides by 1 and adds nothing, so the blur must return its source unchanged.
TEST_F(Timeline, AngelBlurWindowOfOneCopies) {
    update(1400, 47);  // sin(4.7) = -0.99992: window 1
    for (int i = 0; i < gfx::visible_bytes; ++i) ASSERT_EQ(aux()[i], main()[i]) << "pixel " << i;
}

TEST_F(Timeline, FeedbackStartsAt548) {
    update(547);
    EXPECT_EQ(aux()[middle], 255);
    // The flag stays set until a mix has run, so it tells whether feedback was used even where the
    // pixels would not.
    EXPECT_TRUE(gfx::feedback.feedback_first_use);
    update(548);
    // First use: the trail is empty, so mode 0 shows a fifth of the blur.
    EXPECT_EQ(aux()[middle], 51);
    EXPECT_FALSE(gfx::feedback.feedback_first_use);
}

TEST_F(Timeline, FeedbackBoundariesInLaterScenes) {
    // There is no reset between the two updates of a pair, so the flag must fall at the second
    // position and not before.
    for (auto [before, from] : {std::pair{1347, 1348}, std::pair{1800, 1801}}) {
        reset();
        update(before);
        EXPECT_TRUE(gfx::feedback.feedback_first_use) << "position " << before;
        update(from);
        EXPECT_FALSE(gfx::feedback.feedback_first_use) << "position " << from;
    }
    for (int position : {800, 2000}) {
        reset();
        update(position);
        EXPECT_FALSE(gfx::feedback.feedback_first_use) << "position " << position;
    }
}

// Both sample points fit a twofold zoom that reads from (80 + x/2, 48 + y/2): the middle (160,
// 100) comes from (160, 98). Before the range starts, aux_screen is still as blank as reset() left
// it.
TEST_F(Timeline, WarpFrom700And2200) {
    for (auto [before, from] : {std::pair{699, 700}, std::pair{2199, 2200}}) {
        reset();
        update(before);
        EXPECT_FALSE(aux_shown()) << "position " << before;
        EXPECT_EQ(aux()[middle], 0) << "position " << before;
        update(from);
        EXPECT_TRUE(aux_shown()) << "position " << from;
        // Destination (0, 0) of the warp takes main_screen's (80, 48).
        EXPECT_EQ(aux()[0], main()[48 * 320 + 80]) << "position " << from;
        EXPECT_EQ(aux()[middle], main()[98 * 320 + 160]) << "position " << from;
    }
}

// The plasma depends on the clock, so it is drawn here with the same 10 that update() passes by
// default.
TEST_F(Timeline, PlasmaIsMixedInModeTwoAndStripsComeFrom1001) {
    gfx::ScreenBuffer plasma{};
    scenes::draw_plasma(plasma, 10);

    update(1000);
    for (int i = 0; i < gfx::visible_bytes; ++i) {
        ASSERT_EQ(main()[i], plasma[i] / 10) << "pixel " << i;  // an empty trail keeps a tenth
    }

    reset();
    crand::srand(5);
    // The strips use the random sequence, so the same seed is set before the update and again
    // before the expected drawing. Without the second seed the two would draw from different
    // places in the sequence.
    update(1001);
    gfx::ScreenBuffer expected{};
    for (int i = 0; i < gfx::visible_bytes; ++i) expected[i] = static_cast<std::uint8_t>(plasma[i] / 10);
    // The update has already moved the strips' state on, so it is put back to the start before
    // they are drawn a second time.
    scenes::strips = {};
    crand::srand(5);
    scenes::draw_strips(expected, 10, show::data.strip_picture);
    EXPECT_EQ(first_difference(main(), expected), -1);
    // The same mix without strips. It must differ from the screen, or the comparison above would
    // also pass if draw_strips did nothing.
    gfx::ScreenBuffer mixed{};
    for (int i = 0; i < gfx::visible_bytes; ++i) mixed[i] = static_cast<std::uint8_t>(plasma[i] / 10);
    EXPECT_NE(first_difference(main(), mixed), -1);  // the strips drew something
}

TEST_F(Timeline, BlurOfThePlasmaFrom1148) {
    update(1147);
    EXPECT_FALSE(aux_shown());
    update(1148);
    EXPECT_TRUE(aux_shown());
    // Window 15: the first pixel sums quotients of pixels 0-7 only.
    int sum = 0;
    // A window of 15 reaches 7 pixels to each side, and at the left edge the missing side adds
    // nothing. Each pixel is divided before it is added, so dividing the whole sum instead could
    // give a higher level.
    for (int x = 0; x <= 7; ++x) sum += main()[x] / 15;
    EXPECT_EQ(aux()[0], sum);
}

TEST_F(Timeline, MosaicLevelsAndGlyphSpeedsFollowTheRow) {
    struct Case {
        // The levels fit 2 + 2 * (row % 4): row 18 gives 6 and row 47 gives 8. In order 13 the
        // glyph speed fits 8 + row / 16, so 9 at row 18 and 10 at row 34. The cases stop at 1347
        // because feedback joins in from 1348.
        int position, levels, glyph_speed;
    } cases[] = {{1200, 2, 8}, {1201, 4, 8}, {1299, 8, 8}, {1300, 2, 8}, {1318, 6, 9}, {1334, 6, 10}, {1347, 8, 10}};
    for (const Case& c : cases) {
        reset();
        scenes::cell_grid = {};
        crand::srand(3);
        update(c.position, 40);
        gfx::ScreenBuffer expected{};
        scenes::cell_grid = {};
        crand::srand(3);
        scenes::draw_mosaic(expected, 40, 1, 1, c.levels, c.glyph_speed);
        EXPECT_EQ(first_difference(main(), expected), -1) << "position " << c.position;
    }
}

TEST_F(Timeline, PaletteSwitchesOncePerRun) {
    // Position 201 comes before 200 here and switches nothing, so an update that falls just past
    // the row does not stand in for it.
    for (int position : {0, 100, 199, 201, 300}) update(position);
    EXPECT_TRUE(palette_calls.empty());
    update(200);
    update(200);
    EXPECT_EQ(palette_calls, (std::vector<std::pair<int, int>>{{16, 1920}}));
    EXPECT_EQ(show::timeline.palette_gain, 16);
    EXPECT_EQ(show::timeline.palette_offset, 1920);
    for (int position : {400, 401, 599, 800, 1199, 1200, 1399}) update(position);
    // The song returning to earlier orders switches nothing again.
    for (int position : {200, 400, 800, 1200, 2000}) update(position);
    // The switches belong to 200, 400, 800 and 1200 in that order, each made once although the
    // loops pass those positions again.
    EXPECT_EQ(palette_calls, (std::vector<std::pair<int, int>>{{16, 1920}, {1, 0}, {16, 1920}, {1, 0}}));
    EXPECT_EQ(show::timeline.palette_gain, 1);
    EXPECT_EQ(show::timeline.palette_offset, 0);
}

// The ramp and its latch must be set even with no hook installed, since other code can read the
// current ramp from the timeline.
TEST_F(Timeline, PaletteWithoutADriverOnlyRecordsTheRamp) {
    show::timeline.set_grey_palette = nullptr;
    update(200);
    EXPECT_EQ(show::timeline.palette_gain, 16);
    EXPECT_EQ(show::timeline.palette_offset, 1920);
    EXPECT_TRUE(show::timeline.contrast_at_200_done);
}

// The steps run on without a reset. An update on row 0, 16 or 32 restarts the animation each time,
// so it stays at frame 1 while the row lasts; row 48 only moves it on, from 2 to 3.
TEST_F(Timeline, RestartsOnRows0_16_32) {
    struct Step {
        int position, command, frame;
    } steps[] = {
        {400, 1, 1}, {400, 1, 1}, {401, 0, 2}, {415, 0, 3}, {416, 1, 1},
        {416, 1, 1}, {432, 1, 1}, {433, 0, 2}, {448, 0, 3}, {500, 1, 1},
    };
    for (const Step& s : steps) {
        update(s.position);
        EXPECT_EQ(show::timeline.anim_command, s.command) << "position " << s.position;
        EXPECT_EQ(drawn(), std::make_pair(0, s.frame)) << "position " << s.position;
    }
}

// Unlike a restart, a reversal must happen once a row, or two updates on the same row would cancel
// out. A latch is set when it fires and cleared by an update on a row between, as 601 does before
// 604. Row 52 still reverses, but row 56 does not, even with the latch cleared at 653.
TEST_F(Timeline, ReversesOncePerFourthRow) {
    struct Step {
        int position, command, direction;
    } steps[] = {
        {600, 2, -1}, {600, 0, -1}, {601, 0, -1}, {604, 2, 1}, {604, 0, 1}, {605, 0, 1}, {608, 2, -1},
        {612, 0, -1},  // the latch is still set: no update fell between rows 8 and 12
        {613, 0, -1}, {652, 2, 1}, {653, 0, 1}, {656, 0, 1}, {657, 0, 1}, {700, 2, -1},
    };
    // Starts well above frame 0, so that the updates played backwards have frames to go back
    // through.
    scenes::animation.frame_index[2] = 20;
    for (const Step& s : steps) {
        update(s.position);
        EXPECT_EQ(show::timeline.anim_command, s.command) << "position " << s.position;
        EXPECT_EQ(scenes::animation.direction[2], s.direction) << "position " << s.position;
    }
}

// Positions from 2000 set no command of their own, so whatever 600 to 799 left last is applied at
// every update. A reversal left by 652 flips the direction each time, giving 9, 10, 9 from frame
// 10; position 653 leaves command 0, and the animation simply runs on.
TEST_F(Timeline, LastCommandOf600To799CarriesInto2000) {
    update(652);  // a reversal, and the last update of the range
    scenes::animation.frame_index[6] = 10;
    std::vector<int> frames;
    for (int i = 0; i < 3; ++i) {
        update(2000);
        frames.push_back(frame_of(6));
    }
    EXPECT_EQ(frames, (std::vector<int>{9, 10, 9}));  // reversed at every update

    reset();
    update(653);
    scenes::animation.frame_index[6] = 10;
    frames.clear();
    for (int i = 0; i < 3; ++i) {
        update(2000);
        frames.push_back(frame_of(6));
    }
    EXPECT_EQ(frames, (std::vector<int>{11, 12, 13}));
}

// In order 14 the animation moves on rows 16 to 39, in order 15 on the first eight rows of every
// sixteen. On the other rows it is still drawn, but its frame holds.
TEST_F(Timeline, AngelAdvancesOnChosenRowsOnly) {
    for (int row = 0; row < 64; ++row) {
        const bool first_half = row >= 16 && row <= 39;
        const bool second_half = row <= 7 || (row >= 16 && row <= 23) || (row >= 32 && row <= 39) ||
                                 (row >= 48 && row <= 55);
        for (auto [position, moves] : {std::pair{1400 + row, first_half}, std::pair{1500 + row, second_half}}) {
            // Frame and direction are set again for each position, so no row depends on the one
            // before. An advance of 2 shows that the clock's step is used and not a fixed single
            // frame.
            scenes::animation.frame_index[5] = 10;
            scenes::animation.direction[5] = 1;
            update(position, 10, 2);
            EXPECT_EQ(frame_of(5), moves ? 12 : 10) << "position " << position;
        }
    }
}

// Scene time is frame_time less gear_start, which is 100 after the first update. At 1648
// gear_start moves to 250, so 322 gives 72. Spin time runs forward on rows 0 to 31 and backward on
// the rest, changing by the periods since the last update, so it keeps its value at a turn: 178 at
// 1648 becomes 186 eight periods later.
TEST_F(Timeline, GearClocksShiftOnceAndSpinTurnsWithoutAJump) {
    struct Step {
        int position, frame_time, scene_time, spin_time;
    } steps[] = {
        {1600, 102, 2, 2},   {1631, 300, 200, 200}, {1632, 302, 202, 198},  // the turn: 200 - 2 periods
        {1647, 320, 220, 180}, {1648, 322, 72, 178},                     // the shift: 150 periods back
        {1700, 330, 80, 186}, {1731, 340, 90, 196}, {1732, 342, 92, 194}, {1748, 350, 100, 186},
    };
    update(1599, 100);  // the clocks start at the last update before the gears
    for (const Step& s : steps) {
        update(s.position, s.frame_time);
        gfx::ScreenBuffer expected{};
        scenes::draw_gears(expected, s.scene_time, s.spin_time, show::data.disc_texture);
        EXPECT_EQ(first_difference(main(), expected), -1)
            << "position " << s.position << " frame_time " << s.frame_time;
        EXPECT_FALSE(aux_shown());
        // Guards against two black screens passing as equal; the first step, at scene time 2, is
        // left out of this check.
        if (s.position > 1600) {
            EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](auto v) { return v != 0; }))
                << "the discs show at scene time " << s.scene_time;
        }
    }
    EXPECT_FALSE(show::timeline.gear_shift_pending);
    EXPECT_EQ(show::timeline.gear_start, 250);  // shifted once only
}

TEST_F(Timeline, GearsAreDrawnOnBlack) {
    // Fills the whole buffer with grey so that the clearing can be seen. Only the visible part may
    // turn black before the discs are drawn; the rows below must keep their 200.
    show::screens.main_screen.fill(200);
    update(1600, 10);
    gfx::ScreenBuffer expected{};
    expected.fill(200);
    std::fill(expected.begin(), expected.begin() + gfx::visible_bytes, 0);
    scenes::draw_gears(expected, 10, 10, show::data.disc_texture);
    EXPECT_EQ(first_difference(main(), expected), -1);
}

TEST_F(Timeline, FinalPictureAndTheEnd) {
    update(2400);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), main().begin()));
    EXPECT_FALSE(show::timeline.end_requested);
    update(2547);
    EXPECT_FALSE(show::timeline.end_requested);
    // A copy, since main() returns a reference that the next update could write through. The final
    // picture must still be on screen unchanged when the end is requested.
    const gfx::ScreenBuffer before = main();
    update(2548);
    EXPECT_TRUE(show::timeline.end_requested);
    EXPECT_EQ(first_difference(main(), before), -1);
    EXPECT_EQ(&show::shown_picture(), &show::screens.main_screen);
}

}  // namespace
