// Damaged modules: short images are refused before anything is converted;
// complete but damaged ones play without reading or writing outside the image
// or the player's tables. Real files from the corpus as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/music_test.hpp"
#include "support/module_builder.hpp"
#include "support/recording_driver.hpp"

namespace {

using player::state;

// Plays `seconds` of sound through the real clock and mixer; true when any
// sample was not silent.
bool play_seconds(std::vector<std::uint8_t>& image, int seconds) {
    test::load_for_mixing(image);
    std::vector<std::int16_t> buffer(2048);
    bool sounding = false;
    for (int b = 0; b < seconds * 44100 / 2048; ++b) {
        audio::fill_buffer(buffer);
        sounding = sounding || std::any_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s != 0; });
    }
    return sounding;
}

void add_a_note_per_row(test::ModuleBuilder& builder) {
    std::vector<std::int8_t> noise(300);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<std::int8_t>(i * 37);
    }
    builder.set_sample(1, {.length = 300, .loop_start = 100, .loop_length = 200, .data = noise});
    for (int row = 0; row < 64; ++row) {
        builder.set_note(0, row, row % builder.channels(), 1, (row * 5) % 84);
    }
}

TEST(Damaged, ShortImagesAreRefusedWithTheSizes) {
    test::ModuleBuilder builder;
    builder.set_orders({0, 2}).set_sample(1, {.length = 100}).set_sample(9, {.length = 30});
    const auto image = builder.build();
    const std::size_t size = image.size() - 1;  // 1084 + 3 x 1024 + 130
    ASSERT_EQ(size, 4286u);
    std::string reason;
    EXPECT_TRUE(player::check_module({image.data(), size}, reason)) << reason;
    struct {
        std::size_t size;
        const char* reason_part;
    } cases[] = {
        {size - 1, "4285 bytes where 4286 are needed"},
        {1084 + 2 * 1024, "3 patterns of 4 channels"},
        {1083, "1083 bytes where a module header needs 1084"},
        {0, "0 bytes where a module header needs 1084"},
    };
    for (const auto& c : cases) {
        reason.clear();
        EXPECT_FALSE(player::check_module({image.data(), c.size}, reason)) << c.size;
        EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
    }
    auto unknown = test::ModuleBuilder(4, "STOP").build();
    EXPECT_FALSE(player::check_module(unknown, reason));
    EXPECT_NE(reason.find("\"STOP\""), std::string::npos) << reason;
}

TEST(Damaged, SampleNumbersAbove31PlayAsNoSample) {
    test::reset_music();
    test::install_recording_driver();
    test::ModuleBuilder builder;
    builder.set_sample(1, {.length = 8, .volume = 40});
    builder.set_note(0, 0, 0, 1, 36).set_note(0, 1, 0, 0xF1, 24).set_cell(0, 1, 1, 0x20, 0, 0, 0);
    auto image = builder.build();
    ASSERT_EQ(player::pt_load(image.data()), 1);
    EXPECT_EQ(state.patterns[0][4].sample, 0);
    EXPECT_EQ(state.patterns[0][5].sample, 0);
    test::run_ticks(6);
    test::clear_recording();
    player::pt_tick();
    EXPECT_TRUE(test::same_lines({"select_voice 0", "voice_period 856", "voice_offset 0", "select_voice 1",
                                  "select_voice 2", "select_voice 3"},
                                 test::recording.lines));
    EXPECT_EQ(state.sample[0], 1);
}

TEST(Damaged, SongLengthZeroPlaysEntryZeroOverAndOver) {
    // The loader reads a song length byte of 0 as 1 (the table of
    // Loader.SongLengthAndRestartBytesAreBroughtIntoRange): the song never
    // leaves entry 0, though entry 1 is filled in.
    test::reset_music();
    test::install_recording_driver();
    test::ModuleBuilder builder;
    builder.set_song_length(0).set_order(1, 1).set_cell(0, 0, 0, 0, 0, 0xF, 1);
    auto image = builder.build();
    test::load_for_mixing(image);
    for (int t = 0; t < 64 * 3; ++t) {
        player::pt_tick();
        ASSERT_LT(player::pt_position(), 100);
    }
}

TEST(Damaged, LoopsPastTheSampleEndAreCutThere) {
    test::reset_music();
    test::install_recording_driver();
    test::ModuleBuilder builder;
    builder.set_sample(1, {.length = 100, .loop_start = 50, .loop_length = 100})
        .set_sample(2, {.length = 100, .loop_start = 120, .loop_length = 40})
        .set_sample(3, {.length = 100, .loop_start = 98, .loop_length = 10})
        .set_sample(4, {.length = 100, .loop_start = 0, .loop_length = 100});
    auto image = builder.build();
    ASSERT_EQ(player::pt_load(image.data()), 1);
    EXPECT_TRUE(test::same_lines({"register_sample 1 100 50 100 1", "register_sample 2 100 100 100 0",
                                  "register_sample 3 100 98 100 0", "register_sample 4 100 0 100 1",
                                  "set_voice_count 4"},
                                 test::recording.lines));
}

TEST(Damaged, LastSampleLoopingToItsEndPlaysInsideTheImage) {
    // The loop end equals the length: the mixer reads the byte after the
    // sample, which for the last sample is the byte kept after the image.
    test::ModuleBuilder builder;
    builder.set_sample(31, {.length = 64, .loop_start = 2, .loop_length = 62, .data = std::vector<std::int8_t>(64, 50)});
    for (int row = 0; row < 64; ++row) {
        builder.set_note(0, row, 0, 31, 83 - row);
    }
    auto image = builder.build();
    EXPECT_TRUE(play_seconds(image, 10));
    EXPECT_EQ(audio::voices.mix_bank[0].looping, 1);
}

TEST(Damaged, EveryKindOfDamageTogetherPlaysWithoutFault) {
    // Wild effects, samples above 31, a break row of 99, offsets past the
    // end, notes at both ends of the table and vibrato around period 0.
    test::ModuleBuilder builder(8);
    builder.set_orders({0, 1, 0}).set_song_length(250).set_restart(200);
    add_a_note_per_row(builder);
    const int effects[][2] = {{0x0, 0xFF}, {0x1, 0xFF}, {0x2, 0xFF}, {0x4, 0xFF}, {0x7, 0xFF}, {0x9, 0xFF},
                              {0xC, 0xFF}, {0xD, 0x99}, {0xE, 0x6F}, {0xE, 0x9F}, {0xE, 0xCF}, {0xE, 0xDF},
                              {0xE, 0xEF}, {0x6, 0xFF}, {0x5, 0xF1}, {0x3, 0xFF}, {0xB, 0xFF}, {0xA, 0x0F}};
    int k = 0;
    for (int p = 0; p < 2; ++p) {
        for (int row = 0; row < 64; row += 3) {
            const auto& e = effects[k++ % std::size(effects)];
            builder.set_cell(p, row, 7, row * 4 + 1, row % 2 == 0 ? 1 : 4095, e[0], e[1]);
            builder.set_cell(p, row, 6, 0, 0, 0x4, 0xFF);  // vibrato with no note: periods around 0
        }
    }
    auto image = builder.build();
    EXPECT_TRUE(play_seconds(image, 30));
}

// Corpus modules, read from the shared test corpus at run time.
std::vector<std::filesystem::path> corpus_modules() {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = MOLVAREN_CORPUS_DIR;
    if (!std::filesystem::exists(dir)) {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().extension() == ".mod") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Corpus, TruncatedModulesAreRefusedAndTheOthersPlay) {
    const auto files = corpus_modules();
    if (files.empty()) {
        GTEST_SKIP() << "no corpus at " << MOLVAREN_CORPUS_DIR;
    }
    const std::vector<std::string> truncated = {"4chn_play_mod_bad_invloop.mod", "6chn_header_only_no_null_terminator.mod",
                                                "flt8_Gidion_Graveland.mod", "bt_slide_to_note.mod",
                                                "bt_volume_slide.mod"};
    // Silent by design: one has no sample data at all, the other jumps back
    // to its own row 0 (B00) before the row with its only note.
    const std::vector<std::string> silent = {"flt4_zob-the-zob.mod", "openmpt_unittest_test.mod"};
    int played = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        std::vector<std::uint8_t> image = read_file(path);
        std::string reason;
        const bool accepted = player::check_module(image, reason);
        const bool cut = std::find(truncated.begin(), truncated.end(), name) != truncated.end();
        EXPECT_EQ(accepted, !cut) << name << ": " << reason;
        if (!accepted) {
            EXPECT_NE(reason.find("are needed"), std::string::npos) << name << ": " << reason;
            continue;
        }
        image.push_back(0);  // the readable byte after the image
        const bool quiet = std::find(silent.begin(), silent.end(), name) != silent.end();
        EXPECT_EQ(play_seconds(image, 20), !quiet) << name << (quiet ? " made a sound" : " stayed silent");
        ++played;
    }
    EXPECT_EQ(played, static_cast<int>(files.size() - truncated.size()));
}

}  // namespace
