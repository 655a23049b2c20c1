// Effects that move the sequencer (jumps, breaks, loops, delays, speed) and
// the waveform choices that all channels share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "player/tables.hpp"
#include "support/recording_driver.hpp"

namespace effects_test {
namespace {

// Speed 1 from the first row on, so that every tick is a row.
constexpr Cell speed_1 = {0, 3, 0, n, 0xF, 0x01};

// One song and the path it should take. A Cell lists row, channel, sample, note, effect and
// parameter, with an optional pattern number at the end; the list after the cells is the order
// list.
struct PositionCase {
    const char* name;
    Song song;
    int skip;                          // ticks played before positions are compared
    std::vector<std::int32_t> positions;  // pt_position after each following tick
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name, not as raw
// bytes.
void PrintTo(const PositionCase& t, std::ostream* os) { *os << t.name; }

// Positions are order * 100 + row as the tick leaves them, so a jump shows as the spot just before
// its goal. Bxx sets order xx - 1 and row 63: B02 reads 163, then 200, and B00 reads -100 + 63 =
// -37. A loop sets the row before its start: without an E60 that is -1, and together with B00 it
// gives -100 - 1 = -101. BC8 with a loop reads 199 * 100 - 1 = 19899; entry 199 is past the song,
// so the next tick continues at the restart entry, 0.
const PositionCase position_cases[] = {
    {"E62 after E60 plays the loop body three times",
     {{speed_1, {1, 0, 0, n, 0xE, 0x60}, {3, 0, 0, n, 0xE, 0x62}}},
     0,
     {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 4}},
    {"E61 without an earlier E60 goes back to row 0 through row -1",
     {{speed_1, {3, 0, 0, n, 0xE, 0x61}}},
     0,
     {0, 1, 2, -1, 0, 1, 2, 3, 4}},
    {"a loop after a break in the same row wins, and the break waits for the loop's end",
     {{speed_1, {1, 1, 0, n, 0xE, 0x60}, {3, 0, 0, n, 0xD, 0x05}, {3, 1, 0, n, 0xE, 0x61}}, {0, 1}},
     0,
     {0, 1, 2, 0, 1, 2, 63, 105, 106}},
    {"the loop start survives a pattern change",
     {{speed_1, {62, 0, 0, n, 0xE, 0x60}, {1, 0, 0, n, 0xE, 0x61, 1}}, {0, 1}},
     62,
     {62, 63, 100, 161, 162, 163, 0}},
    {"Bxx: the last channel wins and the row reads 63 until the jump",
     {{speed_1, {0, 0, 0, n, 0xB, 0x03}, {0, 1, 0, n, 0xB, 0x02}}, {0, 1, 2, 3}},
     0,
     {163, 200}},
    {"B00 makes the order -1 and leads to entry 0",
     {{speed_1, {2, 0, 0, n, 0xB, 0x00}}, {0, 1}},
     0,
     {0, 1, -37, 0}},
    {"Bxx past the song length continues at the restart entry",
     {{speed_1, {1, 0, 0, n, 0xB, 0x09}}, {0, 1}},
     0,
     {0, 863, 0}},
    {"B00 and a loop in one row: the loop's row, then the restart entry",
     {{speed_1, {1, 0, 0, n, 0xB, 0x00}, {1, 1, 0, n, 0xE, 0x61}}, {0, 1}},
     0,
     {0, -101, 0, -37, 0}},
    {"Bxx past the song and a loop in one row: the restart entry at the loop's row",
     {{speed_1, {1, 0, 0, n, 0xB, 0xC8}, {1, 1, 0, n, 0xE, 0x61}}, {0, 1}},
     0,
     {0, 19899, 0, 19963, 0}},
    {"Dxy: the last channel wins, read as decimal",
     {{speed_1, {0, 0, 0, n, 0xD, 0x10}, {0, 1, 0, n, 0xD, 0x12}}, {0, 1}},
     0,
     {63, 112, 113}},
    {"Bxx and Dxy in one row: entry xx at the break row",
     {{speed_1, {0, 0, 0, n, 0xB, 0x02}, {0, 1, 0, n, 0xD, 0x07}}, {0, 1, 2}},
     0,
     {163, 207}},
    {"a break row of 64 or more starts the next pattern at row 0",
     {{speed_1, {0, 0, 0, n, 0xD, 0x64}, {1, 0, 0, n, 0xD, 0x99, 1}}, {0, 1, 2}},
     0,
     {63, 100, 163, 200}},
    {"F00 freezes the row for good",
     {{{0, 0, 1, 36, 0x0, 0x00}, {0, 1, 0, n, 0xF, 0x00}}},
     0,
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"F00 followed by a speed in a later channel of the row does not freeze",
     {{{0, 1, 0, n, 0xF, 0x00}, {0, 2, 0, n, 0xF, 0x02}}},
     0,
     {0, 0, 1, 1, 2}},
    {"F20 sets the tempo only: rows stay 6 ticks",
     {{{0, 0, 0, n, 0xF, 0x20}}},
     0,
     {0, 0, 0, 0, 0, 0, 1}},
};

class Position : public ::testing::TestWithParam<PositionCase> {};

// The positions are gathered first and compared as a whole, so a failure shows the entire path and
// not just the first wrong step.
TEST_P(Position, FollowsJumpsBreaksAndLoops) {
    const PositionCase& t = GetParam();
    load(t.song);
    test::run_ticks(t.skip);
    std::vector<std::int32_t> seen;
    for (std::size_t k = 0; k < t.positions.size(); ++k) {
        player::pt_tick();
        seen.push_back(player::pt_position());
    }
    EXPECT_EQ(seen, t.positions) << t.name;
}

INSTANTIATE_TEST_SUITE_P(Effects, Position, ::testing::ValuesIn(position_cases),
                         [](const ::testing::TestParamInfo<PositionCase>& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the index stands in for the sentence in the case's name.
                             return "case_" + std::to_string(param.index);
                         });

// D64 means row 64 in decimal, one past the last. The limit is applied on the tick that reads the
// effect and moves the row to 63, not when the next pattern starts.
TEST(Sequencing, BreakRowAbove63IsStoredAsRow0) {
    load({{speed_1, {0, 0, 0, n, 0xD, 0x64}}, {0, 1}});
    player::pt_tick();
    EXPECT_EQ(player::state.break_row, 0u);
    EXPECT_EQ(player::state.row, 63u);
}

TEST(Sequencing, LoopCountsDownAndEndsAtZero) {
    load({{speed_1, {1, 0, 0, n, 0xE, 0x60}, {3, 0, 0, n, 0xE, 0x62}}});
    // E62 on row 3 is reached on ticks 3, 6 and 9. It finds a count of 0 and loads 2, then counts
    // down to 1, and jumps back both times; the third visit counts down to 0 and lets the song go
    // on.
    const std::int32_t expected[][2] = {  // after each tick: loop_row, loop_count
        {0, 0}, {1, 0}, {1, 0}, {1, 2}, {1, 2}, {1, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 0}};
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        player::pt_tick();
        EXPECT_EQ(channel_field("loop_row", 0), expected[k][0]) << "tick " << k;
        EXPECT_EQ(channel_field("loop_count", 0), expected[k][1]) << "tick " << k;
    }
}

// EE2 on channel 0 and EE1 on channel 1 hold the row for 3 x speed ticks. The
// held tick-0s touch no voice; the other ticks repeat the row's A01.
TEST(Sequencing, PatternDelaysAcrossChannelsHoldTheRow) {
    load({{{0, 0, 0, n, 0xF, 0x02},
           {1, 0, 1, 36, 0xE, 0xE2},
           {1, 1, 0, n, 0xE, 0xE1},
           {1, 2, 1, 38, 0xA, 0x01}}});
    // Two ticks play out row 0, which sets speed 2.
    test::run_ticks(2);
    test::clear_recording();
    // Row 1 takes 3 * 2 = 6 ticks, numbers 2 to 7, and tick 8 starts row 2. The slide lowers the
    // volume on ticks 3, 5 and 7 only, from 64 down to 61.
    test::run_ticks(7, 2);
    const std::vector<std::string> expected = {
        "# tick 2",
        "select_voice 0", "voice_volume 64", "voice_panning 112", "voice_sample 1", "voice_period 428",
        "voice_offset 0",
        "select_voice 1",
        "select_voice 2", "voice_volume 64", "voice_panning 144", "voice_sample 1", "voice_period 381",
        "voice_offset 0",
        "select_voice 3",
        "# tick 3",
        "select_voice 0", "select_voice 1", "select_voice 2", "voice_volume 63", "select_voice 3",
        "# tick 4",
        "# tick 5",
        "select_voice 0", "select_voice 1", "select_voice 2", "voice_volume 62", "select_voice 3",
        "# tick 6",
        "# tick 7",
        "select_voice 0", "select_voice 1", "select_voice 2", "voice_volume 61", "select_voice 3",
        "# tick 8",
        "select_voice 0", "select_voice 1", "select_voice 2", "select_voice 3"};
    EXPECT_TRUE(test::same_lines(expected, test::recording.lines));
    EXPECT_EQ(player::pt_position(), 2);
}

// E4x and E7x with x & 3 choosing sine, ramp, square, random; only x <= 3
// rewinds the position. The waveform is shared by every channel. Waveforms
// are compared by content: each translation unit may hold its own copy of the
// constant ones.
struct WaveCase {
    int x;
    int wave;      // index into wave_table
    int position;  // the channel's position afterwards
};

// The wave is x & 3: x = 6 gives 6 & 3 = 2 and, being above 3, leaves the position at 20.
const WaveCase wave_cases[] = {
    {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 0, 20}, {5, 1, 20}, {6, 2, 20}, {7, 3, 20},
};

TEST(Sequencing, WaveformChoices) {
    const std::int16_t* waves[] = {player::sine_wave.data(), player::state.ramp_wave.data(),
                                   player::square_wave.data(), player::state.random_wave.data()};
    for (const WaveCase& w : wave_cases) {
        // Row 0 moves both positions to 20 on another waveform; row 1 chooses.
        load({{{0, 0, 1, 36, 0x4, 0x48}, {0, 1, 1, 36, 0x7, 0x48},
               {1, 0, 0, n, 0xE, 0x40 | w.x}, {1, 1, 0, n, 0xE, 0x70 | w.x}}});
        // Starts from the next waveform in the list, with 3 wrapping to 0, so that a choice that
        // did nothing would fail the comparison below.
        player::state.vibrato_wave = waves[(w.wave + 1) % 4];
        player::state.tremolo_wave = waves[(w.wave + 1) % 4];
        // Seven ticks are the whole of row 0 at speed 6 and tick 0 of row 1. Effects 448 and 748
        // move their positions by 4 on each of ticks 1 to 5, which makes 20.
        test::run_ticks(7);
        EXPECT_TRUE(std::equal(waves[w.wave], waves[w.wave] + 64, player::state.vibrato_wave)) << "E4" << w.x;
        EXPECT_TRUE(std::equal(waves[w.wave], waves[w.wave] + 64, player::state.tremolo_wave)) << "E7" << w.x;
        EXPECT_EQ(channel_field("vib_pos", 0), w.position) << "E4" << w.x;
        EXPECT_EQ(channel_field("trem_pos", 1), w.position) << "E7" << w.x;
    }
}

// Parameters below 0x20 set the speed and the others the tempo, and the value not addressed stays:
// F1F gives speed 31 at tempo 125, F20 gives tempo 32 at speed 6.
TEST(Sequencing, SetSpeedAndTempo) {
    const struct {
        int param;
        std::uint32_t speed, tempo;
    } cases[] = {{0x00, 0, 125}, {0x01, 1, 125}, {0x1F, 31, 125}, {0x20, 6, 32}, {0xFF, 6, 255}};
    for (const auto& t : cases) {
        load({{{0, 0, 0, n, 0xF, t.param}}});
        player::pt_tick();
        EXPECT_EQ(player::state.speed, t.speed) << "F" << t.param;
        EXPECT_EQ(player::state.tempo, t.tempo) << "F" << t.param;
    }
}

// E8x changes the channel's default panning for the rest of the run; a reset
// keeps it.
TEST(Sequencing, DefaultPanningOutlastsAReset) {
    load({{{0, 2, 0, n, 0xE, 0x85}}});
    player::pt_tick();
    player::pt_reset();
    // E85 on channel 2 changes that entry alone, and its 5 is still there after the reset.
    const std::uint8_t expected[] = {7, 9, 5, 7};
    for (std::size_t c = 0; c < std::size(expected); ++c) {
        EXPECT_EQ(player::state.default_pan[c], expected[c]) << "channel " << c;
    }
}

}  // namespace
}  // namespace effects_test
