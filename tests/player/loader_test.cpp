// The module loader: tags, pattern count, cell conversion, sample headers
// and their registration, the start state.
#include <gtest/gtest.h>

#include <string>

#include "support/music_test.hpp"
#include "player/tables.hpp"
#include "player/tags.hpp"
#include "support/module_builder.hpp"
#include "support/recording_driver.hpp"

namespace {

using player::state;

// Tests that load several modules repeat these two calls, in the same order, before each load, so
// that every case starts from the same state with an empty log.
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_music();
        test::install_recording_driver();
    }
};

TEST_F(Loader, TagTableInSearchOrderWithStopAtTheEnd) {
    const char* order[] = {"2CHN", "4CHN", "M.K.", "M!K!", "FLT4", "FLT8", "OCTA", "6CHN", "8CHN", "10CH", "12CH",
                           "14CH", "16CH", "18CH", "20CH", "22CH", "24CH", "26CH", "28CH", "30CH", "32CH", "STOP"};
    const std::uint32_t channels[] = {2, 4, 4, 4, 4, 8, 8, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 0};
    // A fatal assertion, because the loop below indexes 22 entries and would read past the end of
    // a shorter table.
    ASSERT_EQ(player::format_tags.size(), 22u);
    for (std::size_t i = 0; i < 22; ++i) {
        EXPECT_STREQ(player::format_tags[i].text, order[i]);
        EXPECT_EQ(player::format_tags[i].channels, channels[i]) << order[i];
    }
}

TEST_F(Loader, EveryTagLoadsWithItsChannelCount) {
    for (const player::FormatTag& tag : player::format_tags) {
        // Zero channels marks the STOP entry, which ends the search and names no loadable module.
        if (tag.channels == 0) {
            continue;
        }
        test::reset_music();
        test::install_recording_driver();
        auto image = test::ModuleBuilder(static_cast<int>(tag.channels), tag.text).build();
        ASSERT_EQ(player::pt_load(image.data()), 1) << tag.text;
        EXPECT_EQ(state.channel_count, tag.channels) << tag.text;
        // The voice count is sent last, after any sample registrations, so it is the final line of
        // the log.
        EXPECT_EQ(test::recording.lines.back(), "set_voice_count " + std::to_string(tag.channels)) << tag.text;
    }
}

// A refusal has to come before the load changes anything: no cell converted in the image, nothing
// sent to the driver, channel count and speed still 0. The lower-case m.k. shows that tags are
// compared with regard to case.
TEST_F(Loader, UnknownTagAndStopAreRefusedAndLeaveThePlayerSilent) {
    for (const char* tag : {"STOP", "XXXX", "m.k."}) {
        test::reset_music();
        test::install_recording_driver();
        test::ModuleBuilder builder(4, tag);
        // A note and a sample give a wrongly accepted load something to convert and register, so
        // the comparisons below would notice it.
        builder.set_note(0, 0, 0, 1, 24).set_sample(1, {.length = 8});
        auto image = builder.build();
        const auto original = image;
        EXPECT_EQ(player::pt_load(image.data()), 0) << tag;
        EXPECT_STREQ(state.last_error, "pt_takemod error: unknown module type!");
        EXPECT_EQ(image, original) << tag << ": the image must stay untouched";
        EXPECT_TRUE(test::recording.lines.empty()) << tag;
        EXPECT_EQ(state.channel_count, 0u);
        EXPECT_EQ(state.speed, 0u);
        // A loaded module would stand at -37 before its first tick; 0 is the position without one.
        EXPECT_EQ(player::pt_position(), 0);
        for (int t = 0; t < 10; ++t) {
            player::pt_tick();
        }
        EXPECT_TRUE(test::recording.lines.empty()) << tag;
        EXPECT_EQ(player::pt_position(), 0);
    }
}

TEST_F(Loader, NoSoundDriverMeansNoLoadAndASilentPlayer) {
    player::sound_driver = {};
    test::ModuleBuilder builder;
    builder.set_note(0, 0, 0, 1, 24).set_sample(1, {.length = 8});
    auto image = builder.build();
    const auto original = image;
    EXPECT_EQ(player::pt_load(image.data()), 0);
    EXPECT_STREQ(state.last_error, "pt_load error: no sound driver installed");
    EXPECT_EQ(image, original);
    player::pt_tick();
    EXPECT_EQ(player::pt_position(), 0);
}

TEST_F(Loader, PatternCountComesFromAllOrderEntries) {
    // Largest order value 5 (past the song length): six patterns of 1,024
    // bytes, sample data from byte 7,228.
    test::ModuleBuilder builder;
    builder.set_orders({0, 1}).set_order(100, 5).set_sample(1, {.length = 4, .data = {9, 8, 7, 6}});
    auto image = builder.build();
    ASSERT_EQ(player::pt_load(image.data()), 1);
    // The patterns start at byte 1,084, so six of them end at 1084 + 6 * 1024 = 7228.
    EXPECT_EQ(builder.sample_data_offset(), 7228u);
    EXPECT_EQ(test::recording.sample_data[1], reinterpret_cast<const std::int8_t*>(image.data() + 7228));
    for (int p = 0; p <= 5; ++p) {
        // The patterns are used in place, as pointers into the caller's buffer, so image has to
        // outlive the playing of the module.
        EXPECT_EQ(reinterpret_cast<std::uint8_t*>(state.patterns[static_cast<std::size_t>(p)]),
                  image.data() + 1084 + 1024 * p)
            << "pattern " << p;
    }
    EXPECT_EQ(state.patterns[6], nullptr);
}

// The sample joins the high nibbles of b0 and b2, the period is the low nibble of b0 followed by
// b1, and the effect is the low nibble of b2: 13 58 3C 20 gives sample 0x13, period 0x358 = 856,
// effect 0xC and parameter 0x20. The note is the first entry of period row 0 that is not above the
// period, so 28 yields 83 although entry 84 is 28 too. Note 84 doubles as no note.
TEST_F(Loader, CellConversion) {
    struct {
        std::uint8_t b0, b1, b2, b3;
        std::uint8_t sample, note, effect, param;
    } cases[] = {
        {0x13, 0x58, 0x3C, 0x20, 0x13, 24, 0x0C, 0x20},  // sample 19, period 856, C20
        {0x00, 0x00, 0x00, 0x00, 0, 84, 0, 0},           // period 0: no note
        {0x00, 0x1C, 0x00, 0x00, 0, 83, 0, 0},           // period 28
        {0x00, 0x1B, 0x00, 0x00, 0, 84, 0, 0},           // period 27: below the table
        {0x03, 0x57, 0x00, 0x00, 0, 25, 0, 0},           // period 855 takes the higher note, 808
        {0x0D, 0x60, 0x00, 0x00, 0, 0, 0, 0},            // period 3424
        {0x0F, 0xFF, 0x00, 0x00, 0, 0, 0, 0},            // above 3424
        {0x10, 0x00, 0xFF, 0x77, 0x1F, 84, 0x0F, 0x77},  // sample 31, F77
    };
    test::ModuleBuilder builder;
    int row = 0;
    for (const auto& c : cases) {
        builder.set_raw_cell(0, row++, 1, c.b0, c.b1, c.b2, c.b3);
    }
    auto image = builder.build();
    ASSERT_EQ(player::pt_load(image.data()), 1);
    row = 0;
    for (const auto& c : cases) {
        // A row holds one cell for each of the four channels, so channel 1 of row 2 is cell 2 * 4
        // + 1 = 9.
        const player::PatternCell& cell = state.patterns[0][row * 4 + 1];
        const std::string name = "row " + std::to_string(row);
        EXPECT_EQ(cell.sample, c.sample) << name;
        EXPECT_EQ(cell.note, c.note) << name;
        EXPECT_EQ(cell.effect, c.effect) << name;
        EXPECT_EQ(cell.param, c.param) << name;
        ++row;
    }
}

// A register_sample line reads number, length, loop start, loop end and loop flag. Sample 3 loops
// from 20 for 4 bytes, so its end is 24 and its flag 1.
TEST_F(Loader, SampleHeadersAndRegistration) {
    test::ModuleBuilder builder;
    builder.set_sample(1, {.length = 100, .loop_start = 10, .loop_length = 2, .volume = 65, .finetune = 0xF3})
        .set_sample(3, {.length = 200, .loop_start = 20, .loop_length = 4, .volume = 64, .finetune = 8})
        .set_sample(5, {.length = 50, .volume = 12});
    auto image = builder.build();
    ASSERT_EQ(player::pt_load(image.data()), 1);
    // A one-word loop is no loop (end = start + 2); two words loop. Empty
    // samples take no bytes and are not registered.
    EXPECT_TRUE(test::same_lines({"register_sample 1 100 10 12 0", "register_sample 3 200 20 24 1",
                                  "register_sample 5 50 0 0 0", "set_voice_count 4"},
                                 test::recording.lines));
    // Sample data lies back to back in number order: sample 1 takes 100 bytes, so sample 3 starts
    // at 100 and, after its own 200, sample 5 at 300.
    const auto* data = reinterpret_cast<const std::int8_t*>(image.data() + builder.sample_data_offset());
    EXPECT_EQ(test::recording.sample_data[1], data);
    EXPECT_EQ(test::recording.sample_data[3], data + 100);
    EXPECT_EQ(test::recording.sample_data[5], data + 300);
    // Volumes stop at 64, so the header's 65 is cut down.
    EXPECT_EQ(state.sample_volume[1], 64);
    EXPECT_EQ(state.sample_volume[5], 12);
    // Only the low nibble of the header byte counts: 0xF3 becomes 3.
    EXPECT_EQ(state.sample_finetune[1], 3);
    EXPECT_EQ(state.sample_finetune[3], 8);
    EXPECT_EQ(state.sample_length[3], 200);
    EXPECT_EQ(state.sample_loop_start[3], 20);
    EXPECT_EQ(state.sample_loop_length[3], 4);
}

TEST_F(Loader, SongLengthAndRestartBytesAreBroughtIntoRange) {
    // The song length byte is kept to 1..128; the restart byte is kept when it
    // is below 127 and names an entry of the song, and is 0 otherwise.
    struct {
        int song_length, restart;
        std::uint8_t stored_length;
        std::uint32_t stored_restart;
    } cases[] = {{0, 0, 1, 0},   {200, 5, 128, 5},     {129, 0, 128, 0},   {3, 1, 3, 1},     {3, 2, 3, 2},
                 {3, 3, 3, 0},   {3, 100, 3, 0},       {128, 126, 128, 126}, {128, 127, 128, 0}, {128, 255, 128, 0}};
    // The pairs sit on both sides of the limits. In a song of three entries restart 2 is the last
    // entry and is kept, while 3 is one past it and becomes 0. Restart 127 becomes 0 even when the
    // song has 128 entries.
    for (const auto& c : cases) {
        test::reset_music();
        test::install_recording_driver();
        test::ModuleBuilder builder;
        builder.set_song_length(c.song_length).set_restart(c.restart);
        auto image = builder.build();
        ASSERT_EQ(player::pt_load(image.data()), 1);
        EXPECT_EQ(state.song_length, c.stored_length) << "song length byte " << c.song_length;
        EXPECT_EQ(state.restart_order, c.stored_restart)
            << "song length byte " << c.song_length << ", restart byte " << c.restart;
    }
}

TEST_F(Loader, StartState) {
    auto image = test::ModuleBuilder().build();
    // These marks are set before the load to show which fields it clears and which it leaves
    // alone.
    state.glissando[2] = 1;
    state.panning[2] = 99;
    state.vib_depth[1] = 5;
    state.default_pan[0] = 3;
    ASSERT_EQ(player::pt_load(image.data()), 1);
    EXPECT_EQ(state.speed, 6u);
    EXPECT_EQ(state.tempo, 125u);
    // Tick 5 is the last of a row at speed 6, row 63 the last of a pattern, and the order is -1
    // held as an unsigned number, so the first pt_tick steps to tick 0, row 0, entry 0.
    EXPECT_EQ(state.tick, 5u);
    EXPECT_EQ(state.row, 63u);
    EXPECT_EQ(state.order, 0xFFFFFFFFu);
    EXPECT_EQ(state.break_row, 0u);
    EXPECT_EQ(state.vibrato_wave, player::sine_wave.data());
    EXPECT_EQ(state.tremolo_wave, player::sine_wave.data());
    EXPECT_EQ(state.vib_depth[1], 0);
    EXPECT_EQ(state.glissando[2], 1) << "glissando survives a reset";
    EXPECT_EQ(state.panning[2], 99) << "panning survives a reset";
    EXPECT_EQ(state.default_pan[0], 3) << "the default panning table is not restored";
    // The position is order * 100 + row: -1 * 100 + 63 = -37. As an unsigned number that is
    // 4294967296 - 37 = 4294967259.
    EXPECT_EQ(player::pt_position(), -37);
    EXPECT_EQ(static_cast<std::uint32_t>(player::pt_position()), 4294967259u);
}

}  // namespace
