// molvaren-tool play on the media library's dummy sound device, which takes
// the sound in real time, and with no device at all.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "support/module_builder.hpp"
#include "support/run_tool.hpp"

namespace {

using namespace tool_test;

// One order entry of 64 rows at speed 6: 7.68 s.
void write_song(const fs::path& path) {
    test::ModuleBuilder builder;
    builder.set_sample(1, {.length = 32, .loop_start = 0, .loop_length = 32, .volume = 64,
                           .data = std::vector<std::int8_t>(32, 40)});
    builder.set_note(0, 0, 0, 1, 36);
    std::vector<std::uint8_t> image = builder.build();
    image.pop_back();
    write_bytes(path, image);
}

TEST(Play, EndsByItselfAfterTheSecondsAsked) {
    const fs::path dir = fresh_dir("play");
    write_song(dir / "song.mod");
    const Outcome r = run("SDL_AUDIODRIVER=dummy timeout 60 " + tool + " play song.mod --seconds 2", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Not a terminal: a line a second, from "starting" on, then what was played.
    EXPECT_EQ(r.out.rfind("starting ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("order   0  row "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/ 0:02.0\n"), std::string::npos) << "the total on every line:\n" << r.out;
    EXPECT_NE(r.out.find("0:02.00 of sound, as asked; the song itself comes back to order 0, row 0, at 0:07.68\n"),
              std::string::npos)
        << r.out;
    fs::remove_all(dir);
}

TEST(Play, WithoutASoundDeviceSaysSoAndOffersRenderAudio) {
    const fs::path dir = fresh_dir("no_device");
    write_song(dir / "song.mod");
    // ALSA with a device name no machine has.
    const Outcome r =
        run("SDL_AUDIODRIVER=alsa AUDIODEV=molvaren_no_such_device timeout 60 " + tool + " play song.mod", dir);
    if (r.err.find("cannot start the media library's audio") != std::string::npos) {
        GTEST_SKIP() << "the media library has no ALSA driver here: " << r.err;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("molvaren-tool play: no sound device to play on ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("molvaren-tool render-audio song.mod OUT.wav"), std::string::npos) << r.err;
    // Its own line only, none of the sound library's ("ALSA lib pcm.c: ...").
    EXPECT_EQ(r.err.rfind("molvaren-tool play: no sound device to play on (", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << "no positions printed in silence";
    fs::remove_all(dir);
}

}  // namespace
