// A short module that uses every effect, some at the edges of their ranges,
// rendered by `molvaren-tool render-audio`: the tool must finish cleanly (in a
// sanitizer build, without a report) and its tick log must show the song
// positions that the loop, the pattern delay, the break and the jump give.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/module_builder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int channels = 8;
constexpr int no_note = 84;
constexpr int render_seconds = 3;
constexpr int output_rate = 44100;
constexpr std::uintmax_t wav_header_bytes = 44;

struct Cell {
    int pattern, row, channel, sample, note, effect, param;
};

// Pattern 0 runs through the effects at speed 5, loops rows 5..6 three times
// and holds row 7 once; row 9 breaks to row 12 of pattern 1, whose row 13
// jumps to order entry 2 (with a break row of 99, read as row 0), where F00
// freezes the song. Channel 7 never starts a note, so its vibrato swings
// around period 0; channel 6 attaches a sample without a note and vibrates it.
const Cell every_effect[] = {
    {0, 0, 0, 1, 36, 0x0, 0x00}, {0, 0, 1, 2, 24, 0x0, 0x47}, {0, 0, 2, 1, 48, 0xF, 0x05},
    {0, 0, 3, 3, 36, 0x8, 0x80}, {0, 0, 4, 2, 0, 0x2, 0xFF},  {0, 0, 5, 3, 83, 0x1, 0xFF},
    {0, 0, 6, 1, no_note, 0x4, 0x8F}, {0, 0, 7, 0, no_note, 0x4, 0x8F},
    {0, 1, 0, 0, no_note, 0x1, 0x02}, {0, 1, 1, 0, no_note, 0x2, 0x03}, {0, 1, 2, 0, 38, 0x3, 0x04},
    {0, 1, 3, 0, no_note, 0x4, 0x48}, {0, 1, 4, 0, no_note, 0xE, 0x11}, {0, 1, 5, 0, no_note, 0xE, 0x21},
    {0, 1, 6, 0, no_note, 0x6, 0x0F}, {0, 1, 7, 0, no_note, 0x7, 0xFF},
    {0, 2, 0, 0, no_note, 0x5, 0x03}, {0, 2, 1, 0, no_note, 0x6, 0x21}, {0, 2, 2, 0, no_note, 0x7, 0x8F},
    {0, 2, 3, 1, 36, 0x9, 0x10},      {0, 2, 4, 2, 12, 0x9, 0xFF},      {0, 2, 5, 3, 60, 0x0, 0xFF},
    {0, 3, 0, 0, no_note, 0xA, 0x0F}, {0, 3, 1, 0, no_note, 0xC, 0x80}, {0, 3, 2, 0, no_note, 0xE, 0x13},
    {0, 3, 3, 0, no_note, 0xE, 0x23}, {0, 3, 4, 0, no_note, 0xA, 0x00}, {0, 3, 5, 0, no_note, 0xC, 0xFF},
    {0, 4, 0, 1, 40, 0xE, 0x31},      {0, 4, 1, 0, no_note, 0xE, 0x46}, {0, 4, 2, 0, no_note, 0xE, 0x58},
    {0, 4, 3, 0, no_note, 0xE, 0x72}, {0, 4, 5, 0, no_note, 0x7, 0x4F},
    {0, 5, 0, 0, 36, 0x3, 0x08},      {0, 5, 1, 0, no_note, 0xE, 0x85}, {0, 5, 2, 1, 30, 0xE, 0x92},
    {0, 5, 3, 0, no_note, 0xE, 0xA1}, {0, 5, 4, 0, no_note, 0xE, 0x60},
    {0, 6, 1, 0, no_note, 0xE, 0xB1}, {0, 6, 2, 0, no_note, 0xE, 0xC2}, {0, 6, 3, 2, 50, 0xE, 0xD3},
    {0, 6, 4, 0, no_note, 0xE, 0x62}, {0, 6, 5, 1, 20, 0xE, 0xD9},
    {0, 7, 0, 0, no_note, 0xE, 0xE1}, {0, 7, 1, 0, no_note, 0xE, 0x05}, {0, 7, 2, 0, no_note, 0xE, 0xF3},
    {0, 7, 3, 0, no_note, 0xF, 0x40}, {0, 7, 4, 0, no_note, 0xE, 0xC0}, {0, 7, 5, 0, no_note, 0xE, 0xD0},
    {0, 8, 0, 0, no_note, 0x7, 0xFF}, {0, 8, 1, 1, 80, 0x0, 0xFF},      {0, 8, 2, 3, 83, 0x4, 0xFF},
    {0, 8, 3, 0, no_note, 0x1, 0xFF}, {0, 8, 4, 1, 0, 0xE, 0x47},       {0, 8, 5, 0, no_note, 0xE, 0x77},
    {0, 9, 0, 0, no_note, 0xD, 0x12},
    {1, 12, 0, 2, 0, 0x2, 0xFF},      {1, 12, 1, 0, no_note, 0xE, 0x43}, {1, 12, 2, 0, no_note, 0xE, 0x71},
    {1, 12, 3, 0, no_note, 0xA, 0x10},
    {1, 13, 0, 0, no_note, 0x4, 0x88}, {1, 13, 1, 0, no_note, 0x7, 0x88}, {1, 13, 2, 0, no_note, 0xD, 0x99},
    {1, 13, 3, 0, no_note, 0xB, 0x02},
    {2, 0, 0, 1, 36, 0x0, 0x37},      {2, 1, 0, 0, no_note, 0xF, 0x00},
};

std::vector<std::uint8_t> every_effect_module() {
    test::ModuleBuilder builder(channels);
    std::vector<std::int8_t> wave(2048);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = static_cast<std::int8_t>((i / 16) % 2 == 0 ? 90 : -90);
    }
    test::SampleSpec plain{2048, 0, 0, 64, 0, wave};          // plays once
    test::SampleSpec looped{1024, 256, 512, 48, 8, wave};     // finetune -8, loops inside
    test::SampleSpec loop_to_end{64, 32, 32, 64, 3, wave};    // loops up to its last byte
    builder.set_sample(1, plain).set_sample(2, looped).set_sample(3, loop_to_end);
    builder.set_orders({0, 1, 2});
    for (const Cell& c : every_effect) {
        builder.set_note(c.pattern, c.row, c.channel, c.sample, c.note, c.effect, c.param);
    }
    return builder.build();
}

// Positions of the tick log with repeats of the same value merged.
std::vector<std::int32_t> distinct_positions(const fs::path& ticks) {
    std::ifstream in(ticks);
    std::vector<std::int32_t> positions;
    long long tick = 0;
    std::int32_t position = 0;
    while (in >> tick >> position) {
        if (positions.empty() || positions.back() != position) {
            positions.push_back(position);
        }
    }
    return positions;
}

TEST(Render, ModuleWithEveryEffectRendersCleanly) {
    const fs::path tool = fs::path(MOLVAREN_BINARY_DIR) / "molvaren-tool";
    if (!fs::exists(tool)) {
        GTEST_SKIP() << tool << " has not been built";
    }
    const fs::path dir = fs::temp_directory_path() / ("molvaren_effects_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::uint8_t> image = every_effect_module();
    {
        // The builder adds one byte after the image for the player; the file is the image alone.
        std::ofstream out(dir / "every_effect.mod", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size() - 1));
    }
    std::ostringstream command;
    command << tool << " render-audio " << dir / "every_effect.mod" << " " << dir / "out.wav" << " --seconds "
            << render_seconds << " --ticks " << dir / "ticks.tsv" << " 2>" << dir / "stderr.txt";
    const int status = std::system(command.str().c_str());
    std::ifstream error_file(dir / "stderr.txt");
    const std::string errors((std::istreambuf_iterator<char>(error_file)), std::istreambuf_iterator<char>());

    EXPECT_EQ(status, 0) << command.str() << "\n" << errors;
    EXPECT_EQ(fs::file_size(dir / "out.wav"), wav_header_bytes + 2u * render_seconds * output_rate);
    // Rows 5..6 three times (the loop jump reads as row 4), row 9's break
    // reads as row 63, row 13's jump as (2 - 1) x 100 + 63; F00 holds 201.
    const std::vector<std::int32_t> expected = {0, 1, 2, 3, 4, 5, 4, 5, 4, 5, 6, 7, 8, 63, 112, 163, 200, 201};
    EXPECT_EQ(distinct_positions(dir / "ticks.tsv"), expected);
    fs::remove_all(dir);
}

}  // namespace
