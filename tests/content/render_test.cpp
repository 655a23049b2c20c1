// The screens that turn the generators' grey pictures into one-bit frames.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "content/render.hpp"

namespace {

using content::Canvas;

bool lit(const std::vector<std::uint8_t>& frame, int x, int y) {
    return (frame[static_cast<std::size_t>(y * 40 + x / 8)] >> (x % 8) & 1) != 0;
}

// An area of one grey becomes upright hairlines: every row of it the same,
// and any run of k pixels holds k * grey lit pixels, give or take one, so a
// blur along the rows gives the grey back at any window.
TEST(ColumnScreen, OneGreyIsTheSameInEveryRowWithItsDensityInEveryRun) {
    for (const double grey : {0.0, 0.25, 0.5, 0.535, 0.58, 1.0}) {
        Canvas canvas;
        for (int y = 40; y < 120; ++y) {
            for (int x = 100; x < 260; ++x) canvas.grey[static_cast<std::size_t>(y * Canvas::width + x)] = grey;
        }
        std::vector<std::uint8_t> frame(8000, 0);
        content::column_screen(canvas, frame.data());
        for (int y = 0; y < 192; ++y) {
            for (int x = 0; x < 320; ++x) {
                const bool inside = y >= 40 && y < 120 && x >= 100 && x < 260;
                if (!inside) {
                    EXPECT_FALSE(lit(frame, x, y)) << grey << " at " << x << "," << y;
                } else if (y > 40) {
                    EXPECT_EQ(lit(frame, x, y), lit(frame, x, 40)) << grey << " at " << x << "," << y;
                }
            }
        }
        for (const int window : {10, 37, 60}) {
            for (int start = 100; start + window <= 260; ++start) {
                int count = 0;
                for (int x = start; x < start + window; ++x) count += lit(frame, x, 70);
                EXPECT_GE(count, std::floor(window * grey)) << grey << " window " << window << " from " << start;
                EXPECT_LE(count, std::ceil(window * grey)) << grey << " window " << window << " from " << start;
            }
        }
    }
}

// A gradual change keeps its density: a row rising evenly from black to
// white over 300 pixels lights 150 of them, give or take one, and each
// 60-pixel stretch as many as its mean grey asks for.
TEST(ColumnScreen, AGradientKeepsItsDensity) {
    Canvas canvas;
    for (int x = 10; x < 310; ++x) canvas.grey[static_cast<std::size_t>(50 * Canvas::width + x)] = (x - 10 + 0.5) / 300.0;
    std::vector<std::uint8_t> frame(8000, 0);
    content::column_screen(canvas, frame.data());
    int total = 0;
    for (int x = 0; x < 320; ++x) total += lit(frame, x, 50);
    EXPECT_NEAR(total, 150, 1);
    for (int start = 10; start + 60 <= 310; start += 60) {
        int count = 0;
        for (int x = start; x < start + 60; ++x) count += lit(frame, x, 50);
        const double mean = (start - 10 + 30) / 300.0;  // the stretch's mean grey
        EXPECT_NEAR(count, 60 * mean, 1.5) << "from " << start;
    }
}

}  // namespace
