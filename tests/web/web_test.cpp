// The web page's platform layer, run natively: the sound driver's record of
// which tick is heard when, its timer clock, and the show's pass as the page
// calls it, on small data sets made here and on simulated clocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/blocks.hpp"
#include "audio/mixer.hpp"
#include "audio/voices.hpp"
#include "audio/web_audio.hpp"
#include "crand/crand.hpp"
#include "player/player.hpp"
#include "scenes/animation.hpp"
#include "show/timeline.hpp"
#include "show/web_show.hpp"
#include "support/module_builder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int effect_jump = 0xB, effect_break = 0xD, effect_speed = 0xF;

test::SampleSpec square_wave() {
    test::SampleSpec sample{32, 0, 32, 64, 0, {}};
    for (int i = 0; i < 32; ++i) {
        sample.data.push_back(static_cast<std::int8_t>(i < 16 ? 64 : -64));
    }
    return sample;
}

// A song at speed 1: tick k plays row k of order 0, so the position it leaves
// is k (for k below 64).
std::vector<std::uint8_t> row_per_tick_song() {
    test::ModuleBuilder song;
    song.set_sample(1, square_wave()).set_orders({0});
    song.set_note(0, 0, 0, 1, 24, effect_speed, 1);
    return song.build();
}

// Order 0 row 0 plays a note; row 1 jumps to order 24, which holds the song
// for good (its restart entry): the final picture from position 2400 on,
// reached at tick 12.
std::vector<std::uint8_t> final_picture_song() {
    test::ModuleBuilder song;
    song.set_sample(1, square_wave());
    for (int order = 0; order < 25; ++order) {
        song.set_order(order, order == 0 ? 0 : 1);
    }
    song.set_song_length(25).set_restart(24);
    song.set_note(0, 0, 0, 1, 24).set_cell(0, 1, 1, 0, 0, effect_jump, 24);
    song.set_note(1, 0, 0, 1, 24);
    return song.build();
}

// Orders 0-24 last four ticks each (speed 2, a break on row 1); order 25 runs
// at speed 1, so position 2548, the show's end, begins at tick 148 (2.96 s).
std::vector<std::uint8_t> short_song() {
    test::ModuleBuilder song;
    song.set_sample(1, square_wave());
    for (int order = 0; order < 26; ++order) {
        song.set_order(order, order == 25 ? 1 : 0);
    }
    song.set_song_length(26).set_restart(127);
    song.set_note(0, 0, 0, 1, 24).set_cell(0, 0, 1, 0, 0, effect_speed, 2).set_cell(0, 1, 1, 0, 0, effect_break, 0);
    song.set_note(1, 0, 0, 1, 36).set_cell(1, 0, 1, 0, 0, effect_speed, 1);
    return song.build();
}

// 26 order entries of one pattern at speed 1, one row a tick: position
// order x 100 + row begins at tick order x 64 + row, so every scene range of
// the score is reached and 2548, the show's end, begins at tick 1648. Notes
// on rows 0, 16, 32 and 48 make the sound differ along the way.
std::vector<std::uint8_t> row_a_tick_show_song() {
    test::ModuleBuilder song;
    song.set_sample(1, square_wave());
    for (int order = 0; order < 26; ++order) {
        song.set_order(order, 0);
    }
    song.set_song_length(26).set_restart(127);
    song.set_note(0, 0, 0, 1, 24, effect_speed, 1).set_note(0, 16, 0, 1, 36).set_note(0, 32, 0, 1, 30);
    song.set_note(0, 48, 0, 1, 40);
    return song.build();
}

// The tick at which row-a-tick's `position` begins.
std::int64_t row_a_tick(std::int32_t position) { return position / 100 * 64 + position % 100; }

// The song's whole sound from its first sample, `samples` of it, made by the
// mixer directly as a freshly started show makes it.
std::vector<std::int16_t> whole_sound(std::vector<std::uint8_t> image, std::size_t samples) {
    crand::state = {};
    EXPECT_EQ(audio::load_for_mixing(image.data()), 1);
    std::vector<std::int16_t> sound(samples);
    audio::fill_buffer(sound);
    return sound;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The state a page's fresh instance of the show starts from, as far as these
// tests reach it.
void reset_show() {
    audio::output = {};
    audio::voices = {};
    audio::mixer = {};
    show::timeline = {};
    show::screens = {};
    crand::state = {};
}

// The data set a test runs from, and where the test process started.
fs::path entered_data_set, start_directory;

// A directory of this process's own holding data/ with `song` (its image
// without the builder's extra byte), black animations, disc texture and
// strip, and a final picture whose pixel (x, y) is (x + y) mod 256. The test
// runs from it, as the page's show reads "data/".
void enter_data_set(const std::string& name, std::vector<std::uint8_t> song) {
    const fs::path dir = fs::temp_directory_path() / ("molvaren_web_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    start_directory = fs::current_path();
    entered_data_set = dir;
    fs::create_directories(dir / "data");
    song.pop_back();
    write_file(dir / "data" / assets::module_file, song);
    for (int n = 0; n < assets::animation_count; ++n) {
        const auto frames = static_cast<std::size_t>(scenes::frame_count[static_cast<std::size_t>(n)]);
        write_file(dir / "data" / assets::animation_files[static_cast<std::size_t>(n)],
                   std::vector<std::uint8_t>(frames * assets::animation_frame_bytes));
    }
    write_file(dir / "data" / assets::disc_texture_file, std::vector<std::uint8_t>(assets::disc_texture_bytes));
    write_file(dir / "data" / assets::strip_picture_file, std::vector<std::uint8_t>(assets::strip_picture_bytes));
    std::vector<std::uint8_t> picture(assets::final_picture_bytes);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<std::uint8_t>((i % 320 + i / 320) % 256);
    }
    write_file(dir / "data" / assets::final_picture_file, picture);
    fs::current_path(dir);
    reset_show();
}

// --- The sound driver --------------------------------------------------------

class HeardTicks : public testing::Test {
protected:
    void SetUp() override {
        image = row_per_tick_song();
        ASSERT_EQ(audio::load_for_mixing(image.data()), 1);
        audio::web_audio = {};
    }

    std::vector<std::uint8_t> image;
};

TEST_F(HeardTicks, TheEarliestReportPlacesTheStream) {
    audio::web_audio_start(player::ticks_per_second, true, 0.0);
    // Three buffers as an audio context reports them: the second and third
    // reported 3.6 ms later than the first one's length and start imply, as
    // when the page was busy when they were asked for.
    for (const double start : {10.000, 10.050, 10.100}) {
        audio::web_audio_fill(start);
    }
    EXPECT_EQ(audio::web_audio.ticks_run, 7) << "6,144 samples: ticks 0-6 begun";
    // Worked out by hand: the stream began at 10.000; sample = whole samples
    // since then (held at the last made, 6143), tick = sample / 882.
    struct Case {
        double now;
        std::int64_t tick;
    } cases[] = {
        {9.999, -1},   // nothing heard yet
        {10.000, 0},   // sample 0
        {10.0199, 0},  // sample 877
        {10.0201, 1},  // sample 886
        {10.049, 2},   // sample 2160
        {10.075, 3},   // sample 3307
        {10.125, 6},   // sample 5512
        {11.000, 6},   // held at sample 6143
    };
    for (const Case& c : cases) {
        const audio::HeardTick heard = audio::heard_tick(c.now);
        EXPECT_EQ(heard.tick, c.tick) << "at " << c.now;
        EXPECT_EQ(heard.position, c.tick < 0 ? -37 : c.tick) << "at " << c.now;
    }
}

TEST_F(HeardTicks, AStreamThatSlippedIsFollowedOnceTheOldReportsAreGone) {
    audio::web_audio_start(player::ticks_per_second, true, 0.0);
    audio::web_audio_fill(20.0);
    // From buffer 1 on the stream plays 0.1 s later than buffer 0 implied.
    const double slipped = 20.1;
    for (int n = 1; n < audio::heard_buffers_kept; ++n) {
        audio::web_audio_fill(slipped + n * audio::buffer_seconds);
    }
    // Buffer 0 is still kept: the stream began at 20.0, 0.6 s before: sample 26460.
    EXPECT_EQ(audio::heard_tick(20.6).tick, 30);
    audio::web_audio_fill(slipped + audio::heard_buffers_kept * audio::buffer_seconds);
    // Now it began at 20.1: sample 22050.
    EXPECT_EQ(audio::heard_tick(20.6).tick, 25);
}

TEST_F(HeardTicks, TimerClockMakesBuffersInRealTimeAndDropsLostTime) {
    audio::web_audio_start(player::ticks_per_second, false, 5.0);
    audio::web_audio_pump(5.0);
    EXPECT_EQ(audio::web_audio.buffers_made, 1);
    EXPECT_EQ(audio::heard_tick(5.0).tick, 0);
    audio::web_audio_pump(5.11);  // buffers due at 5.0464 and 5.0929 too
    EXPECT_EQ(audio::web_audio.buffers_made, 3);
    EXPECT_EQ(audio::heard_tick(5.11).tick, 5) << "sample 4851";
    // Three seconds without a pass: the music waits instead of catching up,
    // and the picture holds at the last sample made, 8191.
    audio::web_audio_pump(8.0);
    EXPECT_EQ(audio::web_audio.buffers_made, 4);
    EXPECT_EQ(audio::heard_tick(8.0).tick, 9);
}

TEST_F(HeardTicks, AnAudioContextMakesTheBuffersNotTheTimer) {
    audio::web_audio_start(player::ticks_per_second, true, 5.0);
    audio::web_audio_pump(6.0);
    EXPECT_EQ(audio::web_audio.buffers_made, 0);
    EXPECT_EQ(audio::heard_tick(6.0).tick, -1);
}

TEST_F(HeardTicks, StoppedMusicGivesSilence) {
    audio::web_audio_start(player::ticks_per_second, true, 0.0);
    bool sounded = false;
    for (const std::int16_t sample : audio::web_audio_fill(1.0)) {
        sounded = sounded || sample != 0;
    }
    EXPECT_TRUE(sounded);
    audio::web_audio_stop();
    for (const std::int16_t sample : audio::web_audio_fill(2.0)) {
        ASSERT_EQ(sample, 0);
    }
    EXPECT_EQ(audio::web_audio.buffers_made, 1);
    EXPECT_EQ(audio::web_audio.ticks_run, 3);
}

// --- The show's pass ---------------------------------------------------------

using show::molvaren_frame;

// The window expected with the final picture under the plain ramp: 48 black
// rows, each picture row twice with its pixels doubled, the second time at
// half the index, 48 black rows; all opaque.
std::vector<std::uint8_t> expected_final_window() {
    std::vector<std::uint8_t> window;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            int level = 0;
            if (y >= 48 && y < 432) {
                level = (x / 2 + (y - 48) / 2) % 256;
                level = (y - 48) % 2 == 0 ? level : level / 2;
            }
            window.insert(window.end(), {static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level),
                                         static_cast<std::uint8_t>(level), 255});
        }
    }
    return window;
}

// Each test of the page's show runs from a data set of its own and leaves
// nothing of it behind.
class WebShow : public testing::Test {
  protected:
    void TearDown() override {
        if (!entered_data_set.empty()) {
            fs::current_path(start_directory);
            fs::remove_all(entered_data_set);
            entered_data_set.clear();
        }
    }
};

std::vector<std::uint8_t> window_pixels() {
    const std::uint8_t* pixels = show::molvaren_pixels();
    return {pixels, pixels + show::window_pixels * show::rgba_bytes};
}

TEST_F(WebShow, SilentShowFollowsTheHeardTickAndEndsOnEscape) {
    enter_data_set("final", final_picture_song());
    ASSERT_EQ(show::molvaren_load(), 0);
    const std::vector<std::uint8_t> black = window_pixels();
    for (std::size_t i = 0; i < black.size(); ++i) {
        ASSERT_EQ(black[i], i % 4 == 3 ? 255 : 0) << "byte " << i << " before the start";
    }

    // Page clock 1,000 ms, sound clock 1 s: the timer's first buffer is heard
    // at once, so the first pass ends the start-up wait and starts the clock.
    show::molvaren_start(0, 1000, 1.0);
    EXPECT_EQ(molvaren_frame(1000, 1.0), show::frame_running);
    EXPECT_EQ(show::molvaren_position(), -37);
    EXPECT_EQ(molvaren_frame(1039, 1.039), show::frame_running) << "a pass 39 ms in does not update";
    EXPECT_EQ(molvaren_frame(1041, 1.041), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(show::molvaren_tick(), 2) << "sample 1808 of the sound heard";
    EXPECT_EQ(show::molvaren_position(), 0);
    EXPECT_GE(show::molvaren_made_position(), 0);

    // Tick 12 starts order 24; the update at 285 ms hears tick 14 (sample 12568).
    for (int t = 1045; t <= 1285; t += 10) {
        EXPECT_TRUE(molvaren_frame(t, t / 1000.0) & show::frame_running) << t;
    }
    EXPECT_EQ(show::molvaren_tick(), 14);
    EXPECT_EQ(show::molvaren_position(), 2400);
    EXPECT_EQ(window_pixels(), expected_final_window());

    show::molvaren_key_down(0);  // any other key goes unheeded
    EXPECT_EQ(molvaren_frame(1295, 1.295), show::frame_running);
    show::molvaren_key_down(1);  // Escape: this pass updates (it is due), presents and ends
    EXPECT_EQ(molvaren_frame(1325, 1.325), show::frame_new_picture);
    EXPECT_EQ(molvaren_frame(1400, 1.4), 0);
    EXPECT_EQ(window_pixels(), expected_final_window());
}

TEST_F(WebShow, WaitsForTheFirstHeardTickThenAMouseButtonEnds) {
    enter_data_set("wait", final_picture_song());
    ASSERT_EQ(show::molvaren_load(), 0);
    show::molvaren_start(1, 1000, 0.5);
    // No buffer heard yet: no clock, no picture.
    for (int t = 1000; t < 1500; t += 50) {
        EXPECT_EQ(molvaren_frame(t, 0.5 + (t - 1000) / 1000.0), show::frame_running) << t;
    }
    EXPECT_NE(audio::molvaren_audio_fill(0.9), nullptr);
    EXPECT_EQ(molvaren_frame(1500, 1.0), show::frame_running) << "tick 2 heard: the clock starts";
    EXPECT_EQ(molvaren_frame(1540, 1.04), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(show::molvaren_tick(), 2) << "held at sample 2047, the last of the only buffer made";
    show::molvaren_button_down();
    EXPECT_EQ(molvaren_frame(1550, 1.05), 0);
}

// The page's audio context comes up half a second after the show started on
// the timer. Figures worked by hand: the timer's buffers are due at 1.0 s and
// every 2,048 / 44,100 s (46.44 ms) after, so by 1.5 s it has made buffers 0
// to 10 (the 11th is due at 1.5108 s): the context goes on from sample
// 11 x 2,048 = 22,528. Its clock reads 0.25 s at page time 1.5 s.
TEST_F(WebShow, SoundThatComesUpLateJoinsWhereTheTimerIs) {
    enter_data_set("late", final_picture_song());
    ASSERT_EQ(show::molvaren_load(), 0);
    show::molvaren_start(0, 1000, 1.0);
    for (int t = 1000; t <= 1500; t += 10) {
        ASSERT_TRUE(molvaren_frame(t, t / 1000.0) & show::frame_running) << t;
    }
    EXPECT_EQ(show::molvaren_join_sound(1.5, 0.25), 22528.0);
    EXPECT_EQ(show::molvaren_join_sound(1.5, 0.25), -1.0) << "joined once";

    // Before the context's first buffer the timer's reports, moved to its
    // clock, still place the sound; held at sample 22,527, the last made: tick 25.
    EXPECT_EQ(molvaren_frame(1520, 0.27), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(show::molvaren_tick(), 25);
    // The context's first buffer is heard 89 ms later than the timer's
    // stream would have been: at 0.35 s. At 0.31 s its stream is at sample
    // 22,528 - 1,764 = 20,764, tick 23, but the picture does not go back.
    EXPECT_NE(audio::molvaren_audio_fill(0.35), nullptr);
    EXPECT_EQ(audio::web_audio.buffers_made, 12);
    EXPECT_EQ(molvaren_frame(1560, 0.31), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(show::molvaren_tick(), 25);
    // At 0.39 s: sample 22,528 + 1,764 = 24,292, tick 27.
    EXPECT_EQ(molvaren_frame(1600, 0.39), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(show::molvaren_tick(), 27);
    // The timer makes no more buffers: only the context asks for them.
    EXPECT_EQ(molvaren_frame(1640, 0.43), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(audio::web_audio.buffers_made, 12);
}

TEST_F(WebShow, ShortSongEndsTheShowAfterItsLastScene) {
    enter_data_set("short", short_song());
    ASSERT_EQ(show::molvaren_load(), 0);
    show::molvaren_start(0, 0, 0.0);
    int t = 0;
    while (t < 10000 && (molvaren_frame(t, t / 1000.0) & show::frame_running) != 0) {
        t += 10;
    }
    // Position 2548 begins at tick 148 (2.96 s); the first update after it ends the show.
    EXPECT_GE(t, 2960);
    EXPECT_LE(t, 3000);
    EXPECT_GE(show::molvaren_position(), 2548);
}

TEST_F(WebShow, NamesTheElevenFilesAndRefusesAMissingOne) {
    EXPECT_EQ(show::molvaren_data_file_count(), 11);
    EXPECT_STREQ(show::molvaren_data_file_name(0), "tehas2.mod");
    EXPECT_STREQ(show::molvaren_data_file_name(10), "molvaren.raw");
    EXPECT_EQ(show::molvaren_data_file_name(11), nullptr);
    enter_data_set("missing", final_picture_song());
    fs::remove("data/paa.raw");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::molvaren_load(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Problem loading datas\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "data/paa.raw: missing\n");
    // Nothing to start: the show does not run.
    show::molvaren_start(0, 0, 0.0);
    EXPECT_EQ(molvaren_frame(100, 0.1), 0);
}

// The sound the page's audio context gets over `buffers` buffers, from
// `first_at` seconds on its clock.
std::vector<std::int16_t> context_sound(int buffers, double first_at) {
    std::vector<std::int16_t> sound;
    for (int n = 0; n < buffers; ++n) {
        const std::int16_t* buffer = audio::molvaren_audio_fill(first_at + n * audio::buffer_seconds);
        sound.insert(sound.end(), buffer, buffer + audio::buffer_samples);
    }
    return sound;
}

// Started at order 12 (#start=12), the page draws at once the first update
// in order 12, and its sound and song clock go on from that update's tick:
// the context's buffers are the whole song's sound from that tick's first
// sample on, and the tick heard counts from the song's start.
TEST_F(WebShow, StartsPartWayWithTheWholeShowsSoundAndTicks) {
    const std::vector<std::uint8_t> song = row_a_tick_show_song();
    const std::vector<std::int16_t> whole = whole_sound(song, std::size_t{1000} * audio::tick_samples);
    enter_data_set("start", song);
    ASSERT_EQ(show::molvaren_load(), 0);
    ASSERT_EQ(show::molvaren_run_ahead("12"), 0);
    EXPECT_EQ(show::molvaren_start(1, 5000, 2.0), show::frame_running | show::frame_new_picture);
    // Updates fall on even ticks from the first row's tick 0: 1200 begins at
    // tick 768, an even one.
    EXPECT_EQ(show::molvaren_position(), 1200);
    EXPECT_EQ(show::molvaren_tick(), row_a_tick(1200));
    // Nothing heard yet: the picture holds at the start.
    EXPECT_EQ(molvaren_frame(5041, 2.041), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(show::molvaren_tick(), 768);

    const std::vector<std::int16_t> heard = context_sound(4, 2.1);
    const std::size_t from = 768 * audio::tick_samples;
    ASSERT_EQ(heard.size(), 4u * audio::buffer_samples);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), whole.begin() + static_cast<std::ptrdiff_t>(from)))
        << "the sound does not go on from the start's tick";
    // Heard from 2.1 s on: at 2.21 s, 4,851 samples after tick 768's first: tick 773, position 1205.
    EXPECT_EQ(molvaren_frame(5120, 2.21), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(show::molvaren_tick(), 773);
    EXPECT_EQ(show::molvaren_position(), 1205);
}

TEST_F(WebShow, RefusesAStartItNeverReachesOrCannotRead) {
    enter_data_set("refused", final_picture_song());
    struct Case {
        const char* start;
        const char* said;
    } cases[] = {
        {"20", "molvaren: #start=20:0: the show never gets there; it ends (or plays 30 minutes) first, having gone "
               "no further than position 2463 (order 24, row 63)\n"},
        {"12:64", "molvaren: #start=\"12:64\": the row must be a whole number from 0 to 63\n"},
        {"x", "molvaren: #start=\"x\": the order entry must be a whole number from 0 to 127\n"},
    };
    for (const Case& c : cases) {
        reset_show();
        ASSERT_EQ(show::molvaren_load(), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(show::molvaren_run_ahead(c.start), 2) << c.start;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
}

// The rehearsal keys on the page's timer clock. Space holds the picture,
// the song and the frame clock, and all go on where they stopped; Right
// and Left go to the first update of the next and the previous scene range,
// with the sound from that update's tick on.
TEST_F(WebShow, SpacePausesAndTheArrowsJumpBetweenSceneRanges) {
    const std::vector<std::uint8_t> song = row_a_tick_show_song();
    const std::vector<std::int16_t> whole = whole_sound(song, std::size_t{1600} * audio::tick_samples);
    enter_data_set("rehearse", song);
    ASSERT_EQ(show::molvaren_load(), 0);
    // The sound is heard 5 ms after the page's clock, clear of the ticks' edges.
    show::molvaren_start(0, 1000, 1.0);
    for (int t = 1000; t <= 1400; t += 10) {
        ASSERT_TRUE(molvaren_frame(t, t / 1000.0 + 0.005) & show::frame_running);
    }
    // 0.405 s of sound heard: sample 17,860, tick 20.
    EXPECT_EQ(show::molvaren_tick(), 20);
    EXPECT_EQ(show::molvaren_pause(1405, 1.41), 1);
    const std::int64_t buffers = audio::web_audio.buffers_made;
    for (int t = 1410; t <= 3400; t += 10) {
        ASSERT_EQ(molvaren_frame(t, t / 1000.0 + 0.005), show::frame_running)
            << "a new picture while paused, at " << t;
    }
    EXPECT_EQ(audio::web_audio.buffers_made, buffers) << "sound made while paused";
    EXPECT_EQ(show::molvaren_pause(3405, 3.41), 0);
    // Two seconds later the song goes on from where it held: 0.45 s heard
    // in all at 3.45 s, sample 19,845, tick 22 at the update then due.
    EXPECT_EQ(molvaren_frame(3445, 3.45), show::frame_running | show::frame_new_picture);
    EXPECT_EQ(show::molvaren_tick(), 22);

    testing::internal::CaptureStderr();
    // The first update of a range is the first at or after its start;
    // updates fall on even ticks from tick 0, and all these starts begin on
    // even ticks but the song's first, whose first update is at tick 2.
    struct Jump {
        int step;
        int result;
        std::int32_t position;
    } jumps[] = {
        {+1, 1, 348},  {+1, 1, 400},  {-1, 1, 348},  {-1, 1, 2},    {-1, 1, 2},
        {+1, 1, 348},  {+1, 1, 400},  {+1, 1, 600},  {+1, 1, 800},  {+1, 1, 1200},
        {+1, 1, 1400}, {+1, 1, 1600}, {+1, 1, 2000}, {+1, 1, 2400}, {+1, 0, 2400},
    };
    int now_ms = 3500;
    for (const Jump& jump : jumps) {
        EXPECT_EQ(show::molvaren_jump(jump.step, now_ms, now_ms / 1000.0), jump.result)
            << jump.step << " to " << jump.position;
        EXPECT_EQ(show::molvaren_position(), jump.position);
        EXPECT_EQ(show::molvaren_tick(), row_a_tick(jump.position));
        now_ms += 100;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The last jump was at 4.8 s: the timer makes the song's sound from tick
    // 1536 on. At 5.2 s (heard 5 ms later) the update sees sample 17,860 of
    // it: tick 1556.
    for (int t = 5000; t <= 5200; t += 10) {
        ASSERT_TRUE(molvaren_frame(t, t / 1000.0 + 0.005) & show::frame_running);
    }
    EXPECT_EQ(show::molvaren_tick(), row_a_tick(2400) + 20);
    EXPECT_EQ(show::molvaren_position(), 2420);
    // The last buffer the timer made is the whole song's sound at its place.
    const std::int64_t last_first = audio::web_audio.next_sample - audio::buffer_samples;
    ASSERT_LE(last_first + audio::buffer_samples, static_cast<std::int64_t>(whole.size()));
    EXPECT_TRUE(std::equal(audio::web_audio.buffer.begin(), audio::web_audio.buffer.end(),
                           whole.begin() + static_cast<std::ptrdiff_t>(last_first)));
}

TEST_F(WebShow, AJumpToARangeTheSongNeverReachesStaysWhereItIs) {
    enter_data_set("stay", final_picture_song());
    ASSERT_EQ(show::molvaren_load(), 0);
    show::molvaren_start(0, 1000, 1.0);
    for (int t = 1000; t <= 1300; t += 10) {
        ASSERT_TRUE(molvaren_frame(t, t / 1000.0) & show::frame_running);
    }
    ASSERT_EQ(show::molvaren_position(), 2400);
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::molvaren_jump(-1, 1410, 1.41), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "molvaren: scene 9 starts at order 20, row 0, where the song never gets; staying at position 2400 "
              "(order 24, row 0)\n");
    EXPECT_EQ(show::molvaren_position(), 2400);
    EXPECT_EQ(window_pixels(), expected_final_window());
    EXPECT_EQ(show::molvaren_jump(+1, 1420, 1.42), 0) << "Right in the last range";
}

// A song of one's own in place of the data set's: checked as the desktop
// checks it.
TEST_F(WebShow, ASongOfOnesOwnIsCheckedAndEndsTheShowWhenItEnds) {
    enter_data_set("own", final_picture_song());
    std::vector<std::uint8_t> mine = row_per_tick_song();  // 64 rows at one a tick, then back to row 0
    mine.pop_back();
    write_file("mine.mod", mine);
    write_file("broken.mod", std::vector<std::uint8_t>(1000, 7));

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::molvaren_load_song("broken.mod"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Problem loading datas\n");
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused.rfind("broken.mod: ", 0), 0u) << refused;
    EXPECT_GT(refused.size(), std::string("broken.mod: \n").size()) << "no reason given";

    reset_show();
    testing::internal::CaptureStderr();
    ASSERT_EQ(show::molvaren_load_song("mine.mod"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "molvaren: warning: the song never reaches position 2548 (order 25, row 48), where the show ends: it "
              "ends after 1.28 s, having gone no further than position 63 (order 0, row 63); the show ends when "
              "the song ends, or by Escape\n");
    show::molvaren_start(0, 0, 0.0);
    int t = 0;
    while (t < 5000 && (molvaren_frame(t, t / 1000.0) & show::frame_running) != 0) {
        t += 10;
    }
    // 64 ticks from the first row: the first update at or after 1.28 s ends it.
    EXPECT_GE(t, 1280);
    EXPECT_LE(t, 1320);
}

}  // namespace

