/*
 * Checks the drawing of one-bit animations: which frame a call picks, and how the bits of that
 * frame become black and white pixels. The fixture builds files whose frames carry their own
 * number, places an animation at a frame and direction, draws, and reads the number back from the
 * screen. Frame and direction live in the global scenes::animation, one pair for each animation. A
 * draw moves them before it paints, so what a call shows depends on the calls before it, and the
 * state is cleared before each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "assets/blocks.hpp"
#include "gfx/screen_buffer.hpp"
#include "scenes/animation.hpp"

namespace {

// Seven animation files whose frame f starts with the byte f, so the drawn
// frame can be read back from the first eight pixels.
class Animation : public testing::Test {
protected:
    void SetUp() override {
        for (int n = 0; n < 7; ++n) {
            auto& file = files[static_cast<std::size_t>(n)];
            // A frame is 320 x 200 pixels at one bit each: 40 bytes a row, 8,000 in all.
            file.assign(static_cast<std::size_t>(scenes::frame_count[n]) * 8000, 0);
            for (int f = 0; f < scenes::frame_count[n]; ++f) {
                file[static_cast<std::size_t>(f) * 8000] = static_cast<std::uint8_t>(f);
            }
            blocks[static_cast<std::size_t>(n)] = {file.data(), file.size()};
        }
        scenes::animation = {};
        // 7 is neither of the drawn values 0 and 255, so untouched pixels can be recognised.
        target.fill(7);
    }

    int frame_drawn() const {
        int f = 0;
        // Pixel k is bit k of the byte: frame 38 is 32 + 4 + 2, so pixels 1, 2 and 5 are white. An
        // undrawn target reads as 0.
        for (int k = 0; k < 8; ++k) f |= (target[k] == 255 ? 1 : 0) << k;
        return f;
    }
    // Draws and returns the frame drawn and the direction after the call.
    std::pair<int, int> draw(int animation, int command, int advance) {
        scenes::draw_animation(target, animation, command, advance, blocks[static_cast<std::size_t>(animation)]);
        return {frame_drawn(), scenes::animation.direction[static_cast<std::size_t>(animation)]};
    }
    void place(int animation, int frame, int direction) {
        scenes::animation.frame_index[static_cast<std::size_t>(animation)] = frame;
        scenes::animation.direction[static_cast<std::size_t>(animation)] = direction;
    }

    std::array<std::vector<std::uint8_t>, 7> files;
    std::array<assets::DataBlock, 7> blocks{};  // the files handed to draw_animation
    gfx::ScreenBuffer target{};
};

// Command 1 restarts at frame 0 going forward and command 2 reverses; then the advance is applied.
// A step that would leave the range turns where it stands and takes the full advance the other
// way: from 38 by 3 it goes to 38 - 3 = 35, not up to 39 and back to 37. Reversing at 0 turns
// twice and so moves to 1.
TEST_F(Animation, Turns) {
    struct Case {
        const char* what;
        int animation, frame, direction, command, advance;
        int shown, direction_after;
    } cases[] = {
        {"first call", 3, 0, 1, 0, 1, 1, 1},
        {"forward from the last frame", 2, 39, 1, 0, 1, 38, -1},
        {"backward from the first frame", 2, 0, -1, 0, 1, 1, 1},
        {"forward past the end from 38 by 3", 2, 38, 1, 0, 3, 35, -1},
        {"80 frames: forward from 79", 0, 79, 1, 0, 1, 78, -1},
        {"reverse at 10", 2, 10, 1, 2, 1, 9, -1},
        {"reverse at 0 is undone", 2, 0, 1, 2, 1, 1, 1},
        {"restart with advance 1", 5, 20, -1, 1, 1, 1, 1},
        {"restart with advance 0", 5, 20, -1, 1, 0, 0, 1},
        {"advance 0 holds", 6, 17, -1, 0, 0, 17, -1},
        {"advance 2", 4, 5, -1, 0, 2, 3, -1},
    };
    for (const Case& c : cases) {
        scenes::animation = {};
        place(c.animation, c.frame, c.direction);
        const auto [shown, direction] = draw(c.animation, c.command, c.advance);
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(direction, c.direction_after) << c.what;
        EXPECT_EQ(scenes::animation.frame_index[static_cast<std::size_t>(c.animation)], c.shown) << c.what;
    }
}

TEST_F(Animation, RunsOnAfterATurn) {
    place(2, 39, 1);
    EXPECT_EQ(draw(2, 0, 1), std::make_pair(38, -1));
    EXPECT_EQ(draw(2, 0, 1), std::make_pair(37, -1));
}

// In these cases the advance leaves the range in either direction, so the walk is folded at the
// ends instead. A full round is 2 * 39 = 78 steps with 40 frames and 2 * 79 = 158 with 80.
TEST_F(Animation, LongStallsKeepTurningAtTheEnds) {
    struct Case {
        int animation, frame, direction, advance;
        int shown, direction_after;
    } cases[] = {
        {2, 0, 1, 50, 28, -1},      // up 39, down 11
        {2, 0, 1, 200, 34, -1},     // 200 = 2 x 78 + 44: up 39, down 5
        {0, 0, 1, 1000, 52, 1},     // 1000 = 6 x 158 + 52
        {2, 39, -1, 60, 21, 1},     // down 39, up 21
        {2, 5, 1, 0x7FFFFFFF, -1, 0},  // only stays inside
    };
    for (const Case& c : cases) {
        scenes::animation = {};
        place(c.animation, c.frame, c.direction);
        const auto [shown, direction] = draw(c.animation, 0, c.advance);
        // A negative shown asks only for a frame within the file; 5 + 0x7FFFFFFF would not fit a
        // 32-bit int.
        if (c.shown < 0) {
            EXPECT_GE(shown, 0);
            EXPECT_LT(shown, 40);
            continue;
        }
        EXPECT_EQ(shown, c.shown) << "animation " << c.animation << " advance " << c.advance;
        EXPECT_EQ(direction, c.direction_after) << "animation " << c.animation << " advance " << c.advance;
    }
}

TEST_F(Animation, EachAnimationKeepsItsOwnPlace) {
    draw(2, 0, 1);
    draw(2, 0, 1);
    EXPECT_EQ(draw(3, 0, 1).first, 1);
    // Advance 0 reads animation 2's place without moving it.
    EXPECT_EQ(draw(2, 0, 0).first, 2);
}

TEST_F(Animation, BitsBecomeWhitePixelsLeftmostFirst) {
    struct Case {
        std::uint8_t byte;
        std::array<int, 8> pixels;
    } cases[] = {
        {0x01, {255, 0, 0, 0, 0, 0, 0, 0}},
        {0x80, {0, 0, 0, 0, 0, 0, 0, 255}},
        {0xFF, {255, 255, 255, 255, 255, 255, 255, 255}},
        {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x06, {0, 255, 255, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Byte 41 of frame 0 is row 1, pixels 8-15.
        files[2][41] = c.byte;
        // Frame 0 with advance 0 stays frame 0, so each round draws the byte just written.
        place(2, 0, 1);
        scenes::draw_animation(target, 2, 0, 0, blocks[2]);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(target[320 + 8 + k], c.pixels[k]) << "byte " << int(c.byte) << " pixel " << k;
        }
    }
}

TEST_F(Animation, OnlyRows0To191AreDrawn) {
    // Frame 1: rows 0-191 white, rows 192-199 white too.
    std::fill(files[3].begin() + 8000, files[3].begin() + 16000, 0xFF);
    scenes::draw_animation(target, 3, 0, 1, blocks[3]);
    for (int i = 0; i < gfx::visible_bytes; ++i) ASSERT_EQ(target[i], 255) << "pixel " << i;
    for (int i = gfx::visible_bytes; i < 320 * 256; ++i) ASSERT_EQ(target[i], 7) << "pixel " << i;
    // Frame 2 is all black again: every visible pixel is overwritten.
    scenes::draw_animation(target, 3, 0, 1, blocks[3]);
    // Frame 2 begins with the byte 2, whose one set bit is bit 1, so pixel 1 is the only white
    // one.
    for (int i = 0; i < gfx::visible_bytes; ++i) ASSERT_EQ(target[i], i == 1 ? 255 : 0) << "pixel " << i;
}

TEST_F(Animation, UnknownAnimationOrShortFileLeavesTheTarget) {
    scenes::draw_animation(target, 7, 0, 1, blocks[0]);
    scenes::draw_animation(target, -1, 0, 1, blocks[0]);
    EXPECT_EQ(target[0], 7);
    // 39 frames are numbers 0 to 38; the step from 38 lands on 39, which the shortened block no
    // longer holds.
    blocks[4].size = 8000 * 39;  // frame 39 missing
    place(4, 38, 1);
    scenes::draw_animation(target, 4, 0, 1, blocks[4]);
    EXPECT_EQ(target[0], 7);
    EXPECT_EQ(scenes::animation.frame_index[4], 39);  // the animation still moved
}

}  // namespace
