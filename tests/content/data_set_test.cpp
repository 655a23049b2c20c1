// The generated data set: `molvaren-tool make-data` run twice, the files
// checked against their layouts, the music played tick by tick through the
// show's own player and mixer, the pictures checked for the facts the scenes
// rely on; the score compiler's errors, in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/mixer.hpp"
#include "audio/output.hpp"
#include "audio/voices.hpp"
#include "content/content.hpp"
#include "player/player.hpp"
#include "show/timeline.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::string tool = std::string(MOLVAREN_BINARY_DIR) + "/molvaren-tool";

constexpr int frame_bytes = 8000;
constexpr int frame_visible_bytes = 192 * 40;

struct Expected {
    const char* name;
    std::size_t size;  // 0: the module, sized by its own layout
    int frames;        // animations only
};

constexpr std::array<Expected, 11> files = {{
    {"tehas2.mod", 0, 0},
    {"dd.raw", 640000, 80},
    {"na_eka.raw", 320000, 40},
    {"na_toka.raw", 320000, 40},
    {"onnettomuus.raw", 640000, 80},
    {"paa.raw", 320000, 40},
    {"siunaus.raw", 320000, 40},
    {"ukko.raw", 320000, 40},
    {"ratas.raw", 65536, 0},
    {"kooste.raw", 21056, 0},
    {"molvaren.raw", 61440, 0},
}};

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool and returns its exit status, with its output in `output`.
int run_tool(const std::string& args, std::string& output) {
    const std::string command = "'" + tool + "' " + args + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 512> buffer{};
    output.clear();
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One directory per test process: CTest runs the tests of this file as
// separate processes, possibly at the same time.
fs::path fresh_dir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("molvaren_content_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    return dir;
}

// The data set made by the tool, shared by the test processes of one build:
// the first process makes it under a lock, the others wait and reuse it. It
// is made again when the tool or the score is newer than the set.
class DataSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path base = fs::path(MOLVAREN_BINARY_DIR) / "tests" / "content-data";
        fs::create_directories(base);
        first = base / "data";
        const int lock = open((base / "lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (lock >= 0) flock(lock, LOCK_EX);
        const std::string stamp = source_stamp();
        const fs::path stamp_file = base / "made-from";
        std::string made_from;
        std::getline(std::ifstream(stamp_file), made_from);
        if (made_from != stamp || !fs::exists(first)) {
            fs::remove(stamp_file);
            fs::remove_all(first);
            first_status = run_tool("make-data '" + first.string() + "'", first_output);
            if (first_status == 0) std::ofstream(stamp_file) << stamp << "\n";
        } else {
            first_status = 0;
        }
        if (lock >= 0) close(lock);  // releases the lock
    }
    void SetUp() override { ASSERT_EQ(first_status, 0) << tool << " make-data failed:\n" << first_output; }

    // The modification times of the tool and the score the set was made from.
    static std::string source_stamp() {
        std::error_code ec;
        const auto t = fs::last_write_time(tool, ec).time_since_epoch().count();
        const auto s = fs::last_write_time(fs::path(MOLVAREN_SOURCE_DIR) / "tools/content/score.txt", ec)
                           .time_since_epoch()
                           .count();
        return std::to_string(t) + " " + std::to_string(s);
    }

    static fs::path first;
    static int first_status;
    static std::string first_output;
};

fs::path DataSet::first;
int DataSet::first_status = -1;
std::string DataSet::first_output;

std::uint32_t word(const Bytes& b, std::size_t at) { return (std::uint32_t{b[at]} << 8) | b[at + 1]; }

TEST_F(DataSet, ElevenFilesWithTheirExactSizes) {
    for (const Expected& f : files) {
        const Bytes bytes = read_file(first / f.name);
        if (f.size != 0) {
            EXPECT_EQ(bytes.size(), f.size) << f.name;
            continue;
        }
        // The module: header, patterns up to the highest order entry, samples.
        ASSERT_GE(bytes.size(), 1084u) << f.name;
        std::size_t highest = 0;
        for (std::size_t i = 0; i < 128; ++i) highest = std::max<std::size_t>(highest, bytes[952 + i]);
        std::size_t samples = 0;
        for (std::size_t k = 0; k < 31; ++k) samples += 2 * word(bytes, 20 + 30 * k + 22);
        EXPECT_EQ(bytes.size(), 1084 + (highest + 1) * 1024 + samples) << f.name;
    }
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(first)) count += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(count, files.size()) << "make-data wrote other files too";
}

TEST_F(DataSet, TwoRunsGiveTheSameBytes) {
    const fs::path second = fresh_dir("second");
    std::string output;
    ASSERT_EQ(run_tool("make-data '" + second.string() + "'", output), 0) << output;
    for (const Expected& f : files) {
        const Bytes a = read_file(first / f.name), b = read_file(second / f.name);
        ASSERT_EQ(a.size(), b.size()) << f.name;
        const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
        EXPECT_TRUE(diff.first == a.end()) << f.name << " differs at byte " << (diff.first - a.begin());
    }
    fs::remove_all(second);
}

// What the song does, played through the show's player and mixer.
struct Playback {
    std::vector<std::int32_t> positions;  // after each tick, until the show's end
    double loudness_dbfs = 0;             // RMS over the whole song
    double full_scale_fraction = 0;       // samples at +32767 or -32768
};

Playback playback;
bool playing = false;

void record_tick() {
    if (playing) playback.positions.push_back(player::pt_position());
}

Playback play_to_show_end(Bytes image) {
    image.push_back(0);
    playback = {};
    EXPECT_EQ(audio::load_for_mixing(image.data()), 1);
    audio::output.tick_observer = record_tick;
    playing = true;
    std::array<std::int16_t, audio::buffer_samples> buffer{};
    double sum = 0;
    std::size_t samples = 0, full = 0;
    const std::size_t limit = static_cast<std::size_t>(audio::output_rate_default) * 400;
    while ((playback.positions.empty() || playback.positions.back() < show::end_position) && samples < limit) {
        audio::fill_buffer(buffer);
        for (std::int16_t s : buffer) {
            sum += static_cast<double>(s) * s;
            full += (s == 32767 || s == -32768) ? 1 : 0;
        }
        samples += buffer.size();
    }
    playing = false;
    audio::output.tick_observer = nullptr;
    playback.loudness_dbfs = 20 * std::log10(std::sqrt(sum / static_cast<double>(samples)) / 32768.0);
    playback.full_scale_fraction = static_cast<double>(full) / static_cast<double>(samples);
    return playback;
}

TEST_F(DataSet, TheModulePassesTheLoadersChecksAsFourChannelMK) {
    const Bytes module = read_file(first / "tehas2.mod");
    std::string reason;
    EXPECT_TRUE(player::check_module(module, reason)) << reason;
    ASSERT_GE(module.size(), 1084u);
    EXPECT_EQ(std::string(module.begin() + 1080, module.begin() + 1084), "M.K.");
    EXPECT_GE(module[950], 26) << "the order list must reach entry 25";
    std::size_t highest = 0;
    for (std::size_t i = 0; i < 128; ++i) highest = std::max<std::size_t>(highest, module[952 + i]);
    std::size_t data = 1084 + (highest + 1) * 1024;
    for (int k = 1; k <= 31; ++k) {
        const std::size_t header = 20 + 30 * static_cast<std::size_t>(k - 1);
        const std::uint32_t length = 2 * word(module, header + 22);
        const std::uint32_t loop_start = 2 * word(module, header + 26), loop_length = 2 * word(module, header + 28);
        if (length == 0) continue;
        ASSERT_LE(data + length, module.size());
        // A finished one-shot voice stays parked on byte 0: it must be silence.
        EXPECT_EQ(module[data], 0) << "sample " << k;
        if (loop_length > 2) {
            // The mixer plays loop start + 1 .. loop start + loop length
            // inclusive, so that last byte lies inside the sample and repeats
            // the loop's first: the loop closes without a click.
            ASSERT_LT(loop_start + loop_length, length) << "sample " << k;
            EXPECT_EQ(module[data + loop_start + loop_length], module[data + loop_start]) << "sample " << k;
        }
        data += length;
    }
}

TEST_F(DataSet, TheSongReachesTheShowsEndMovingOnlyForward) {
    const Playback p = play_to_show_end(read_file(first / "tehas2.mod"));
    ASSERT_FALSE(p.positions.empty());
    EXPECT_EQ(p.positions.front(), 0);
    const auto end = std::find(p.positions.begin(), p.positions.end(), show::end_position);
    ASSERT_NE(end, p.positions.end()) << "the song never reached position 2548";
    for (std::size_t i = 1; i < static_cast<std::size_t>(end - p.positions.begin()); ++i) {
        ASSERT_GE(p.positions[i], p.positions[i - 1]) << "the position went back at tick " << i;
    }
    // Speed 6 throughout: 25 patterns and 48 rows of 6 ticks before the end,
    // about 3 minutes 18 seconds.
    EXPECT_EQ(end - p.positions.begin(), (25 * 64 + 48) * 6);
}

TEST_F(DataSet, TheSongsLevelStaysInBounds) {
    const Playback p = play_to_show_end(read_file(first / "tehas2.mod"));
    EXPECT_LE(p.full_scale_fraction, 0.001);
    EXPECT_GE(p.loudness_dbfs, -20.0);
    EXPECT_LE(p.loudness_dbfs, -12.0);
}

TEST_F(DataSet, TheSongUsesAtLeastTwelveEffects) {
    const Bytes module = read_file(first / "tehas2.mod");
    std::set<int> effects;  // 0..15, extended effects as 0x10 + x
    for (std::size_t at = 1084; at + 4 <= 1084 + 26 * 1024; at += 4) {
        const int effect = module[at + 2] & 0x0F, param = module[at + 3];
        if (effect == 0 && param == 0) continue;
        effects.insert(effect == 0xE ? 0x10 + (param >> 4) : effect);
    }
    EXPECT_GE(effects.size(), 12u);
}

TEST_F(DataSet, AnimationFramesAreNeverBlankAndAlwaysMove) {
    for (const Expected& f : files) {
        if (f.frames == 0) continue;
        const Bytes bytes = read_file(first / f.name);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(f.frames) * frame_bytes) << f.name;
        for (int i = 0; i < f.frames; ++i) {
            const auto frame = bytes.begin() + static_cast<std::ptrdiff_t>(i) * frame_bytes;
            EXPECT_TRUE(std::any_of(frame, frame + frame_visible_bytes, [](std::uint8_t b) { return b != 0; }))
                << f.name << " frame " << i << " is blank";
            EXPECT_TRUE(std::all_of(frame + frame_visible_bytes, frame + frame_bytes, [](std::uint8_t b) { return b == 0; }))
                << f.name << " frame " << i << " has pixels in rows 192-199";
            if (i + 1 < f.frames) {
                EXPECT_FALSE(std::equal(frame, frame + frame_visible_bytes, frame + frame_bytes))
                    << f.name << " frames " << i << " and " << i + 1 << " are the same";
            }
        }
    }
}

TEST_F(DataSet, TheDiscTextureIsAWheelWithNothingOutsideRadius128) {
    const Bytes disc = read_file(first / "ratas.raw");
    ASSERT_EQ(disc.size(), 65536u);
    int reach = 0;
    std::size_t holes = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int d2 = (x - 128) * (x - 128) + (y - 128) * (y - 128);
            const std::uint8_t t = disc[static_cast<std::size_t>(y * 256 + x)];
            if (d2 >= 128 * 128) {
                ASSERT_EQ(t, 0) << "texel (" << x << ", " << y << ")";
            } else if (t != 0) {
                reach = std::max(reach, static_cast<int>(std::sqrt(d2)));
            } else if (d2 < 100 * 100) {
                ++holes;
            }
        }
    }
    EXPECT_GE(reach, 124) << "the wheel should fill radius 127";
    EXPECT_GT(holes, 1000u) << "the wheel should have holes the screen shows through";
}

TEST_F(DataSet, TheStripsSevenTilesAreDistinct) {
    const Bytes strip = read_file(first / "kooste.raw");
    ASSERT_EQ(strip.size(), 448u * 47);
    for (int a = 0; a < 7; ++a) {
        for (int b = a + 1; b < 7; ++b) {
            int differing = 0;
            for (int y = 0; y < 47; ++y) {
                for (int x = 0; x < 64; ++x) {
                    differing += strip[static_cast<std::size_t>(y * 448 + 64 * a + x)] !=
                                 strip[static_cast<std::size_t>(y * 448 + 64 * b + x)];
                }
            }
            EXPECT_GT(differing, 200) << "tiles " << a << " and " << b;
        }
    }
}

// Note names as the score writes them: octave x 12 + semitone, octaves 0-6.
TEST(ScoreCompiler, NoteNamesGiveTheirIndex) {
    const struct {
        const char* name;
        int index;
    } cases[] = {{"C-0", 0}, {"C#0", 1}, {"B-1", 23}, {"C-2", 24}, {"F#3", 42}, {"B-6", 83},
                 {"C-7", -1}, {"H-2", -1}, {"C-", -1}, {"c-2", -1}, {"C-2 ", -1}, {"---", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(content::note_index(c.name), c.index) << '"' << c.name << '"';
    }
}

// A score with a fault is refused with the line and the reason.
TEST(ScoreCompiler, ReportsErrorsWithTheirLine) {
    const struct {
        const char* text;
        const char* message;  // part of the error expected
    } cases[] = {
        {"pattern 00\n  00 | C-2 01 ... | --- .. ... | --- .. ...\norder 00\n", "score.txt:2: row 0 has 3 cells"},
        {"pattern 00\n  00 | H-2 .. ... | --- .. ... | --- .. ... | --- .. ...\norder 00\n", "\"H-2\" is not a note"},
        {"pattern 00\n  00 | C-2 01 ... | --- .. ... | --- .. ... | --- .. ...\norder 00\n",
         "uses instrument 1, which is not defined"},
        {"pattern 00\norder 01\n", "plays pattern 1, which is not defined"},
        {"instrument 01 x\n  kind drum\n  length 100\npattern 00\norder 00\n", "a drum needs `rate NOTE`"},
        {"instrument 01 x\n  kind tone\n  loop 10\n  voice 5 4 1\npattern 00\norder 00\n", "does not close the loop"},
        {"tempo 6\n", "score.txt:1: unknown statement \"tempo\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(content::compile_score(c.text, "score.txt", error).empty()) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << error;
    }
}

// make-data says so and writes nothing when its score has a fault.
TEST(MakeData, ABadScoreFailsAndWritesNothing) {
    const fs::path dir = fresh_dir("bad");
    fs::create_directories(dir);
    std::ofstream(dir / "score.txt") << "pattern 00\norder 01\n";
    std::string output;
    const int status =
        run_tool("make-data '" + (dir / "out").string() + "' --score '" + (dir / "score.txt").string() + "'", output);
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("score.txt: the order list plays pattern 1, which is not defined"), std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(dir / "out")) << "nothing is written from a bad score";
    fs::remove_all(dir);
}

}  // namespace
