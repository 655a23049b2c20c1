// The generated data set: `molvaren-tool make-data` run twice, the files
// checked against their layouts, the music played tick by tick through the
// show's own player and mixer, the pictures checked for the facts the scenes
// rely on; the score compiler's errors, in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <numeric>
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

// The module's channel count from its tag: the generated song uses eight.
std::size_t channel_count(const Bytes& module) {
    const std::string tag(module.begin() + 1080, module.begin() + 1084);
    return tag == "M.K." ? 4 : tag == "6CHN" ? 6 : tag == "8CHN" ? 8 : 0;
}

std::size_t pattern_bytes(const Bytes& module) { return channel_count(module) * 64 * 4; }

std::string sample_name(const Bytes& module, int k) {
    const auto at = module.begin() + 20 + 30 * (k - 1);
    return std::string(at, std::find(at, at + 22, std::uint8_t{0}));
}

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
        EXPECT_EQ(bytes.size(), 1084 + (highest + 1) * pattern_bytes(bytes) + samples) << f.name;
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
    std::vector<std::int16_t> sound;      // the samples, whole buffers
    double loudness_dbfs = 0;             // RMS over the whole song
    double full_scale_fraction = 0;       // samples at +32767 or -32768
    int peak = 0;                         // the largest magnitude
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
    std::size_t full = 0;
    const std::size_t limit = static_cast<std::size_t>(audio::output_rate_default) * 400;
    while ((playback.positions.empty() || playback.positions.back() < show::end_position) &&
           playback.sound.size() < limit) {
        audio::fill_buffer(buffer);
        for (std::int16_t s : buffer) {
            sum += static_cast<double>(s) * s;
            full += (s == 32767 || s == -32768) ? 1 : 0;
            playback.peak = std::max(playback.peak, std::abs(static_cast<int>(s)));
        }
        playback.sound.insert(playback.sound.end(), buffer.begin(), buffer.end());
    }
    playing = false;
    audio::output.tick_observer = nullptr;
    const double samples = static_cast<double>(playback.sound.size());
    playback.loudness_dbfs = 20 * std::log10(std::sqrt(sum / samples) / 32768.0);
    playback.full_scale_fraction = static_cast<double>(full) / samples;
    return playback;
}

constexpr int tick_samples = 882;  // 20 ms at 44,100 samples a second

// The RMS level in dBFS of the ticks whose song position lies in [from, to).
double section_level(const Playback& p, int from, int to) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < p.positions.size() && (k + 1) * tick_samples <= p.sound.size(); ++k) {
        if (p.positions[k] < from || p.positions[k] >= to) continue;
        for (std::size_t i = k * tick_samples; i < (k + 1) * tick_samples; ++i) {
            sum += static_cast<double>(p.sound[i]) * p.sound[i];
        }
        count += tick_samples;
    }
    return count == 0 ? -200.0 : 10 * std::log10(sum / static_cast<double>(count)) - 20 * std::log10(32768.0);
}

TEST_F(DataSet, TheModulePassesTheLoadersChecksAsEightChannel8CHN) {
    const Bytes module = read_file(first / "tehas2.mod");
    std::string reason;
    EXPECT_TRUE(player::check_module(module, reason)) << reason;
    ASSERT_GE(module.size(), 1084u);
    EXPECT_EQ(std::string(module.begin() + 1080, module.begin() + 1084), "8CHN");
    EXPECT_GE(module[950], 26) << "the order list must reach entry 25";
    std::size_t highest = 0;
    for (std::size_t i = 0; i < 128; ++i) highest = std::max<std::size_t>(highest, module[952 + i]);
    std::size_t data = 1084 + (highest + 1) * pattern_bytes(module);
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
    // -1 dBFS is 32,768 x 10^(-1/20) = 29,204.6: no sample goes beyond it.
    EXPECT_LE(p.peak, 29204);
}

// Energy per band of a stretch of sound: Hann-windowed 4096-point transforms,
// half overlapping, their power summed per bin (bin k is k x 44,100 / 4096 Hz).
std::vector<double> power_spectrum(const std::vector<std::int16_t>& sound, std::size_t end) {
    constexpr std::size_t n = 4096;
    std::vector<double> power(n / 2, 0.0);
    std::vector<std::complex<double>> x(n);
    for (std::size_t start = 0; start + n <= end; start += n / 2) {
        for (std::size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n);
            x[i] = w * sound[start + i];
        }
        for (std::size_t i = 1, j = 0; i < n; ++i) {  // bit-reversed order
            std::size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(x[i], x[j]);
        }
        for (std::size_t len = 2; len <= n; len <<= 1) {
            const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
            for (std::size_t i = 0; i < n; i += len) {
                std::complex<double> w(1.0);
                for (std::size_t k = 0; k < len / 2; ++k) {
                    const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                    x[i + k] = u + v;
                    x[i + k + len / 2] = u - v;
                    w *= step;
                }
            }
        }
        for (std::size_t k = 0; k < n / 2; ++k) power[k] += std::norm(x[k]);
    }
    return power;
}

// The song's top end is its own: above 12 kHz, where the nearest-sample
// playback puts the images of what it plays, there is at least 8 dB less
// energy than between 8 and 12 kHz, where the hats and the instruments'
// upper harmonics are; and at least 6 % of the energy lies above 4 kHz.
TEST_F(DataSet, TheTopEndIsTheSongsOwnNotThePlaybacks) {
    const Playback p = play_to_show_end(read_file(first / "tehas2.mod"));
    const std::vector<double> power = power_spectrum(p.sound, p.sound.size());
    double all = 0, above_4k = 0, band = 0, top = 0;
    for (std::size_t k = 1; k < power.size(); ++k) {
        const double hz = static_cast<double>(k) * 44100.0 / 4096.0;
        all += power[k];
        above_4k += hz >= 4000 ? power[k] : 0.0;
        band += hz >= 8000 && hz < 12000 ? power[k] : 0.0;
        top += hz >= 12000 ? power[k] : 0.0;
    }
    ASSERT_GT(top, 0.0);
    EXPECT_GE(10 * std::log10(band / top), 8.0) << "8-12 kHz against above 12 kHz";
    EXPECT_GE(above_4k / all, 0.06);
}

// The song's form as a curve of loudness, in sections of two patterns: the
// intro and the two breakdowns sit 6 to 10 dB below the loudest section, the
// gears and the finale rise section by section, and the loudest three
// seconds of the song fall in the finale.
TEST_F(DataSet, TheSongRisesAndFallsWithTheShow) {
    const Playback p = play_to_show_end(read_file(first / "tehas2.mod"));
    double loudest = -200.0;
    for (int from = 0; from < 2400; from += 200) loudest = std::max(loudest, section_level(p, from, from + 200));
    const struct {
        const char* name;
        int from, to;
    } quiet[] = {{"the intro", 0, 200}, {"the first breakdown", 800, 1000}, {"the second breakdown", 1400, 1600}};
    for (const auto& q : quiet) {
        const double below = loudest - section_level(p, q.from, q.to);
        EXPECT_GE(below, 6.0) << q.name;
        EXPECT_LE(below, 10.0) << q.name;
    }
    for (int from = 1600; from < 2200; from += 200) {
        EXPECT_LT(section_level(p, from, from + 200), section_level(p, from + 200, from + 400))
            << "positions " << from << "-" << from + 199 << " against the next two patterns";
    }
    // The loudest window of three seconds, in steps of a tenth of a second.
    constexpr std::size_t window = 3 * 44100, step = 4410;
    const std::size_t end = static_cast<std::size_t>(std::find(p.positions.begin(), p.positions.end(), show::end_position) -
                                                     p.positions.begin()) *
                            tick_samples;
    ASSERT_LE(end, p.sound.size());
    double best = -1.0;
    std::size_t best_at = 0;
    for (std::size_t at = 0; at + window <= end; at += step) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += static_cast<double>(p.sound[i]) * p.sound[i];
        if (sum > best) {
            best = sum;
            best_at = at;
        }
    }
    const std::int32_t middle = p.positions[(best_at + window / 2) / tick_samples];
    EXPECT_GE(middle, 2000) << "the loudest three seconds are centred on position " << middle;
    EXPECT_LT(middle, 2400) << "the loudest three seconds are centred on position " << middle;
}

// Two different patterns that the song plays share at most 60 % of their
// cells (counting the cells where either pattern has something).
TEST_F(DataSet, NoPatternIsANearCopyOfAnother) {
    const Bytes module = read_file(first / "tehas2.mod");
    ASSERT_GE(module.size(), 1084u);
    std::set<int> played(module.begin() + 952, module.begin() + 952 + module[950]);
    const std::size_t size = pattern_bytes(module);
    ASSERT_GT(size, 0u);
    const auto cell = [&](int pattern, int k) { return module.begin() + 1084 + pattern * size + 4 * k; };
    for (int a : played) {
        for (int b : played) {
            if (b <= a) continue;
            ASSERT_LE(1084u + (static_cast<std::size_t>(b) + 1) * size, module.size());
            int used = 0, same = 0;
            for (int k = 0; k < static_cast<int>(size / 4); ++k) {
                const bool empty_a = std::all_of(cell(a, k), cell(a, k) + 4, [](std::uint8_t v) { return v == 0; });
                const bool empty_b = std::all_of(cell(b, k), cell(b, k) + 4, [](std::uint8_t v) { return v == 0; });
                if (empty_a && empty_b) continue;
                ++used;
                same += std::equal(cell(a, k), cell(a, k) + 4, cell(b, k)) ? 1 : 0;
            }
            EXPECT_LE(same * 10, used * 6) << "patterns " << a << " and " << b << " share " << same << " of " << used
                                           << " cells";
        }
    }
}

// One channel of the module's row: its sample number and period.
struct Struck {
    int sample, period, effect;
};

Struck struck(const Bytes& module, int order, int row, std::size_t channel) {
    const std::size_t channels = channel_count(module);
    const int pattern = module[952 + static_cast<std::size_t>(order)];
    const std::size_t at = 1084 + pattern * channels * 256 + (static_cast<std::size_t>(row) * channels + channel) * 4;
    if (at + 4 > module.size()) return {0, 0, 0};
    return {(module[at] & 0xF0) | (module[at + 2] >> 4), ((module[at] & 0x0F) << 8) | module[at + 1],
            module[at + 2] & 0x0F};
}

// The hit or the crash sounds where a scene begins or changes its picture: a
// new animation, a restart, a warp, a trail, a blur, a palette (the scenes
// that change after a position change one row later, on 1001 and 1801).
TEST_F(DataSet, SceneChangesHaveAHitOrACrash) {
    const Bytes module = read_file(first / "tehas2.mod");
    ASSERT_GE(module.size(), 1084u);
    ASSERT_EQ(channel_count(module), 8u);
    const int positions[] = {200,  348,  400,  416,  432,  548,  600,  700,  800,  1000,
                             1148, 1200, 1348, 1400, 1600, 1800, 2000, 2200, 2400};
    for (int position : positions) {
        std::string names;
        bool accent = false;
        for (std::size_t c = 0; c < 8; ++c) {
            const Struck s = struck(module, position / 100, position % 100, c);
            if (s.sample == 0 || s.period == 0) continue;
            const std::string name = sample_name(module, s.sample);
            accent = accent || name == "hit" || name == "crash";
            names += " \"" + name + "\"";
        }
        EXPECT_TRUE(accent) << "position " << position << " plays" << names;
    }
}

// Every hit and crash rings to its end: nothing else starts on its channel
// before the sample, played at its note, has run out.
TEST_F(DataSet, HitsAndCrashesRingToTheirEnd) {
    const Bytes module = read_file(first / "tehas2.mod");
    ASSERT_GE(module.size(), 1084u);
    const std::size_t channels = channel_count(module);
    ASSERT_GT(channels, 0u);
    int accents = 0;
    for (std::size_t c = 0; c < channels; ++c) {
        for (int at = 0; at < 26 * 64; ++at) {
            const Struck s = struck(module, at / 64, at % 64, c);
            if (s.sample == 0 || s.period == 0) continue;
            const std::string name = sample_name(module, s.sample);
            if (name != "hit" && name != "crash") continue;
            ++accents;
            // Seconds the sample lasts at this period, in rows of 6 ticks of 20 ms.
            const double bytes = 2.0 * word(module, 20 + 30 * static_cast<std::size_t>(s.sample - 1) + 22);
            const double rows = bytes / (audio::period_clock / s.period) / 0.12;
            for (int next = at + 1; next < 26 * 64 && next < at + rows; ++next) {
                const Struck n = struck(module, next / 64, next % 64, c);
                EXPECT_FALSE(n.period != 0 || n.sample != 0 || n.effect == 0xC)
                    << name << " at order " << at / 64 << " row " << at % 64 << " (" << rows
                    << " rows long) is cut at order " << next / 64 << " row " << next % 64;
            }
        }
    }
    EXPECT_GE(accents, 20);
}

// The beat lands: in the full sections, the first 40 ms of a row where the
// kick or the snare strikes are, in the median, at least 3 dB louder than
// those of the even rows where neither a drum nor an accent starts (the
// off-beats, with the hats and the bass on them).
TEST_F(DataSet, TheDrumsStandOutOfTheOffBeats) {
    const Bytes module = read_file(first / "tehas2.mod");
    ASSERT_GE(module.size(), 1084u);
    const Playback p = play_to_show_end(module);
    constexpr std::size_t row_samples = 6 * tick_samples, onset = 1764;  // 40 ms
    const auto level = [&](int row) {
        double sum = 0;
        const std::size_t from = static_cast<std::size_t>(row) * row_samples;
        for (std::size_t i = from; i < from + onset && i < p.sound.size(); ++i) {
            sum += static_cast<double>(p.sound[i]) * p.sound[i];
        }
        return 10 * std::log10(sum / onset + 1e-9);
    };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    for (const int from : {200, 400, 600, 1000, 1200, 1600, 1800, 2000, 2200}) {
        std::vector<double> drums, off_beats;
        for (int row = from / 100 * 64; row < (from / 100 + 2) * 64; ++row) {
            const Struck drum = struck(module, row / 64, row % 64, 0), accent = struck(module, row / 64, row % 64, 2);
            const std::string name = drum.sample == 0 ? "" : sample_name(module, drum.sample);
            if (drum.period != 0 && (name == "kick" || name == "snare")) {
                drums.push_back(level(row));
            } else if (drum.period == 0 && accent.period == 0 && row % 2 == 0) {
                off_beats.push_back(level(row));
            }
        }
        ASSERT_FALSE(drums.empty() || off_beats.empty()) << "positions " << from;
        EXPECT_GE(median(drums) - median(off_beats), 3.0) << "positions " << from << "-" << from + 199;
    }
}

TEST_F(DataSet, TheSongUsesAtLeastTwelveEffects) {
    const Bytes module = read_file(first / "tehas2.mod");
    std::set<int> effects;  // 0..15, extended effects as 0x10 + x
    for (std::size_t at = 1084; at + 4 <= std::min(module.size(), 1084 + 26 * pattern_bytes(module)); at += 4) {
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

// The lit pixels of a one-bit frame, as rows of 320 values 0 or 1.
std::vector<std::array<int, 320>> frame_bits(const Bytes& file, int frame) {
    std::vector<std::array<int, 320>> rows(192);
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 320; ++x) {
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                (file[static_cast<std::size_t>(frame * frame_bytes + y * 40 + x / 8)] >> (x % 8)) & 1;
        }
    }
    return rows;
}

struct Box {
    std::size_t top, bottom, left, right;
};

// The box round the lit pixels above row `floor` (the intro block's floor
// starts at row 150); top > bottom where there are none.
Box subject_box(const std::vector<std::array<int, 320>>& bits, std::size_t floor = 150) {
    Box box{floor, 0, 320, 0};
    for (std::size_t y = 0; y < floor; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            if (bits[y][x] == 0) continue;
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        }
    }
    return box;
}

// A row as the show's blur along the rows leaves it: 255 / window (truncated)
// for each lit pixel in the window centred on x.
std::array<int, 320> blurred_row(const std::array<int, 320>& row, int window) {
    std::array<int, 321> lit_before{};  // lit pixels of the row left of x
    for (std::size_t x = 0; x < 320; ++x) lit_before[x + 1] = lit_before[x] + row[x];
    std::array<int, 320> level{};
    for (int x = 0; x < 320; ++x) {
        const int from = std::clamp(x + window / 2 - window + 1, 0, 320);
        const int to = std::clamp(x + window / 2 + 1, 0, 320);
        level[static_cast<std::size_t>(x)] =
            (lit_before[static_cast<std::size_t>(to)] - lit_before[static_cast<std::size_t>(from)]) * (255 / window);
    }
    return level;
}

// The animations shown through the blur along the rows: counted over 16
// pixels of a row, no row may stand out from both of its neighbours by more
// than 4 lit pixels (a comb: full and empty rows in turn, which the blur
// shows as lines). At most 1 in 1,000 places may, where a shape's edge runs
// along a row.
TEST_F(DataSet, BlurredAnimationsHaveTheSameDensityInEveryRow) {
    for (const char* name : {"dd.raw", "onnettomuus.raw", "na_toka.raw", "siunaus.raw"}) {
        const Bytes file = read_file(first / name);
        const int frames = static_cast<int>(file.size()) / frame_bytes;
        for (int f = 0; f < frames; f += 3) {
            const auto bits = frame_bits(file, f);
            std::vector<std::array<int, 305>> counts(192);
            for (std::size_t y = 0; y < 192; ++y) {
                for (std::size_t x = 0; x < 305; ++x) {
                    const auto from = bits[y].begin() + static_cast<long>(x);
                    counts[y][x] = std::accumulate(from, from + 16, 0);
                }
            }
            int combs = 0;
            for (std::size_t y = 1; y + 1 < 192; ++y) {
                for (std::size_t x = 0; x < 305; ++x) {
                    const int up = counts[y][x] - counts[y - 1][x], down = counts[y][x] - counts[y + 1][x];
                    combs += (up > 4 && down > 4) || (up < -4 && down < -4);
                }
            }
            EXPECT_LE(combs, 190 * 305 / 1000) << name << " frame " << f;
        }
    }
}

// The lit pixels whose eight neighbours are all lit too, over all lit
// pixels: near 1 for filled shapes, near 0 for lines one or two pixels wide.
double filled_fraction(const std::vector<std::array<int, 320>>& bits) {
    int lit = 0, inner = 0;
    for (std::size_t y = 0; y < 192; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            if (bits[y][x] == 0) continue;
            ++lit;
            bool all = y > 0 && y < 191 && x > 0 && x < 319;
            for (std::size_t dy = 0; all && dy < 3; ++dy) {
                for (std::size_t dx = 0; all && dx < 3; ++dx) all = bits[y + dy - 1][x + dx - 1] != 0;
            }
            inner += all;
        }
    }
    return lit == 0 ? 0.0 : static_cast<double>(inner) / lit;
}

int differing_pixels(const std::vector<std::array<int, 320>>& a, const std::vector<std::array<int, 320>>& b) {
    int count = 0;
    for (std::size_t y = 0; y < 192; ++y) {
        for (std::size_t x = 0; x < 320; ++x) count += a[y][x] != b[y][x];
    }
    return count;
}

// The heads of the finale, under the additive zoom trail: bold filled
// shapes, not line drawings (most lit pixels lie inside a lit area), lighting
// 5 to 30 % of the picture, so the trail neither loses them nor floods.
TEST_F(DataSet, TheFinaleHeadsAreBoldFilledShapes) {
    for (const char* name : {"paa.raw", "ukko.raw"}) {
        const Bytes file = read_file(first / name);
        for (int f = 0; f < 40; ++f) {
            const auto bits = frame_bits(file, f);
            int lit = 0;
            for (const auto& row : bits) lit += std::accumulate(row.begin(), row.end(), 0);
            EXPECT_GE(lit, 192 * 320 * 5 / 100) << name << " frame " << f;
            EXPECT_LE(lit, 192 * 320 * 30 / 100) << name << " frame " << f;
            EXPECT_GE(filled_fraction(bits), 0.6) << name << " frame " << f;
        }
    }
}

// The show reverses animation 2 every fourth row, three updates a row and a
// frame an update, so it plays frames 0 to 12 from 600 and, after the eight
// rows at the end of the pattern without a reversal, 12 to 24 through the
// block warp from 700. Both spans must move a lot, but by sliding large
// shapes a few pixels at a time, which the block warp shows as moving tiles:
// from one frame to the next at most 8 % of the pixels change.
TEST_F(DataSet, AnimationTwoMovesWithinEachTwelveFramesItPlaysInLargeShapes) {
    const Bytes file = read_file(first / "na_eka.raw");
    for (const int from : {0, 12}) {
        EXPECT_GE(differing_pixels(frame_bits(file, from), frame_bits(file, from + 12)), 192 * 320 / 5)
            << "frames " << from << " and " << from + 12;
    }
    for (int f = 0; f < 24; ++f) {
        const auto a = frame_bits(file, f), b = frame_bits(file, f + 1);
        EXPECT_LE(differing_pixels(a, b), 192 * 320 * 8 / 100) << "frames " << f << " and " << f + 1;
        EXPECT_GE(filled_fraction(a), 0.7) << "frame " << f;
    }
}

// Animation 3 is shown only under the contrast ramp through a blur of 10,
// where a lit pixel counts 25 (255 / 10, truncated): a run of ten with six
// or more lit shows white, with exactly five a grey (125, inside the ramp's
// greys 121 to 135), with four or fewer black. Blurred so, the ring reads as
// a lit solid in three tones: over the box round its lit pixels, a fifth to
// four fifths white (neither a slab nor gone) and at least an eighth a grey
// (the box holds the hole and the corners round the ring too), as broad
// areas: in at least four fifths of the grey places the grey runs on for 8
// pixels or more along the row, not one-pixel stripes between white and
// black. (Engraved in horizontal lines, it showed white streaks and almost
// no grey.)
TEST_F(DataSet, AnimationThreeIsALitSolidInThreeTonesUnderTheContrastRamp) {
    const Bytes file = read_file(first / "na_toka.raw");
    const int frames = static_cast<int>(file.size()) / frame_bytes;
    constexpr int window = 10;
    for (int f = 0; f < frames; f += 3) {
        const auto bits = frame_bits(file, f);
        const auto [top, bottom, left, right] = subject_box(bits, 192);
        ASSERT_LT(top, bottom) << "frame " << f;
        int area = 0, white = 0, grey = 0, broad_grey = 0;
        for (std::size_t y = top; y <= bottom; ++y) {
            const auto level = blurred_row(bits[y], window);
            const auto is_grey = [&level](int x) {
                return x >= 0 && x < 320 && level[static_cast<std::size_t>(x)] > 120 && level[static_cast<std::size_t>(x)] < 136;
            };
            for (int x = static_cast<int>(left); x <= static_cast<int>(right); ++x) {
                ++area;
                white += level[static_cast<std::size_t>(x)] >= 136;
                if (!is_grey(x)) continue;
                ++grey;
                int from = x, to = x;
                while (is_grey(from - 1)) --from;
                while (is_grey(to + 1)) ++to;
                broad_grey += to - from + 1 >= 8;
            }
        }
        EXPECT_GE(white * 5, area) << "frame " << f << ": gone";
        EXPECT_LE(white * 5, area * 4) << "frame " << f << ": a white slab";
        EXPECT_GE(grey * 8, area) << "frame " << f << ": no greys";
        EXPECT_GE(broad_grey * 5, grey * 4) << "frame " << f << ": the greys in stripes";
    }
}

// The pixels of a row that belong to a subject: its lit pixels, joined
// across gaps of up to 7 pixels (the hairlines of a face lie closer), so
// that the black between two subjects, or round one, is not counted.
std::array<bool, 320> silhouette_row(const std::array<int, 320>& row) {
    std::array<bool, 320> inside{};
    int last_lit = -320;
    for (int x = 0; x < 320; ++x) {
        if (row[static_cast<std::size_t>(x)] == 0) continue;
        for (int k = x - last_lit < 8 ? last_lit : x; k <= x; ++k) inside[static_cast<std::size_t>(k)] = true;
        last_lit = x;
    }
    return inside;
}

// Animation 1 is shaded along the rows only: each side face of its two
// blocks is upright hairlines whose density falls in steps down the face,
// the same along every row, which the blur along the rows turns into even
// greys. Blurred as the show does and seen under the contrast ramp, the
// blocks (above the floor, counted over their silhouettes) are neither a
// white slab (at most four fifths white) nor gone (at least half white or
// grey) and at least a sixteenth lands in the ramp's greys (levels 121 to
// 135) with windows of 10 and 60: shading, not only black and white. At
// every other window the show uses (11 to 59, where a lit pixel counts
// 208 / 255 to 255 / 255 of the blur's full level) that can give a grey at
// all, at least a thirty-second is grey: as the window swings, the greys
// move on the faces but never leave them. (Engraved in horizontal lines, the
// block showed under 5 % greys; shaded in one density per face, its sides
// left the greys for black at windows near 52.)
TEST_F(DataSet, TheIntroBlockIsShadedInGreysUnderTheContrastRamp) {
    const Bytes file = read_file(first / "onnettomuus.raw");
    const int frames = static_cast<int>(file.size()) / frame_bytes;
    for (int f = 0; f < frames; f += 3) {
        const auto bits = frame_bits(file, f);
        const Box box = subject_box(bits);  // its rows; the silhouettes say which pixels
        ASSERT_LT(box.top, box.bottom) << "frame " << f;
        for (int window = 10; window <= 60; ++window) {
            int area = 0, white = 0, grey = 0;
            for (std::size_t y = box.top; y <= box.bottom; ++y) {
                const auto level = blurred_row(bits[y], window);
                const auto inside = silhouette_row(bits[y]);
                for (std::size_t x = 0; x < 320; ++x) {
                    if (!inside[x]) continue;
                    ++area;
                    white += level[x] >= 136;
                    grey += level[x] > 120 && level[x] < 136;
                }
            }
            if (window == 10 || window == 60) {
                EXPECT_GE(white + grey, area - area / 2) << "frame " << f << " window " << window << ": gone";
                EXPECT_LE(white * 5, area * 4) << "frame " << f << " window " << window << ": a white slab";
            }
            // Only where some count of lit pixels lands in the greys: at a
            // window of 11 a pixel counts 23, and 5 or 6 give 115 or 138.
            const int step = 255 / window;
            if (window == 10 || window == 60) {
                EXPECT_GE(grey * 16, area) << "frame " << f << " window " << window << ": no greys";
            } else if ((135 / step) * step > 120) {
                EXPECT_GE(grey * 32, area) << "frame " << f << " window " << window << ": no greys";
            }
        }
    }
}

// The intro's two blocks stay two under the widest blur the show gives them
// (a window of 60 along the rows): in every frame, the places above the
// floor (row 150) that the blur leaves anything but black fall into exactly
// two groups of touching places, both of them solids (at least 400 places
// each), with black all round each. Two blocks side by side with less than
// 60 pixels between them, or one above the other in rows they share, blur
// into one.
TEST_F(DataSet, TheIntroBlocksStayApartUnderTheWidestBlur) {
    const Bytes file = read_file(first / "onnettomuus.raw");
    const int frames = static_cast<int>(file.size()) / frame_bytes;
    constexpr int floor = 150;
    for (int f = 0; f < frames; ++f) {
        const auto bits = frame_bits(file, f);
        std::vector<std::array<bool, 320>> lit(floor);
        for (std::size_t y = 0; y < floor; ++y) {
            const auto level = blurred_row(bits[y], 60);
            for (std::size_t x = 0; x < 320; ++x) lit[y][x] = level[x] > 0;
        }
        // Groups of places that touch, diagonals included, by flood fill.
        std::vector<int> sizes;
        std::vector<std::array<bool, 320>> seen(floor);
        for (int y0 = 0; y0 < floor; ++y0) {
            for (int x0 = 0; x0 < 320; ++x0) {
                if (!lit[static_cast<std::size_t>(y0)][static_cast<std::size_t>(x0)] ||
                    seen[static_cast<std::size_t>(y0)][static_cast<std::size_t>(x0)]) {
                    continue;
                }
                std::vector<std::pair<int, int>> open = {{x0, y0}};
                seen[static_cast<std::size_t>(y0)][static_cast<std::size_t>(x0)] = true;
                int size = 0;
                while (!open.empty()) {
                    const auto [x, y] = open.back();
                    open.pop_back();
                    ++size;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx < 0 || nx >= 320 || ny < 0 || ny >= floor) continue;
                            const auto sx = static_cast<std::size_t>(nx), sy = static_cast<std::size_t>(ny);
                            if (lit[sy][sx] && !seen[sy][sx]) {
                                seen[sy][sx] = true;
                                open.emplace_back(nx, ny);
                            }
                        }
                    }
                }
                sizes.push_back(size);
            }
        }
        ASSERT_EQ(sizes.size(), 2u) << "frame " << f;
        EXPECT_GE(std::min(sizes[0], sizes[1]), 400) << "frame " << f;
    }
}

// The ring of animation 3 stays inside the picture: nothing lit in the four
// rows at its top and bottom edges.
TEST_F(DataSet, AnimationThreeFitsInTheVisibleRows) {
    const Bytes file = read_file(first / "na_toka.raw");
    for (int f = 0; f < 40; ++f) {
        const auto bits = frame_bits(file, f);
        for (const std::size_t y : {0, 1, 2, 3, 188, 189, 190, 191}) {
            EXPECT_EQ(std::accumulate(bits[y].begin(), bits[y].end(), 0), 0) << "frame " << f << " row " << y;
        }
    }
}

// The show restarts animation 0 on the beat and holds its first frame for
// about three updates, so that frame must read as a new burst rather than
// the balls jumping back into a clump: a flash, every pixel within 40 of the
// centre (160, 96) lit, no ball to be seen in it. From frame 20 on the balls
// have flown out: at most 1 % of the pixels within 20 of the centre is lit.
TEST_F(DataSet, AnimationZeroOpensOnAFlashAndFliesApart) {
    const Bytes file = read_file(first / "dd.raw");
    const auto lit_within = [](const std::vector<std::array<int, 320>>& bits, double radius) {
        int inside = 0, lit = 0;
        for (std::size_t y = 0; y < 192; ++y) {
            for (std::size_t x = 0; x < 320; ++x) {
                if (std::hypot(x + 0.5 - 160, y + 0.5 - 96) >= radius) continue;
                ++inside;
                lit += bits[y][x];
            }
        }
        return static_cast<double>(lit) / inside;
    };
    EXPECT_EQ(lit_within(frame_bits(file, 0), 40), 1.0);
    for (int f = 20; f < 80; ++f) {
        EXPECT_LE(lit_within(frame_bits(file, f), 20), 0.01) << "frame " << f;
    }
}

// The show advances animation 5 only on some rows of its two patterns, so
// each frame must move visibly: counted in blocks of 16 x 4 pixels (what a
// blur along the rows shows as one grey), a frame differs from the next by
// 6 % of the block's pixels on average. A still subject under its changing
// dither alone differs by about 3 %.
TEST_F(DataSet, AnimationFiveMovesFromFrameToFrame) {
    const Bytes file = read_file(first / "siunaus.raw");
    const auto blocks = [](const std::vector<std::array<int, 320>>& bits) {
        std::vector<int> counts;
        for (std::size_t y = 0; y < 192; y += 4) {
            for (std::size_t x = 0; x < 320; x += 16) {
                int count = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    const auto from = bits[y + k].begin() + static_cast<long>(x);
                    count += std::accumulate(from, from + 16, 0);
                }
                counts.push_back(count);
            }
        }
        return counts;
    };
    double change = 0;
    int pairs = 0;
    for (int f = 0; f + 1 < 40; f += 2) {
        const std::vector<int> a = blocks(frame_bits(file, f)), b = blocks(frame_bits(file, f + 1));
        int sum = 0;
        for (std::size_t k = 0; k < a.size(); ++k) sum += std::abs(a[k] - b[k]);
        change += static_cast<double>(sum) / (64.0 * static_cast<double>(a.size()));
        ++pairs;
    }
    EXPECT_GE(change / pairs, 0.06);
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

// The strip is only shown under the contrast ramp, which shows indices
// 121-135 as greys and 136 and above as white: the plates and their bevels
// lie in the greys, the emblems in the white, and almost nothing below 121,
// which would show black. At the end of the scene it is blurred along the
// rows with a window of 15, which adds up index / 15 (truncated) over the
// window: the plates must then still give greys, not black, in at least a
// fifth of the windows.
TEST_F(DataSet, TheStripLivesInTheContrastRampsGreys) {
    const Bytes strip = read_file(first / "kooste.raw");
    ASSERT_EQ(strip.size(), 448u * 47);
    for (int t = 0; t < 7; ++t) {
        int black = 0, grey = 0, white = 0;
        int windows = 0, blurred_grey = 0;
        for (int y = 0; y < 47; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int v = strip[static_cast<std::size_t>(y * 448 + 64 * t + x)];
                black += v <= 120;
                grey += v >= 121 && v <= 135;
                white += v >= 136;
            }
            for (int x = 0; x + 15 <= 64; ++x) {
                int sum = 0;
                for (int k = 0; k < 15; ++k) sum += strip[static_cast<std::size_t>(y * 448 + 64 * t + x + k)] / 15;
                ++windows;
                blurred_grey += sum >= 121 && sum <= 135;
            }
        }
        EXPECT_LE(black, 64 * 47 / 20) << "tile " << t;
        EXPECT_GE(grey, 64 * 47 / 2) << "tile " << t;
        EXPECT_GE(white, 64 * 47 / 20) << "tile " << t;
        EXPECT_GE(blurred_grey * 5, windows) << "tile " << t;
    }
}

// The emblems are white (index 136 or more) and must stand out from their
// plates: seen through the ramp (level 16 x index - 1920 for indices 121 to
// 135), the plate and outline pixels of every tile average at most grey
// 120, below the middle of the ramp's band (16 to 240), so a white emblem
// is at least 135 levels brighter than what surrounds it on average.
TEST_F(DataSet, TheStripsEmblemsStandOutFromDarkPlates) {
    const Bytes strip = read_file(first / "kooste.raw");
    ASSERT_EQ(strip.size(), 448u * 47);
    for (int t = 0; t < 7; ++t) {
        long sum = 0;
        int greys = 0;
        for (int y = 0; y < 47; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int v = strip[static_cast<std::size_t>(y * 448 + 64 * t + x)];
                if (v >= 121 && v <= 135) {
                    sum += 16 * v - 1920;
                    ++greys;
                }
            }
        }
        ASSERT_GT(greys, 0) << "tile " << t;
        EXPECT_LE(static_cast<double>(sum) / greys, 120.0) << "tile " << t;
    }
}

// The pictures shown under the plain ramp are not dark: the gear's metal
// averages 190 or more and covers at least 65 % of the wheel's disc of
// radius 128 (which holds pi x 128^2 = 51,472 texels), so the gear scene,
// discs on black, is not dim; the title picture averages 75 or more.
TEST_F(DataSet, TheGearAndTheTitleAreBright) {
    const Bytes disc = read_file(first / "ratas.raw");
    double metal = 0;
    int texels = 0;
    for (std::uint8_t t : disc) {
        metal += t;
        texels += t != 0;
    }
    ASSERT_GT(texels, 0);
    EXPECT_GE(metal / texels, 190.0);
    EXPECT_GE(texels, 51472 * 65 / 100);
    const Bytes title = read_file(first / "molvaren.raw");
    ASSERT_EQ(title.size(), 61440u);
    EXPECT_GE(std::accumulate(title.begin(), title.end(), 0.0) / 61440, 75.0);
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
        {"channels 5\n", "score.txt:1: channels needs 4, 6 or 8"},
        {"channels 8\npattern 00\n  00 | --- .. ... | --- .. ... | --- .. ... | --- .. ...\norder 00\n",
         "score.txt:3: row 0 has 4 cells where 8 channels need 8"},
        {"pattern 00\nchannels 8\norder 00\n", "score.txt:2: channels must come before the first pattern"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(content::compile_score(c.text, "score.txt", error).empty()) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << error;
    }
}

// The frequency of a steady tone: positive-going zero crossings, their times
// interpolated between samples, counted over `from`..`to`.
double frequency(const std::vector<std::int16_t>& sound, std::size_t from, std::size_t to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (sound[i - 1] < 0 && sound[i] >= 0) {
            const double t = static_cast<double>(i - 1) + sound[i - 1] / static_cast<double>(sound[i - 1] - sound[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * 44100.0 / (last - first);
}

// A note sounds at the pitch it is written at, whichever octave the compiler
// moves it to and whichever finetune row and cycle its sample gets: a sine of
// 32-sample cycles at note N sounds at the period clock / 32 / the equal-
// tempered period of N (C-2 is 856, a semitone a twelfth of an octave), within
// 0.6 % (10 cents); a channel's later notes without an instrument number keep
// that pitch too.
TEST(ScoreCompiler, NotesSoundAtTheirWrittenPitch) {
    const struct {
        const char* first;
        const char* second;  // written on row 32 without an instrument number
    } cases[] = {{"A-1", "E-2"}, {"C-3", "G-3"}, {"F#4", "B-4"}, {"A-5", "C-6"}, {"D-2", "D-4"}};
    for (const auto& c : cases) {
        const std::string score = std::string("instrument 01 sine\n  kind tone\n  cycle 32\n  wave sine\n") +
                                  "  head 4\n  loop 16\n  attack 0.5\n  sustain 1\n  peak 100\n" +
                                  "pattern 00\n  00 | " + c.first + " 01 ... | --- .. ... | --- .. ... | --- .. ...\n" +
                                  "  32 | " + c.second + " .. ... | --- .. ... | --- .. ... | --- .. ...\norder 00\n";
        std::string error;
        Bytes image = content::compile_score(score, "score.txt", error);
        ASSERT_FALSE(image.empty()) << error;
        image.push_back(0);
        ASSERT_EQ(audio::load_for_mixing(image.data()), 1);
        std::vector<std::int16_t> sound;
        std::array<std::int16_t, audio::buffer_samples> buffer{};
        while (sound.size() < 44100 * 7) {
            audio::fill_buffer(buffer);
            sound.insert(sound.end(), buffer.begin(), buffer.end());
        }
        // Rows 0 and 32 start at 0 s and 3.84 s; each is measured over 3 s.
        const struct {
            const char* note;
            std::size_t from;
        } heard[] = {{c.first, 4410}, {c.second, 174000}};
        for (const auto& h : heard) {
            const double period = 856.0 * std::exp2((24 - content::note_index(h.note)) / 12.0);
            const double expected = audio::period_clock / period / 32;
            const double measured = frequency(sound, h.from, h.from + 3 * 44100);
            EXPECT_NEAR(measured / expected, 1.0, 0.006) << h.note << ": " << measured << " Hz for " << expected;
        }
    }
}

// A saw's harmonic k has 1/k of the fundamental's amplitude. With `bright 1`
// its harmonics fall away steeply; `air 3000 1` restores the full saw
// amplitudes of those that sound at 3 kHz or above where the sample's notes
// lie (its highest note played at 35,280 Hz on a 32-sample cycle: 1,102.5 Hz,
// the middle of its octave 779.6 Hz, so harmonics 4 and up), while harmonic 3
// (2,339 Hz) keeps its roll-off, and nothing is made above 12 kHz where it
// plays highest (harmonic 11 and up).
TEST(Synthesis, AirLiftsOnlyTheHarmonicsAboveItsFrequency) {
    const auto loop_harmonics = [](bool air) {
        std::vector<content::SynthParam> params = {{"kind", {"tone"}, 1},   {"cycle", {"32"}, 2},
                                                   {"wave", {"saw"}, 3},    {"harmonics", {"40"}, 4},
                                                   {"bright", {"1"}, 5},    {"head", {"0"}, 6},
                                                   {"loop", {"64"}, 7},     {"peak", {"127"}, 8}};
        if (air) params.push_back({"air", {"3000", "1"}, 9});
        content::SynthResult result;
        std::string error;
        EXPECT_TRUE(content::synthesise(params, {0, 35280.0, 1.0}, result, error)) << error;
        // Amplitudes of harmonics 1..12 over the loop's 64 whole cycles.
        std::array<double, 13> amplitude{};
        const std::size_t start = result.loop_start, length = result.loop_length;
        EXPECT_EQ(length, 64u * 32u);
        for (int k = 1; k <= 12 && start + length <= result.data.size(); ++k) {
            std::complex<double> sum = 0;
            for (std::size_t n = 0; n < length; ++n) {
                sum += static_cast<double>(result.data[start + n]) *
                       std::polar(1.0, -2 * std::numbers::pi * k * 64 * static_cast<double>(n) / length);
            }
            amplitude[static_cast<std::size_t>(k)] = 2 * std::abs(sum) / static_cast<double>(length);
        }
        return amplitude;
    };
    const auto with_air = loop_harmonics(true), without = loop_harmonics(false);
    for (int k = 5; k <= 10; ++k) {
        EXPECT_NEAR(with_air[k] / with_air[4], 4.0 / k, 0.02) << "harmonic " << k << " against harmonic 4";
        EXPECT_LT(without[k], with_air[k] / 5) << "harmonic " << k << " without air";
    }
    EXPECT_LT(with_air[3], with_air[4] / 5) << "harmonic 3 lies below the air's 3 kHz";
    for (int k = 11; k <= 12; ++k) {
        EXPECT_LT(with_air[k], with_air[1] / 200) << "harmonic " << k << " lies above 12 kHz at the highest note";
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
