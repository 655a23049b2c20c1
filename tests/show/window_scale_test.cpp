#include <gtest/gtest.h>

#include <climits>

#include "show/window_scale.hpp"

namespace {

// Desktop sizes and the scale the window opens at, worked by hand: the
// largest n with 640n and 480n within three quarters of the width and of the
// height, and at least 1.
struct ScaleCase {
    const char* desktop;
    int width, height;
    int scale;
};

constexpr ScaleCase scale_cases[] = {
    {"4K UHD", 3840, 2160, 3},              // 1620 / 480 = 3.4; 2880 / 640 = 4.5
    {"5K", 5120, 2880, 4},                  // 2160 / 480 = 4.5
    {"QHD", 2560, 1440, 2},                 // 1080 / 480 = 2.25
    {"ultrawide QHD", 3440, 1440, 2},       // the height decides
    {"full HD", 1920, 1080, 1},             // 810 / 480 = 1.7
    {"HD", 1280, 720, 1},                   // 540 / 480 = 1.1
    {"portrait QHD", 1440, 2560, 1},        // the width decides: 1080 / 640 = 1.7
    {"exactly three quarters", 2560, 1920, 3},  // 1920 x 1440 is three quarters exactly
    {"one pixel too narrow", 2559, 1920, 2},    // 1919.25 is short of 1920
    {"one pixel too low", 2560, 1919, 2},       // 1439.25 is short of 1440
    {"smaller than the window's share", 800, 600, 1},  // 450 rows: even 1 does not fit; never below 1
    {"tiny", 320, 200, 1},
    {"unknown size", 0, 0, 1},
    {"no height", 3840, 0, 1},
    {"negative width", -1, 2160, 1},
    {"largest int", INT_MAX, INT_MAX, 2516582},  // 1,610,612,735 / 640, without overflow
};

TEST(WindowScale, LargestWholeScaleWithinThreeQuartersOfTheDesktop) {
    for (const ScaleCase& c : scale_cases) {
        EXPECT_EQ(show::window_scale_for(c.width, c.height), c.scale)
            << c.desktop << " (" << c.width << " x " << c.height << ")";
    }
}

}  // namespace
