// The row sequencer: what each tick sends to the voices, row and order
// advance, pattern delay, speed 0 and the song position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/music_test.hpp"
#include "support/module_builder.hpp"
#include "support/recording_driver.hpp"

namespace {

using player::state;
using Lines = std::vector<std::string>;

constexpr int note_c3 = 36;  // period 428 at finetune 0
constexpr int note_c2 = 24;  // period 856

// The three samples differ in volume (48, 64 and 20), so a log line tells which one played, and
// sample 7 carries finetune 8. Both load and tick clear the recording, which keeps the
// registrations of a load out of the first tick's log.
class Sequencer : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_music();
        test::install_recording_driver();
        builder.set_sample(1, {.length = 64, .volume = 48})
            .set_sample(5, {.length = 64, .volume = 64})
            .set_sample(7, {.length = 64, .volume = 20, .finetune = 8});
    }
    void load() {
        image = builder.build();
        ASSERT_EQ(player::pt_load(image.data()), 1);
        test::clear_recording();
    }
    // The log of one tick, without its marker line.
    Lines tick() {
        test::clear_recording();
        player::pt_tick();
        return test::recording.lines;
    }
    test::ModuleBuilder builder;
    // A member, not a local of load, because the player keeps pointers into these bytes while it
    // ticks.
    std::vector<std::uint8_t> image;
};

TEST_F(Sequencer, FirstTickPlaysRowZeroOfEntryZero) {
    builder.set_note(0, 0, 0, 1, note_c3).set_note(0, 1, 2, 1, note_c2);
    load();
    EXPECT_EQ(player::pt_position(), -37);
    // Tick 0 of a row sends a new sample's volume, panning and number, then the note's period and
    // start offset. The panning is the channel's default times 16: 7 * 16 = 112 here, 9 * 16 = 144
    // for channel 2.
    EXPECT_TRUE(test::same_lines({"select_voice 0", "voice_volume 48", "voice_panning 112", "voice_sample 1",
                                  "voice_period 428", "voice_offset 0", "select_voice 1", "select_voice 2",
                                  "select_voice 3"},
                                 tick()));
    EXPECT_EQ(player::pt_position(), 0);
    // The other five ticks of a speed 6 row still select each voice, but without an effect they
    // change nothing on it.
    for (int t = 1; t < 6; ++t) {
        EXPECT_TRUE(test::same_lines({"select_voice 0", "select_voice 1", "select_voice 2", "select_voice 3"}, tick()))
            << "tick " << t;
        EXPECT_EQ(player::pt_position(), 0);
    }
    // The seventh tick starts row 1; channel 2 is panned with its own default.
    EXPECT_TRUE(test::same_lines({"select_voice 0", "select_voice 1", "select_voice 2", "voice_volume 48",
                                  "voice_panning 144", "voice_sample 1", "voice_period 856", "voice_offset 0",
                                  "select_voice 3"},
                                 tick()));
    EXPECT_EQ(player::pt_position(), 1);
}

// Row 0 plays sample 1 at C3 on channel 0 and row 1 holds the case, so the cell meets a voice that
// is already in use. Parameter 2 of effect 9 is an offset of 2 * 256 = 512, C20 is volume 32, and
// sample 7 takes period 907 from entry 24 of finetune row 8.
TEST_F(Sequencer, TickZeroCases) {
    struct Case {
        const char* name;
        int sample, note, effect, param;
        Lines expected;  // what channel 0 sends on the row's tick 0
    };
    const Case cases[] = {
        {"sample only: volume, panning and sample, no restart", 1, 84, 0, 0,
         {"voice_volume 48", "voice_panning 112", "voice_sample 1"}},
        {"note only: restarts the attached sample, keeps its volume", 0, note_c3, 0, 0,
         {"voice_period 428", "voice_offset 0"}},
        {"C20 with a sample: the volume is sent once, as 32", 5, note_c3, 0xC, 0x20,
         {"voice_panning 112", "voice_sample 5", "voice_period 428", "voice_offset 0", "voice_volume 32"}},
        {"sample offset replaces the offset 0", 1, note_c3, 0x9, 0x02,
         {"voice_volume 48", "voice_panning 112", "voice_sample 1", "voice_period 428", "voice_offset 512"}},
        {"set panning replaces the default panning", 1, note_c3, 0x8, 0x40,
         {"voice_volume 48", "voice_sample 1", "voice_period 428", "voice_offset 0", "voice_panning 64"}},
        {"tone portamento only takes the target", 0, note_c2, 0x3, 0x00, {}},
        {"tone portamento with volume slide likewise", 0, note_c2, 0x5, 0x00, {}},
        {"note delay withholds the note, not the sample", 1, note_c2, 0xE, 0xD3,
         {"voice_volume 48", "voice_panning 112", "voice_sample 1"}},
        {"the sample's finetune picks the period row", 7, note_c2, 0, 0,
         {"voice_volume 20", "voice_panning 112", "voice_sample 7", "voice_period 907", "voice_offset 0"}},
    };
    for (const Case& c : cases) {
        builder = test::ModuleBuilder();
        // SetUp runs again by hand after the builder is replaced; the other way round, the new
        // builder would lack the samples.
        SetUp();
        builder.set_note(0, 0, 0, 1, note_c3).set_note(0, 1, 0, c.sample, c.note, c.effect, c.param);
        load();
        // Plays out the six ticks of row 0, so that the next one is tick 0 of row 1.
        for (int t = 0; t < 6; ++t) {
            player::pt_tick();
        }
        Lines expected = {"select_voice 0"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), {"select_voice 1", "select_voice 2", "select_voice 3"});
        EXPECT_TRUE(test::same_lines(expected, tick())) << c.name;
        EXPECT_EQ(player::pt_position(), 1) << c.name;
        // Effect 3 stores the note only as the goal of the slide: the target becomes 856 while
        // period and note still describe C3.
        if (c.effect == 0x3) {
            EXPECT_EQ(state.target_period[0], 856) << c.name;
            EXPECT_EQ(state.period[0], 428) << c.name << ": the voice keeps its period";
            EXPECT_EQ(state.note[0], note_c3) << c.name;
        }
    }
}

TEST_F(Sequencer, OrderListWrapsToTheRestartEntry) {
    builder.set_orders({0, 1, 2}).set_restart(1);
    for (int p = 0; p < 3; ++p) {
        builder.set_note(p, 0, 0, 0, 84, 0xF, 0x01);  // speed 1: one tick a row
    }
    load();
    std::vector<int> entries;
    // At speed 1 six patterns take 6 * 64 = 384 ticks. Row 0 after a tick means that an order
    // entry has just begun.
    for (int t = 0; t < 6 * 64; ++t) {
        player::pt_tick();
        if (state.row == 0) {
            entries.push_back(static_cast<int>(state.order));
        }
    }
    EXPECT_EQ(entries, (std::vector<int>{0, 1, 2, 1, 2, 1}));
    EXPECT_EQ(player::pt_position(), 163);
}

// The larger delay counts, not the sum or the last channel: EE2 beats the later EE1, and the row
// lasts (1 + 2) * 6 = 18 ticks. Ticks 6 and 12 are the held tick 0s.
TEST_F(Sequencer, PatternDelayHoldsTheRowForTheLargestDelay) {
    builder.set_note(0, 0, 0, 1, note_c3, 0xE, 0xE2).set_cell(0, 0, 1, 0, 0, 0xE, 0xE1).set_note(0, 1, 0, 1, note_c2);
    load();
    const Lines other_tick = {"select_voice 0", "select_voice 1", "select_voice 2", "select_voice 3"};
    tick();
    for (int t = 1; t < 18; ++t) {
        const Lines log = tick();
        if (t % 6 == 0) {
            EXPECT_TRUE(log.empty()) << "tick " << t << " is a held tick 0 and sends nothing";
        } else {
            EXPECT_TRUE(test::same_lines(other_tick, log)) << "tick " << t;
        }
        EXPECT_EQ(player::pt_position(), 0) << "tick " << t;
    }
    const Lines row1 = tick();
    EXPECT_EQ(player::pt_position(), 1);
    // Guards the index below. The period is the fifth line, after select, volume, panning and
    // sample.
    ASSERT_GE(row1.size(), 6u);
    EXPECT_EQ(row1[4], "voice_period 856");
}

// With speed 0 the tick counter stays at 0, so each call plays the first tick of row 0 again and
// restarts the note. Row 1 would give itself away by period 856.
TEST_F(Sequencer, SpeedZeroReplaysTickZeroForGood) {
    builder.set_note(0, 0, 0, 1, note_c3).set_cell(0, 0, 1, 0, 0, 0xF, 0x00).set_note(0, 1, 0, 1, note_c2);
    load();
    tick();
    const Lines again = {"select_voice 0", "voice_volume 48", "voice_panning 112", "voice_sample 1",
                         "voice_period 428", "voice_offset 0", "select_voice 1", "select_voice 2", "select_voice 3"};
    for (int t = 1; t < 200; ++t) {
        ASSERT_TRUE(test::same_lines(again, tick())) << "tick " << t;
        ASSERT_EQ(player::pt_position(), 0);
        ASSERT_EQ(state.tick, 0u);
    }
}

// The digits of D99 are read as decimal 99, which is past row 63 and becomes row 0. The break
// first sets the row to 63, and the next tick steps on to entry 1.
TEST_F(Sequencer, BreakRowPastThePatternStartsTheNextAtRowZero) {
    builder.set_orders({0, 1}).set_cell(0, 0, 0, 0, 0, 0xD, 0x99).set_cell(0, 0, 1, 0, 0, 0xF, 0x01);
    load();
    player::pt_tick();
    EXPECT_EQ(player::pt_position(), 63);
    player::pt_tick();
    EXPECT_EQ(player::pt_position(), 100);
}

// E61 on row 10 sets the row to 4, one before the loop start at 5, so the tick that plays row 10
// reports 4. The second time round the loop is spent and D05 takes hold: the row reads 63, then
// entry 1 starts at row 5, giving 105.
TEST_F(Sequencer, LoopJumpWinsOverABreakInTheSameRowAndTheBreakStaysPending) {
    builder.set_orders({0, 1})
        .set_cell(0, 0, 2, 0, 0, 0xF, 0x01)
        .set_cell(0, 5, 1, 0, 0, 0xE, 0x60)
        .set_cell(0, 10, 0, 0, 0, 0xD, 0x05)
        .set_cell(0, 10, 1, 0, 0, 0xE, 0x61);
    load();
    std::vector<int> positions;
    for (int t = 0; t < 19; ++t) {
        player::pt_tick();
        positions.push_back(player::pt_position());
    }
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 5, 6, 7, 8, 9, 63, 105, 106}));
}

TEST_F(Sequencer, PositionIsPublishedOncePerTickAndNeverShowsRow64) {
    builder.set_orders({0, 0});
    load();
    // 384 ticks play entry 0 to its end, and one more starts entry 1 at row 0, which is position
    // 100. The lower bound also rules out the start value, since -37 % 100 is negative.
    for (int t = 0; t < 6 * 64 + 1; ++t) {
        player::pt_tick();
        const std::int32_t p = player::pt_position();
        ASSERT_GE(p % 100, 0);
        ASSERT_LE(p % 100, 63);
    }
    EXPECT_EQ(player::pt_position(), 100);
}

}  // namespace
