// End-to-end checks of `molvaren-tool capture`: the built tool runs the whole
// show on a short data set made here and on the generated data set, and the
// tests read back updates.tsv, audio.wav, the frames and the video.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "capture/fnv1a.hpp"
#include "show/timeline.hpp"
#include "support/module_builder.hpp"
#include "support/run_tool.hpp"

namespace {

namespace fs = std::filesystem;

using tool_test::fresh_dir;
using tool_test::Outcome;
using tool_test::quoted;
using tool_test::read_bytes;
using tool_test::read_text;
using tool_test::run;
using tool_test::tool;
using tool_test::write_bytes;

constexpr std::size_t picture_bytes = 320 * 192;
constexpr int sample_rate = 44100;
constexpr int buffer_samples = 2048;

using tool::fnv1a;  // the hash of updates.tsv

// The published test values of 64-bit FNV-1a.
TEST(Fnv1a, MatchesThePublishedValues) {
    struct Case {
        const char* text;
        std::uint64_t hash;
    } cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text);
        EXPECT_EQ(fnv1a(bytes, std::strlen(c.text)), c.hash) << '"' << c.text << '"';
    }
}

struct Update {
    long index;
    int position, frame_time, anim_advance;
    std::string shown;
    int gain, offset;
    std::uint64_t hash;
};

std::vector<Update> read_updates(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "index\tposition\tframe_time\tanim_advance\tshown\tpalette_gain\tpalette_offset\thash");
    std::vector<Update> updates;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Update u{};
        std::string hash;
        fields >> u.index >> u.position >> u.frame_time >> u.anim_advance >> u.shown >> u.gain >> u.offset >> hash;
        EXPECT_FALSE(fields.fail()) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
        EXPECT_EQ(hash.size(), 16u) << line;
        u.hash = std::stoull(hash, nullptr, 16);
        updates.push_back(u);
    }
    return updates;
}

// The samples of a 44,100 Hz 16-bit mono WAV written by the tools (44-byte header).
std::vector<std::int16_t> read_wav(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44) {
        return {};
    }
    const auto u32 = [&](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(bytes[22], 1);  // mono
    EXPECT_EQ(u32(24), static_cast<std::uint32_t>(sample_rate));
    EXPECT_EQ(bytes[34], 16);  // bits
    EXPECT_EQ(u32(40), bytes.size() - 44);
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        samples[k] = static_cast<std::int16_t>(bytes[44 + 2 * k] | bytes[45 + 2 * k] << 8);
    }
    return samples;
}

// --- a short show made here -------------------------------------------------

// The eleven files, each the size its layout needs. The pictures and
// animations are noise, so every scene draws something. The module plays
// orders 0-24 two rows each at speed 2 (F02 on row 0, D00 on row 1), then
// order 25 at speed 1 until row 48, position 2548, the end of the show. So
// order n begins at tick 4 n with position 100 n; the break on row 1 makes
// it 100 n + 63 from tick 4 n + 2; row r of order 25 begins at tick 100 + r.
test::ModuleBuilder short_module() {
    test::ModuleBuilder module;
    test::SampleSpec square{.length = 32, .loop_start = 0, .loop_length = 32};
    for (int i = 0; i < 32; ++i) {
        square.data.push_back(i < 16 ? 40 : -40);
    }
    module.set_sample(1, square);
    module.set_note(0, 0, 0, 1, 24).set_cell(0, 0, 1, 0, 0, 0xF, 0x02).set_cell(0, 1, 1, 0, 0, 0xD, 0x00);
    module.set_note(1, 0, 0, 1, 36).set_cell(1, 0, 1, 0, 0, 0xF, 0x01);
    module.set_orders({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    return module;
}

void make_short_data(const fs::path& dir, const test::ModuleBuilder& module = short_module()) {
    fs::create_directories(dir);
    std::vector<std::uint8_t> image = module.build();
    image.pop_back();  // the builder's extra zero byte is not part of the file
    write_bytes(dir / "tehas2.mod", image);

    std::uint32_t seed = 12345;
    const auto noise = [&](std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint8_t& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
        return bytes;
    };
    const std::pair<const char*, std::size_t> files[] = {
        {"dd.raw", 640000},     {"onnettomuus.raw", 640000}, {"na_eka.raw", 320000}, {"na_toka.raw", 320000},
        {"paa.raw", 320000},    {"siunaus.raw", 320000},     {"ukko.raw", 320000},   {"ratas.raw", 65536},
        {"kooste.raw", 21056},  {"molvaren.raw", picture_bytes}};
    for (const auto& [name, size] : files) {
        write_bytes(dir / name, noise(size));
    }
}

class ShortShow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        work = fresh_dir("short");
        make_short_data(work / "data");
        first = run(tool + " capture " + quoted(work / "data") + " " + quoted(work / "out") + " --frames", work);
    }

    static void TearDownTestSuite() { fs::remove_all(work); }

    static inline fs::path work;
    static inline Outcome first;
};

TEST_F(ShortShow, EndsAtTheUpdateThatSeesTheLastPosition) {
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<Update> updates = read_updates(work / "out/updates.tsv");
    // Updates fall on even ticks; position 2548 begins at tick 148.
    ASSERT_EQ(updates.size(), 74u);
    EXPECT_EQ(updates.back().position, 2548);
    EXPECT_EQ(updates.back().frame_time, 148);
    for (std::size_t i = 0; i + 1 < updates.size(); ++i) {
        EXPECT_LT(updates[i].position, 2548) << "update " << i;
    }
}

TEST_F(ShortShow, UpdatesComeEveryTwoPeriodsAndSeeTheTickAtTheirTime) {
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<Update> updates = read_updates(work / "out/updates.tsv");
    ASSERT_EQ(updates.size(), 74u);
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const Update& u = updates[i];
        const int tick = 2 * static_cast<int>(i + 1);  // the clock starts at tick 0, position 0
        const int expected = tick < 100 ? tick / 4 * 100 + (tick % 4 == 2 ? 63 : 0) : 2500 + (tick - 100);
        EXPECT_EQ(u.index, static_cast<long>(i));
        EXPECT_EQ(u.frame_time, tick);
        EXPECT_EQ(u.anim_advance, 1);
        EXPECT_EQ(u.position, expected) << "update " << i;
    }
}

TEST_F(ShortShow, SeesThePositionsTheRenderToolReportsPerTick) {
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<Update> updates = read_updates(work / "out/updates.tsv");
    const Outcome render = run(tool + " render-audio " + quoted(work / "data/tehas2.mod") + " " +
                               quoted(work / "render.wav") + " --seconds 4 --ticks " + quoted(work / "ticks.tsv"),
                           work);
    ASSERT_EQ(render.status, 0) << render.err;
    std::map<int, int> tick_position;
    std::ifstream ticks(work / "ticks.tsv");
    int tick = 0, position = 0;
    while (ticks >> tick >> position) {
        tick_position[tick] = position;
    }
    ASSERT_EQ(tick_position.at(0), 0);  // the first tick starts the first row: the clock starts there
    for (const Update& u : updates) {
        EXPECT_EQ(u.position, tick_position.at(u.frame_time)) << "update " << u.index;
    }
}

TEST_F(ShortShow, SoundIsTheFillRoutinesOutputInWholeBuffers) {
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::int16_t> captured = read_wav(work / "out/audio.wav");
    ASSERT_EQ(captured.size() % buffer_samples, 0u);
    // Tick 148 begins at sample 148 x 882 = 130,536, in the 64th buffer.
    EXPECT_EQ(captured.size(), 64u * buffer_samples);
    const Outcome render = run(tool + " render-audio " + quoted(work / "data/tehas2.mod") + " " +
                               quoted(work / "render.wav") + " --seconds 2",
                           work);
    ASSERT_EQ(render.status, 0) << render.err;
    const std::vector<std::int16_t> rendered = read_wav(work / "render.wav");
    ASSERT_EQ(rendered.size(), 2u * sample_rate);
    EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), captured.begin()));
    EXPECT_NE(std::count(captured.begin(), captured.end(), 0), static_cast<long>(captured.size()));
}

TEST_F(ShortShow, FramesHoldTheShownScreenOfEveryUpdate) {
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<Update> updates = read_updates(work / "out/updates.tsv");
    const std::string header = "P5\n320 192\n255\n";
    long frames = 0;
    for (const auto& entry : fs::directory_iterator(work / "out/frames")) {
        (void)entry;
        ++frames;
    }
    EXPECT_EQ(frames, static_cast<long>(updates.size()));
    for (const Update& u : updates) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/%05ld.pgm", u.index);
        const std::vector<std::uint8_t> pgm = read_bytes(work / "out" / name);
        ASSERT_EQ(pgm.size(), header.size() + picture_bytes) << name;
        EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + static_cast<long>(header.size())), header);
        EXPECT_EQ(fnv1a(pgm.data() + header.size(), picture_bytes), u.hash) << name;
    }
}

TEST_F(ShortShow, TheSameDataGiveTheSameBytes) {
    ASSERT_EQ(first.status, 0) << first.err;
    const Outcome second = run(tool + " capture " + quoted(work / "data") + " " + quoted(work / "again"), work);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(read_text(work / "again/updates.tsv"), read_text(work / "out/updates.tsv"));
    EXPECT_TRUE(read_bytes(work / "again/audio.wav") == read_bytes(work / "out/audio.wav"));
    EXPECT_FALSE(fs::exists(work / "again/frames"));
}

// The random vibrato and tremolo waveform (E43, E73) is made at load time
// from the first 64 draws of the program's random sequence. render-audio
// loads the song twice (once to find its length, once to play it), and each
// load must start the sequence afresh as the show's start-up does, or its
// vibrato differs from the show's from the first note on.
TEST(RandomWaveform, RenderAudioPlaysWhatTheShowPlays) {
    const fs::path work = fresh_dir("random_wave");
    test::ModuleBuilder module = short_module();
    // Channel 2: a long note with random vibrato; channel 3: random tremolo.
    module.set_note(0, 0, 2, 1, 30, 0xE, 0x43).set_note(0, 1, 2, 0, 84, 0x4, 0x8F);
    module.set_note(0, 0, 3, 1, 40, 0xE, 0x73).set_note(0, 1, 3, 0, 84, 0x7, 0x8F);
    module.set_note(1, 0, 2, 1, 30, 0x4, 0x6C).set_note(1, 0, 3, 1, 40, 0x7, 0x6C);
    make_short_data(work / "data", module);
    const Outcome captured = run(tool + " capture " + quoted(work / "data") + " " + quoted(work / "out"), work);
    ASSERT_EQ(captured.status, 0) << captured.err;
    const Outcome render = run(tool + " render-audio " + quoted(work / "data/tehas2.mod") + " " +
                                   quoted(work / "render.wav") + " --seconds 2.9",
                               work);
    ASSERT_EQ(render.status, 0) << render.err;
    const std::vector<std::int16_t> show = read_wav(work / "out/audio.wav");
    const std::vector<std::int16_t> rendered = read_wav(work / "render.wav");
    ASSERT_EQ(rendered.size(), static_cast<std::size_t>(2.9 * sample_rate));
    ASSERT_GE(show.size(), rendered.size());
    std::size_t first_difference = rendered.size();
    for (std::size_t k = 0; k < rendered.size(); ++k) {
        if (rendered[k] != show[k]) {
            first_difference = k;
            break;
        }
    }
    EXPECT_EQ(first_difference, rendered.size()) << "the render leaves the show's sound at sample " << first_difference;
    fs::remove_all(work);
}

// --- video ----------------------------------------------------------------

// What ffprobe says about a file's streams, one "key=value" per line.
std::string probe(const fs::path& file, const fs::path& scratch) {
    return run("ffprobe -v error -show_entries "
               "stream=codec_type,codec_name,width,height,sample_aspect_ratio,avg_frame_rate,sample_rate "
               "-show_entries format=duration -of default=noprint_wrappers=1 " +
                   quoted(file),
               scratch)
        .out;
}

TEST_F(ShortShow, RecordsAVideoWithSoundByExtension) {
    ASSERT_EQ(first.status, 0) << first.err;
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    struct Case {
        const char* file;
        const char* options;
        const char* video_codec;
        const char* audio_codec;
        const char* size;
    } cases[] = {{"show.mp4", "", "h264", "aac", "width=640\nheight=480"},
                 {"show.webm", "", "vp9", "opus", "width=640\nheight=480"},
                 // Every pixel doubled: 1,280 x 960, still 4:3 with square pixels.
                 {"sharp.mp4", " --scale 2", "h264", "aac", "width=1280\nheight=960\nsample_aspect_ratio=1:1"}};
    for (const Case& c : cases) {
        const fs::path out = work / ("video_" + std::string(c.file));
        const Outcome r = run(tool + " capture " + quoted(work / "data") + " " + quoted(out) + " --video " +
                                  quoted(out / c.file) + c.options,
                              work);
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        const std::string info = probe(out / c.file, work);
        EXPECT_NE(info.find("codec_name=" + std::string(c.video_codec)), std::string::npos) << c.file << "\n" << info;
        EXPECT_NE(info.find("codec_name=" + std::string(c.audio_codec)), std::string::npos) << c.file << "\n" << info;
        EXPECT_NE(info.find(c.size), std::string::npos) << c.file << "\n" << info;
        EXPECT_NE(info.find("avg_frame_rate=25/1"), std::string::npos) << c.file << "\n" << info;
        // 64 buffers of sound: 2.97 s.
        const std::size_t at = info.find("duration=");
        ASSERT_NE(at, std::string::npos) << info;
        EXPECT_NEAR(std::stod(info.substr(at + 9)), 64.0 * buffer_samples / sample_rate, 0.1) << c.file;
        // Only the finished video is left behind.
        long files = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            files += entry.is_regular_file();
        }
        EXPECT_EQ(files, 3) << c.file;  // updates.tsv, audio.wav, the video
    }
}

// --- errors ---------------------------------------------------------------

TEST(CaptureErrors, SayWhatIsWrongExitAndLeaveNothing) {
    const fs::path work = fresh_dir("errors");
    make_short_data(work / "data");
    fs::copy(work / "data", work / "incomplete");
    fs::remove(work / "incomplete/ratas.raw");
    write_bytes(work / "a_file", {1});
    fs::create_directories(work / "empty_path");

    const std::string data = quoted(work / "data");
    struct Case {
        std::string command;
        std::string message;
        int status;
    } cases[] = {
        {tool + " capture " + quoted(work / "nowhere") + " " + quoted(work / "o1"), "nowhere is not a directory", 1},
        {tool + " capture " + quoted(work / "incomplete") + " " + quoted(work / "o2"), "ratas.raw", 1},
        {tool + " capture " + quoted(work / "incomplete") + " " + quoted(work / "o2"), "1 of the 11 data files", 1},
        {tool + " capture " + data + " " + quoted(work / "a_file/out"),
         "cannot make the folder " + (work / "a_file").string() + ": Not a directory", 1},
        // A usage error, found before anything is started.
        {tool + " capture " + data + " " + quoted(work / "o3") + " --video " + quoted(work / "show.avi"),
         "must end in .mp4 or .webm", 2},
        {"PATH=" + quoted(work / "empty_path") + " " + tool + " capture " + data + " " + quoted(work / "o4") +
             " --video " + quoted(work / "show.mp4"),
         "needs ffmpeg", 1},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.command, work);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
        for (const char* out : {"o1", "o2", "o3", "o4", "show.avi", "show.mp4"}) {
            EXPECT_FALSE(fs::exists(work / out)) << c.command << " left " << out;
        }
    }
    fs::remove_all(work);
}

// --- the whole show on the generated data set ---------------------------------

// One capture of the generated show, made by the test below and read by the
// checks that follow it.
struct Generated {
    fs::path work;
    std::vector<Update> updates;
};

Generated generated;

void ends_at_the_end_position() {
    const std::vector<Update>& updates = generated.updates;
    EXPECT_EQ(updates.back().position, show::end_position);
    for (std::size_t i = 0; i + 1 < updates.size(); ++i) {
        EXPECT_LT(updates[i].position, show::end_position) << "update " << i;
    }
}

void palette_switches_at_their_updates() {
    const std::vector<Update>& updates = generated.updates;
    // The first update that sees each switching position, and the ramp from it on.
    constexpr int plain = 1, contrast = 16;
    struct Switch {
        const char* what;
        bool (*sees)(int position);
        int gain, offset;
    } switches[] = {
        {"contrast at 200", [](int p) { return p == 200; }, contrast, 1920},
        {"plain in 400-599", [](int p) { return p >= 400 && p < 600; }, plain, 0},
        {"contrast in 800-1199", [](int p) { return p >= 800 && p < 1200; }, contrast, 1920},
        {"plain in 1200-1399", [](int p) { return p >= 1200 && p < 1400; }, plain, 0},
    };
    std::vector<std::size_t> at;
    for (const Switch& s : switches) {
        std::size_t i = 0;
        while (i < updates.size() && !s.sees(updates[i].position)) {
            ++i;
        }
        ASSERT_LT(i, updates.size()) << "no update sees " << s.what;
        at.push_back(i);
    }
    at.push_back(updates.size());
    int gain = plain, offset = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < updates.size(); ++i) {
        if (i == at[next]) {
            gain = switches[next].gain;
            offset = switches[next].offset;
            ++next;
        }
        EXPECT_EQ(updates[i].gain, gain) << "update " << i << " at " << updates[i].position;
        EXPECT_EQ(updates[i].offset, offset) << "update " << i << " at " << updates[i].position;
    }
}

// The screen each part of the score presents.
const char* expected_screen(int position) {
    struct Range {
        int from;
        const char* shown;
    } ranges[] = {{0, "aux"},     {600, "main"}, {700, "aux"},  {800, "main"},  {1148, "aux"}, {1200, "main"},
                  {1400, "aux"},  {1600, "main"}, {2200, "aux"}, {2400, "main"}};
    const char* shown = "aux";
    for (const Range& r : ranges) {
        if (position >= r.from) {
            shown = r.shown;
        }
    }
    return shown;
}

void every_range_appears_in_order_with_its_screen() {
    const std::vector<Update>& updates = generated.updates;
    const int starts[] = {0, 348, 400, 600, 700, 800, 1001, 1148, 1200, 1300, 1348, 1400, 1500,
                          1600, 1648, 1801, 2000, 2200, 2400, 2548};
    std::vector<int> seen;  // the index in `starts` of the part each update is in
    for (const Update& u : updates) {
        int part = 0;
        while (part + 1 < static_cast<int>(std::size(starts)) && u.position >= starts[part + 1]) {
            ++part;
        }
        if (seen.empty() || seen.back() != part) {
            seen.push_back(part);
        }
        EXPECT_STREQ(u.shown.c_str(), expected_screen(u.position)) << "update " << u.index << " at " << u.position;
    }
    std::vector<int> all(std::size(starts));
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<int>(i);
    }
    EXPECT_EQ(seen, all);
}

void final_picture_is_shown_from_2400() {
    const fs::path& work = generated.work;
    const std::vector<Update>& updates = generated.updates;
    const std::vector<std::uint8_t> final_picture = read_bytes(work / "data/molvaren.raw");
    ASSERT_EQ(final_picture.size(), picture_bytes);
    const std::uint64_t final_hash = fnv1a(final_picture.data(), picture_bytes);
    int shown = 0;
    for (const Update& u : updates) {
        if (u.position >= 2400) {
            EXPECT_EQ(u.hash, final_hash) << "update " << u.index << " at " << u.position;
            ++shown;
        } else {
            EXPECT_NE(u.hash, final_hash) << "update " << u.index << " at " << u.position;
        }
    }
    EXPECT_GT(shown, 50);  // about three seconds
}

// Every picture has something in it, with one exception: the gear scene's
// first update comes two periods after its clocks start, when the only disc
// drawn, the centre one, is still 149 rows below its place and off the screen.
void no_picture_is_black_but_the_gear_scenes_first() {
    const std::vector<Update>& updates = generated.updates;
    const std::vector<std::uint8_t> black(picture_bytes, 0);
    const std::uint64_t black_hash = fnv1a(black.data(), picture_bytes);
    bool gears_seen = false;
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const bool first_gears = !gears_seen && updates[i].position >= 1600;
        gears_seen = gears_seen || first_gears;
        if (first_gears) {
            EXPECT_EQ(updates[i].hash, black_hash) << "update " << i << " at " << updates[i].position;
        } else {
            EXPECT_NE(updates[i].hash, black_hash) << "update " << i << " at " << updates[i].position;
        }
    }
}

void clock_and_sound_cover_the_whole_show() {
    const fs::path& work = generated.work;
    const std::vector<Update>& updates = generated.updates;
    for (std::size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].frame_time, 2 * static_cast<int>(i + 1));
        EXPECT_EQ(updates[i].anim_advance, 1);
    }
    for (std::size_t i = 1; i < updates.size(); ++i) {
        EXPECT_GE(updates[i].position, updates[i - 1].position) << "update " << i;
    }
    // The clock starts at tick 0, so the last update's tick begins at sample
    // frame_time x 882: the sound runs to the end of the buffer that holds it.
    const std::vector<std::int16_t> sound = read_wav(work / "out/audio.wav");
    const std::size_t last_tick_start = static_cast<std::size_t>(updates.back().frame_time) * 882;
    EXPECT_EQ(sound.size() % buffer_samples, 0u);
    EXPECT_GE(sound.size(), last_tick_start);
    EXPECT_LT(sound.size(), last_tick_start + buffer_samples);
}

// Started at order 16 the capture runs the show ahead and records from the
// first update in order 16 on: every update (its index, position, time,
// screen, palette and picture) and every sample are those of the whole
// capture from that update on. A start the show never reaches is a usage
// error that makes nothing.
void starting_anywhere_gives_the_same_show() {
    const fs::path& work = generated.work;
    const Outcome started = run(tool + " capture " + quoted(work / "data") + " " + quoted(work / "from16") +
                                    " --start 16 --frames",
                                work);
    ASSERT_EQ(started.status, 0) << started.err;
    const std::vector<Update> from16 = read_updates(work / "from16/updates.tsv");
    const std::vector<Update>& whole = generated.updates;
    std::size_t first = 0;
    while (first < whole.size() && whole[first].position < 1600) {
        ++first;
    }
    ASSERT_EQ(from16.size(), whole.size() - first);
    for (std::size_t i = 0; i < from16.size(); ++i) {
        const Update& a = from16[i];
        const Update& b = whole[first + i];
        EXPECT_TRUE(a.index == b.index && a.position == b.position && a.frame_time == b.frame_time &&
                    a.anim_advance == b.anim_advance && a.shown == b.shown && a.gain == b.gain &&
                    a.offset == b.offset && a.hash == b.hash)
            << "update " << b.index;
        char name[32];
        std::snprintf(name, sizeof name, "frames/%05ld.pgm", a.index);
        const std::vector<std::uint8_t> pgm = read_bytes(work / "from16" / name);
        ASSERT_GT(pgm.size(), picture_bytes) << name;
        EXPECT_EQ(fnv1a(pgm.data() + pgm.size() - picture_bytes, picture_bytes), b.hash) << name;
    }
    // The sound from the first update's tick on (the clock starts at tick 0).
    const std::vector<std::int16_t> all = read_wav(work / "out/audio.wav");
    const std::vector<std::int16_t> part = read_wav(work / "from16/audio.wav");
    const std::size_t from = static_cast<std::size_t>(whole[first].frame_time) * 882;
    ASSERT_EQ(part.size(), all.size() - from);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + static_cast<long>(from)));

    const Outcome past = run(tool + " capture " + quoted(work / "data") + " " + quoted(work / "from26") +
                                 " --start 26",
                             work);
    EXPECT_EQ(past.status, 2);
    EXPECT_NE(past.err.find("--start 26: the show never gets there"), std::string::npos) << past.err;
    EXPECT_NE(past.err.find("no further than position 2548 (order 25, row 48)"), std::string::npos) << past.err;
    EXPECT_FALSE(fs::exists(work / "from26"));
}

TEST(GeneratedShow, FollowsTheScoreFromStartToEnd) {
    generated.work = fresh_dir("generated");
    const fs::path& work = generated.work;
    const Outcome made = run(tool + " make-data " + quoted(work / "data"), work);
    ASSERT_EQ(made.status, 0) << "make-data: " << made.err;
    const Outcome captured = run(tool + " capture " + quoted(work / "data") + " " + quoted(work / "out"), work);
    ASSERT_EQ(captured.status, 0) << "capture: " << captured.err;
    generated.updates = read_updates(work / "out/updates.tsv");
    ASSERT_FALSE(generated.updates.empty());
    const std::pair<const char*, void (*)()> checks[] = {
        {"ends_at_the_end_position", ends_at_the_end_position},
        {"palette_switches_at_their_updates", palette_switches_at_their_updates},
        {"every_range_appears_in_order_with_its_screen", every_range_appears_in_order_with_its_screen},
        {"final_picture_is_shown_from_2400", final_picture_is_shown_from_2400},
        {"no_picture_is_black_but_the_gear_scenes_first", no_picture_is_black_but_the_gear_scenes_first},
        {"clock_and_sound_cover_the_whole_show", clock_and_sound_cover_the_whole_show},
        {"starting_anywhere_gives_the_same_show", starting_anywhere_gives_the_same_show},
    };
    for (const auto& [name, check] : checks) {
        SCOPED_TRACE(name);
        check();
    }
    fs::remove_all(work);
}

}  // namespace
