// molvaren-tool preview: it reads everything before it writes anything, and
// says so when the song never reaches the show's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_tool.hpp"

namespace {

using namespace tool_test;

// The script tests' small data set: its song jumps to order 24 and repeats
// it, so it never reaches position 2548.
void make_data_set(const fs::path& dir) {
    const std::string command = "bash -c 'source \"" MOLVAREN_SOURCE_DIR
                                "/tests/scripts/lib/data_set.bash\" && make_data_set \"" +
                                dir.string() + "\"'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(Preview, TouchesNothingWhenItsInputIsMissing) {
    const fs::path dir = fresh_dir("preview_missing");
    make_data_set(dir);
    fs::remove(dir / "data/ratas.raw");
    struct Case {
        const char* data;
        const char* message;
    } cases[] = {
        {"nowhere", "molvaren-tool preview: cannot read nowhere/"},
        {"data", "molvaren-tool preview: cannot read data/ratas.raw"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(tool + " preview " + c.data + " sheets", dir);
        EXPECT_EQ(r.status, 1) << c.data;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.data << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir / "sheets")) << c.data;
    }
    fs::remove_all(dir);
}

TEST(Preview, SaysHowFarASongThatNeverEndsTheShowGets) {
    const fs::path dir = fresh_dir("preview_short");
    make_data_set(dir);
    const Outcome r = run(tool + " preview data sheets", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Row 1 of order 0 jumps to order 24, whose 64 rows loop 16 times and
    // then come back to its first: 2 + 16 x 64 = 1,026 rows of 6 ticks,
    // 2:03.12; the furthest position is 2463.
    EXPECT_NE(r.out.find("music: 2:03.12, the whole song: it comes back to order 24, row 0, at 2:03.12 and never "
                         "reaches position 2548 (it gets as far as 2463)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("molvaren-tool preview: warning: the song never reaches position 2548"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir / "sheets/music.png"));
    fs::remove_all(dir);
}

// The same song with its only sample at volume 0: every sample of the sound
// is 0, which has no loudness in dBFS to give.
TEST(Preview, CallsASilentSongSilent) {
    const fs::path dir = fresh_dir("preview_silent");
    make_data_set(dir);
    std::vector<std::uint8_t> module = read_bytes(dir / "data/tehas2.mod");
    constexpr std::size_t sample1_volume = 20 + 22 + 2 + 1;  // title, name, length, finetune
    ASSERT_EQ(module.at(sample1_volume), 64);
    module[sample1_volume] = 0;
    write_bytes(dir / "data/tehas2.mod", module);
    const Outcome r = run(tool + " preview data sheets", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(it gets as far as 2463), silent\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("dBFS"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

}  // namespace
