#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/blocks.hpp"
#include "gfx/screen_buffer.hpp"
#include "scenes/gears.hpp"

namespace {

class Gears : public ::testing::Test {
protected:
    void SetUp() override {
        scenes::disc_mask = {};
        scenes::build_disc_mask();
        use_texture();
    }
    void use_texture() { block = {texture.data(), texture.size()}; }

    int pixel(int column, int row) const { return screen[row * gfx::screen_width + column]; }

    std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(assets::disc_texture_bytes);
    assets::DataBlock block{};  // the texture handed to the drawing
    gfx::ScreenBuffer screen{};
};

// A texture with no zero texel whose neighbouring texels differ.
void fill_varied(std::vector<std::uint8_t>& texture) {
    for (std::size_t i = 0; i < texture.size(); ++i) {
        texture[i] = static_cast<std::uint8_t>(((i * 2654435761u) >> 24) | 1);
    }
}

TEST_F(Gears, MaskIsTheDiscOfRadius32) {
    int set = 0;
    for (std::uint8_t entry : scenes::disc_mask) {
        set += entry;
    }
    EXPECT_EQ(set, 3207);
    struct {
        int row, column, value;
    } cases[] = {{0, 32, 1}, {32, 0, 1}, {0, 31, 0}, {0, 33, 0}, {31, 0, 0}, {32, 32, 1}, {63, 32, 1}, {32, 63, 1},
                 {0, 0, 0}, {63, 63, 0}, {9, 10, 1}, {9, 9, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(scenes::disc_mask[64 * c.row + c.column], c.value) << "entry (" << c.row << ", " << c.column << ")";
    }
}

TEST_F(Gears, SixStepsFollowTheSingleRoundingOfTheCorners) {
    // Expected integers from a separate calculation in Python: sin and cos of
    // the angle, each corner rounded to single precision with
    // struct.unpack('f', struct.pack('f', x)), the products in double and
    // truncated with int(). Besides angle 0, the angles are ones the show
    // turns its discs to, chosen by scanning them for products that land
    // within 0.01 of an integer, or on one, only because of the rounding:
    // without it, each of these cases gives one less or one more.
    struct {
        double angle;
        scenes::DiscSteps steps;  // u_start, v_start, du, dv, du_row, dv_row
        const char* edge;
    } cases[] = {
        {0.0, {20185088, 8388608, -184320, -184320, -184317, 184317}, "none"},
        // cA = 136.6143798828125, cB = -51.79375076293945: 175,285.0011 rounds the row step
        {-1.5229203673205103, {8953160, -3394355, -192929, 175287, 175285, 192926}, "du_row 175285.0011"},
        {1.0204425712435725, {14558035, 18443214, 60705, -253500, -253496, -60704}, "dv_row -60704.9995"},
        {-3.252831551628262, {-3334961, 9698131, 203642, 162719, 162716, -203638}, "du_row 162716.9976"},
        {3.2636278784231587, {-3320140, 6952592, 160511, 205386, 205383, -160508}, "dv_row -160508.9961"},
        {1.9004425712435724, {4569989, 19549930, 234061, -114729, -114727, -234058}, "dv_row -234058.0066"},
        {2.5570796326794896, {-1449431, 14897827, 255425, 52012, 52012, -255421}, "dv_row -255421.9931"},
        {-4.869468613064179, {10233984, 20039854, 153216, -210884, -210881, -153214}, "v_start exact"},
        {-4.1094686130641795, {1699410, 18105170, 256340, -47302, -47301, -256336}, "u_start and du exact"},
    };
    for (const auto& c : cases) {
        const scenes::DiscSteps steps = scenes::disc_steps(c.angle);
        const std::string where = "angle " + std::to_string(c.angle) + " (" + c.edge + ")";
        EXPECT_EQ(steps.u_start, c.steps.u_start) << where;
        EXPECT_EQ(steps.v_start, c.steps.v_start) << where;
        EXPECT_EQ(steps.du, c.steps.du) << where;
        EXPECT_EQ(steps.dv, c.steps.dv) << where;
        EXPECT_EQ(steps.du_row, c.steps.du_row) << where;
        EXPECT_EQ(steps.dv_row, c.steps.dv_row) << where;
    }
}

TEST_F(Gears, CentrePixelReadsColumn128Row127AtAngleZero) {
    texture[127 * 256 + 128] = 0x5A;
    scenes::draw_disc(screen, 160, 96, 0.0, block);
    EXPECT_EQ(pixel(160, 96), 0x5A);
}

TEST_F(Gears, TexelsAreOredIntoThePicture) {
    std::fill(texture.begin(), texture.end(), 0x0F);
    scenes::draw_disc(screen, 100, 100, 0.3, block);
    std::fill(texture.begin(), texture.end(), 0xF0);
    scenes::draw_disc(screen, 110, 100, 1.1, block);  // overlaps the first disc
    EXPECT_EQ(pixel(105, 100), 0xFF);
    EXPECT_EQ(pixel(70, 100), 0x0F);   // first disc alone
    EXPECT_EQ(pixel(140, 100), 0xF0);  // second disc alone
    EXPECT_EQ(pixel(100, 67), 0x00);   // above both: outside the mask
}

TEST_F(Gears, ZeroTexelLeavesThePixel) {
    screen.fill(0x42);
    scenes::draw_disc(screen, 160, 96, 0.7, block);  // the texture is all zero
    for (std::size_t i = 0; i < screen.size(); ++i) {
        ASSERT_EQ(screen[i], 0x42) << "byte " << i;
    }
}

TEST_F(Gears, OnlyMaskedPixelsAreDrawn) {
    std::fill(texture.begin(), texture.end(), 0x01);
    scenes::draw_disc(screen, 160, 96, 2.0, block);
    int drawn = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            ASSERT_EQ(pixel(128 + j, 64 + i), scenes::disc_mask[64 * i + j]) << "disc pixel (" << i << ", " << j << ")";
            drawn += pixel(128 + j, 64 + i);
        }
    }
    EXPECT_EQ(drawn, 3207);
}

TEST_F(Gears, RowsOffTheScreenAreSkippedButStillStepped) {
    fill_varied(texture);
    for (double angle : {0.0, 0.9, -2.2}) {
        gfx::ScreenBuffer whole{};
        scenes::draw_disc(whole, 160, 100, angle, block);  // disc rows at screen rows 68-131
        screen = {};
        scenes::draw_disc(screen, 160, 10, angle, block);  // disc rows 22-63 at screen rows 0-41
        for (int i = 22; i < 64; ++i) {
            for (int column = 128; column < 192; ++column) {
                ASSERT_EQ(pixel(column, i - 22), whole[(68 + i) * 320 + column])
                    << "angle " << angle << ", disc row " << i << ", column " << column;
            }
        }
        screen = {};
        scenes::draw_disc(screen, 160, 180, angle, block);  // disc rows 0-43 at 148-191; the rest never drawn
        for (int i = 0; i < 44; ++i) {
            for (int column = 128; column < 192; ++column) {
                ASSERT_EQ(pixel(column, 148 + i), whole[(68 + i) * 320 + column])
                    << "angle " << angle << ", disc row " << i << ", column " << column;
            }
        }
        for (int i = gfx::visible_bytes; i < static_cast<int>(screen.size()); ++i) {
            ASSERT_EQ(screen[i], 0) << "hidden byte " << i << " written";
        }
    }
}

TEST_F(Gears, DiscWhollyOffTheScreenDrawsNothing) {
    std::fill(texture.begin(), texture.end(), 0xFF);
    for (int y : {-32, 224, 396, -504}) {
        scenes::draw_disc(screen, 160, y, 0.0, block);
    }
    for (std::size_t i = 0; i < screen.size(); ++i) {
        ASSERT_EQ(screen[i], 0) << "byte " << i;
    }
}

TEST_F(Gears, ColumnsOffTheScreenAreLeftOut) {
    fill_varied(texture);
    gfx::ScreenBuffer whole{};
    scenes::draw_disc(whole, 100, 96, 0.4, block);
    scenes::draw_disc(screen, 10, 96, 0.4, block);  // disc columns 22-63 land on screen columns 0-41
    for (int row = 0; row < 192; ++row) {
        for (int column = 0; column < 42; ++column) {
            ASSERT_EQ(pixel(column, row), whole[row * 320 + column + 90]) << "row " << row << ", column " << column;
        }
        // Nothing wrapped onto the end of the row above.
        for (int column = 300; column < 320; ++column) {
            ASSERT_EQ(pixel(column, row), 0) << "row " << row << ", column " << column;
        }
    }
    screen = {};
    scenes::draw_disc(screen, 319, 0, 0.4, block);  // bottom-right quarter off the screen's corner
    for (int row = 32; row < 192; ++row) {
        for (int column = 0; column < 320; ++column) {
            ASSERT_EQ(pixel(column, row), 0) << "row " << row << ", column " << column;
        }
    }
}

TEST_F(Gears, DiscsArriveAtTheirSceneTimes) {
    struct Place {
        int x, y;
        double angle;
    };
    struct {
        std::int32_t scene_time, spin_time;
        std::vector<Place> places;
    } cases[] = {
        {0, 0, {{160, 396, 0.0}}},
        // Before the scene's start (a fast song past the layout's shift): as at its start.
        {-2, 0, {{160, 396, 0.0}}},
        {-400, 0, {{160, 396, 0.0}}},
        {24, 0, {{160, 104, 0.0}}},
        {25, 0, {{160, 103, 0.0}, {220, -504, 0.15707963267948966}}},
        {1000, -50, {{160, 96, -1.0}, {220, 95, 1.1570796326794897}, {178, 154, 2.413716694115407},
                     {111, 132, 3.670353755551324}, {111, 60, 4.926990816987241}, {178, 37, 6.183627878423159},
                     {280, 96, -0.8429203673205103}, {197, 208, -2.0995574287564276}, {62, 165, -3.356194490192345},
                     {62, 26, -4.612831551628262}, {197, -16, -5.869468613064179}}},
    };
    for (const auto& c : cases) {
        scenes::DiscPlaces places{};
        const int count = scenes::gear_places(c.scene_time, c.spin_time, places);
        ASSERT_EQ(count, static_cast<int>(c.places.size())) << "scene time " << c.scene_time;
        for (int d = 0; d < count; ++d) {
            EXPECT_EQ(places[d].x, c.places[d].x) << "scene time " << c.scene_time << ", disc " << d;
            EXPECT_EQ(places[d].y, c.places[d].y) << "scene time " << c.scene_time << ", disc " << d;
            EXPECT_NEAR(places[d].angle, c.places[d].angle, 1e-12) << "scene time " << c.scene_time << ", disc " << d;
        }
    }
    scenes::DiscPlaces places{};
    EXPECT_EQ(scenes::gear_places(149, 0, places), 6);
    EXPECT_EQ(scenes::gear_places(150, 0, places), 7);
    EXPECT_EQ(places[6].y, 696);  // the first outer disc starts 600 rows below its place
    EXPECT_EQ(scenes::gear_places(250, 0, places), 11);
}

TEST_F(Gears, SceneTimeZeroLeavesThePictureBlack) {
    std::fill(texture.begin(), texture.end(), 0xFF);
    scenes::draw_gears(screen, 0, 0, block);
    for (std::size_t i = 0; i < screen.size(); ++i) {
        ASSERT_EQ(screen[i], 0) << "byte " << i;
    }
    scenes::draw_gears(screen, 1000, 0, block);
    // Nearly settled: every disc centre is lit; the discs centred on rows 208
    // and -16 are checked at their visible rows 188 and 0.
    for (auto [x, y] : {std::pair{160, 96}, {220, 95}, {178, 154}, {111, 132}, {111, 60}, {178, 37}, {280, 96},
                        {197, 188}, {62, 165}, {62, 26}, {197, 0}}) {
        EXPECT_EQ(pixel(x, y), 0xFF) << "column " << x << ", row " << y;
    }
}

TEST_F(Gears, ShortTextureDrawsNothing) {
    std::fill(texture.begin(), texture.end(), 0xFF);
    block = {texture.data(), texture.size() - 1};
    scenes::draw_gears(screen, 1000, 0, block);
    for (std::size_t i = 0; i < screen.size(); ++i) {
        ASSERT_EQ(screen[i], 0) << "byte " << i;
    }
}

}  // namespace
