#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/blur.hpp"
#include "gfx/screen_buffer.hpp"

namespace {

constexpr int row_width = 100;

class Blur : public testing::Test {
protected:
    void SetUp() override { gfx::build_divide_table(); }

    // One row of `width` pixels of `value`, blurred with `window`.
    static std::vector<int> blur_row(int value, int window, int width = row_width) {
        const std::vector<std::uint8_t> source(static_cast<std::size_t>(width), static_cast<std::uint8_t>(value));
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width), 0xEE);
        gfx::blur_rows(source.data(), out.data(), 0, 0, 0, 0, width, 1, width, window);
        return {out.begin(), out.end()};
    }
};

TEST_F(Blur, ConstantWhiteRows) {
    struct Case {
        int window;
        std::vector<int> left, right;  // the first and the last pixels of the row
        int interior;
    } cases[] = {
        {1, {255}, {255}, 255},
        {5, {153, 204}, {204, 153}, 255},
        {10, {150, 175, 200, 225}, {225, 200, 175, 150, 125}, 250},
        {15, {}, {}, 255},
        {17, {}, {}, 255},
        {35, {}, {}, 245},
        {60, {}, {}, 240},
    };
    for (const Case& c : cases) {
        const std::vector<int> out = blur_row(255, c.window);
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(out[i], c.left[i]) << "window " << c.window << " pixel " << i;
        }
        for (std::size_t i = 0; i < c.right.size(); ++i) {
            const std::size_t x = row_width - c.right.size() + i;
            EXPECT_EQ(out[x], c.right[i]) << "window " << c.window << " pixel " << x;
        }
        // Every pixel whose window lies wholly inside the row.
        const int half = c.window / 2;
        for (int x = c.window - half - 1; x < row_width - half; ++x) {
            ASSERT_EQ(out[x], c.interior) << "window " << c.window << " pixel " << x;
        }
        // The ends are partial sums, darker than the interior.
        if (c.window > 1) {
            EXPECT_LT(out[0], c.interior) << "window " << c.window;
            EXPECT_LT(out[row_width - 1], c.interior) << "window " << c.window;
        }
    }
}

TEST_F(Blur, EachPixelIsDividedBeforeTheSum) {
    for (int v : blur_row(4, 5)) {
        ASSERT_EQ(v, 0);
    }
}

TEST_F(Blur, EvenWindowReachesOneFurtherRight) {
    // A lone pixel of 255 (quotient 63 for window 4) lands on the four
    // destination pixels whose span x - 1 .. x + 2 holds it.
    std::vector<std::uint8_t> source(20, 0);
    source[10] = 255;
    std::vector<std::uint8_t> out(20, 0xEE);
    gfx::blur_rows(source.data(), out.data(), 0, 0, 0, 0, 20, 1, 20, 4);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(out[x], x >= 8 && x <= 11 ? 63 : 0) << "pixel " << x;
    }
}

TEST_F(Blur, WindowOneCopiesTheRectangleAndTouchesNothingElse) {
    constexpr int stride = 24;
    std::vector<std::uint8_t> source(stride * 10);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> out(stride * 10, 0xEE);
    // 8 x 3 pixels from (2, 1) to (5, 4).
    gfx::blur_rows(source.data(), out.data(), 2, 1, 5, 4, 8, 3, stride, 1);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < stride; ++x) {
            const bool inside = x >= 5 && x < 13 && y >= 4 && y < 7;
            const int expected = inside ? source[(y - 3) * stride + x - 3] : 0xEE;
            ASSERT_EQ(out[y * stride + x], expected) << "x " << x << " y " << y;
        }
    }
}

TEST_F(Blur, ReadsOnlyTheRectangleOfEachRow) {
    // White outside the rectangle's columns must not bleed in.
    constexpr int stride = 16;
    std::vector<std::uint8_t> source(stride * 2, 255);
    for (int x = 4; x < 12; ++x) source[stride + x] = 0;
    std::vector<std::uint8_t> out(stride * 2, 0xEE);
    gfx::blur_rows(source.data(), out.data(), 4, 1, 4, 1, 8, 1, stride, 5);
    for (int x = 4; x < 12; ++x) {
        EXPECT_EQ(out[stride + x], 0) << "pixel " << x;
    }
}

TEST_F(Blur, HeightZeroWritesNothing) {
    std::vector<std::uint8_t> source(320, 255);
    std::vector<std::uint8_t> out(320, 0xEE);
    gfx::blur_rows(source.data(), out.data(), 0, 0, 0, 0, 320, 0, 320, 5);
    gfx::blur_rows(source.data(), out.data(), 0, 0, 0, 0, 320, -3, 320, 5);
    for (auto v : out) ASSERT_EQ(v, 0xEE);
}

TEST_F(Blur, WholeScreenCoversTheVisibleRowsOnly) {
    gfx::ScreenBuffer source;
    source.fill(255);
    gfx::ScreenBuffer out;
    out.fill(0xEE);
    gfx::blur_rows(source.data(), out.data(), 0, 0, 0, 0, 320, 192, 320, 5);
    for (int y = 0; y < 256; ++y) {
        const int expected = y < 192 ? 255 : 0xEE;
        ASSERT_EQ(out[y * 320 + 160], expected) << "row " << y;
    }
    EXPECT_EQ(out[191 * 320], 153);
    EXPECT_EQ(out[191 * 320 + 319], 153);
}

TEST_F(Blur, WindowsOutsideTheRowAreClamped) {
    // Window 0 blurs as window 1 (a copy); a window wider than the row as the
    // row's width. The buffers are exactly one row long, so a read past them
    // would show under the address sanitizer.
    std::vector<std::uint8_t> source = {10, 20, 30, 40, 50};
    std::vector<std::uint8_t> out(5, 0xEE);
    gfx::blur_rows(source.data(), out.data(), 0, 0, 0, 0, 5, 1, 5, 0);
    EXPECT_EQ(out, source);
    gfx::blur_rows(source.data(), out.data(), 0, 0, 0, 0, 5, 1, 5, 50);
    // Window 5: quotients 2, 4, 6, 8, 10; pixel x sums x - 2 .. x + 2.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{12, 20, 30, 28, 24}));
}

}  // namespace
