// molvaren-tool render-audio, run as a program on a module made here: the
// WAV holds the notes at the right pitch and time, the tick log follows the
// song, and a cut-short module is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/module_builder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int tick_samples = 882;
constexpr int row_samples = 6 * tick_samples;  // speed 6
constexpr int gain = 129;                      // volume 64 at master volume 64

class RenderAudio : public ::testing::Test {
protected:
    void SetUp() override {
        tool = fs::path(MOLVAREN_BINARY_DIR) / "molvaren-tool";
        if (!fs::exists(tool)) {
            GTEST_SKIP() << "molvaren-tool is not built at " << tool;
        }
        dir = fs::temp_directory_path() / ("molvaren-render-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }
    // Runs the tool with `args`; returns its exit status, stderr in `err`.
    int run(const std::string& args) {
        const fs::path err_file = dir / "stderr.txt";
        const std::string command = tool.string() + " render-audio " + args + " 2>" + err_file.string();
        const int status = std::system(command.c_str());
        std::ifstream in(err_file);
        err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path tool;
    fs::path dir;
    std::string err;
};

// A sawtooth of 32 bytes per cycle, -64..60, stored twice so that the loop
// (positions 1..32 after the first pass) reads whole cycles.
std::vector<std::int8_t> sawtooth() {
    std::vector<std::int8_t> data(64);
    for (int i = 0; i < 64; ++i) {
        data[static_cast<std::size_t>(i)] = static_cast<std::int8_t>((i % 32) * 4 - 64);
    }
    return data;
}

// C-3 (period 428) on row 0, C-4 (period 214) on row 16, volume 0 from row
// 32; one order entry, so the song returns to it after 64 rows.
std::vector<std::uint8_t> two_notes() {
    test::ModuleBuilder builder;
    builder.set_sample(1, {.length = 64, .loop_start = 0, .loop_length = 32, .volume = 64, .data = sawtooth()});
    builder.set_note(0, 0, 0, 1, 36).set_note(0, 16, 0, 0, 48).set_cell(0, 32, 0, 0, 0, 0xC, 0x00);
    auto image = builder.build();
    image.pop_back();  // the file holds the image alone
    return image;
}

std::vector<std::int16_t> wav_samples(const std::vector<std::uint8_t>& wav) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(wav[i] | (wav[i + 1] << 8)));
    }
    return samples;
}

// Cycles per second of a sawtooth: upward zero crossings over the range.
double frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int crossings = 0;
    for (std::size_t k = from + 1; k < to; ++k) {
        crossings += (s[k - 1] < 0 && s[k] >= 0) ? 1 : 0;
    }
    return crossings * 44100.0 / static_cast<double>(to - from);
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

TEST_F(RenderAudio, NotesSoundAtTheRightPitchAndTime) {
    write(dir / "song.mod", two_notes());
    ASSERT_EQ(run((dir / "song.mod").string() + " " + (dir / "song.wav").string() + " --ticks " +
                  (dir / "ticks.tsv").string()),
              0)
        << err;
    const auto wav = read(dir / "song.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[22], 1);                  // mono
    EXPECT_EQ(le32(wav, 24), 44100u);       // samples per second
    EXPECT_EQ(wav[34], 16);                 // bits per sample
    const auto s = wav_samples(wav);
    // Until the song comes back to its one order entry: 64 rows.
    ASSERT_EQ(s.size(), static_cast<std::size_t>(64 * row_samples));
    EXPECT_EQ(le32(wav, 40), s.size() * 2);

    // The first samples, exactly: period 428 gives the step 807,083,520 / 2^32
    // and the position advances before each byte is read.
    const auto saw = sawtooth();
    for (std::uint64_t k = 1; k <= 160; ++k) {
        const std::uint64_t index = (k * 807083520u) >> 32;
        ASSERT_EQ(s[k - 1], saw[index] * gain) << "sample " << k - 1;
    }
    // 3,546,836 / 428 / 32 = 259.0 cycles per second, an octave higher from row 16.
    const std::size_t row16 = 16 * row_samples;
    const std::size_t row32 = 32 * row_samples;
    EXPECT_NEAR(frequency(s, 0, row16), 258.97, 2.6);
    EXPECT_NEAR(frequency(s, row16, row32), 517.93, 5.2);
    // The new note starts on the first sample of row 16: its first byte read
    // is at the new step's integer part (period 214: step 0.3758).
    EXPECT_EQ(s[row16], saw[0] * gain);
    EXPECT_EQ(s[row16 + 2], saw[1] * gain);
    // C00 on row 32 silences the voice from that row's first sample on.
    EXPECT_NE(s[row32 - 1], 0);
    for (std::size_t k = row32; k < s.size(); ++k) {
        ASSERT_EQ(s[k], 0) << "sample " << k;
    }

    std::ifstream ticks(dir / "ticks.tsv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(ticks, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 64u * 6u);
    EXPECT_EQ(lines[0], "0\t0");
    EXPECT_EQ(lines[5], "5\t0");
    EXPECT_EQ(lines[6], "6\t1");
    EXPECT_EQ(lines[96], "96\t16");
    EXPECT_EQ(lines[383], "383\t63");
}

TEST_F(RenderAudio, DefaultLengthEndsWhereAPlayedEntryComesBack) {
    // Entry 1 jumps to itself on its first row (B01): it has begun once the
    // row starts, though the order already reads 0 after that tick; the song
    // comes back to entry 1 on the next row.
    test::ModuleBuilder builder;
    builder.set_orders({0, 1}).set_cell(1, 0, 0, 0, 0, 0xB, 0x01);
    auto image = builder.build();
    image.pop_back();
    write(dir / "jump.mod", image);
    ASSERT_EQ(run((dir / "jump.mod").string() + " " + (dir / "jump.wav").string() + " --ticks " +
                  (dir / "ticks.tsv").string()),
              0)
        << err;
    EXPECT_EQ(read(dir / "jump.wav").size(), 44u + 2u * 65u * row_samples);
    std::ifstream ticks(dir / "ticks.tsv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(ticks, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 65u * 6u);
    EXPECT_EQ(lines[384], "384\t63");  // entry 1, row 0, after B01: order 0, row 63
}

TEST_F(RenderAudio, SecondsGiveTheLength) {
    write(dir / "song.mod", two_notes());
    ASSERT_EQ(run((dir / "song.mod").string() + " " + (dir / "short.wav").string() + " --seconds 2"), 0) << err;
    EXPECT_EQ(read(dir / "short.wav").size(), 44u + 2u * 88200u);
    ASSERT_EQ(run((dir / "song.mod").string() + " " + (dir / "long.wav").string() + " --seconds 12"), 0) << err;
    EXPECT_EQ(read(dir / "long.wav").size(), 44u + 2u * 12u * 44100u) << "a fixed length plays past the repeat";
}

TEST_F(RenderAudio, StandardOutputGetsTheSameWavThroughAPipe) {
    write(dir / "song.mod", two_notes());
    ASSERT_EQ(run((dir / "song.mod").string() + " " + (dir / "file.wav").string()), 0) << err;
    // A pipe cannot seek back: the header must be right from the start.
    const std::string piping = tool.string() + " render-audio " + (dir / "song.mod").string() + " - | cat >" +
                               (dir / "piped.wav").string();
    ASSERT_EQ(std::system(piping.c_str()), 0);
    const auto piped = read(dir / "piped.wav");
    EXPECT_TRUE(piped == read(dir / "file.wav"));
    ASSERT_EQ(piped.size(), 44u + 2u * 64u * row_samples);
    EXPECT_EQ(le32(piped, 4), piped.size() - 8);
    EXPECT_EQ(le32(piped, 40), piped.size() - 44);
    EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST_F(RenderAudio, GainScalesAndHoldsAtTheLimitsCountingWhatItHeld) {
    write(dir / "song.mod", two_notes());
    ASSERT_EQ(run((dir / "song.mod").string() + " " + (dir / "plain.wav").string()), 0) << err;
    ASSERT_EQ(run((dir / "song.mod").string() + " " + (dir / "loud.wav").string() + " --gain 20"), 0) << err;
    // +20 dB is ten times: the sawtooth's 8,256 at its peak goes past 32,767.
    const auto plain = wav_samples(read(dir / "plain.wav"));
    const auto loud = wav_samples(read(dir / "loud.wav"));
    ASSERT_EQ(loud.size(), plain.size());
    long clipped = 0;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        const long want = std::clamp(10L * plain[k], -32768L, 32767L);
        clipped += want != 10L * plain[k];
        ASSERT_EQ(loud[k], want) << "sample " << k;
    }
    ASSERT_GT(clipped, 0);
    EXPECT_NE(err.find("--gain +20.0 dB: " + std::to_string(clipped) + " of " + std::to_string(plain.size()) +
                       " samples clipped"),
              std::string::npos)
        << err;
    ASSERT_EQ(run((dir / "song.mod").string() + " " + (dir / "quiet.wav").string() + " --gain -20"), 0) << err;
    EXPECT_NE(err.find("--gain -20.0 dB: no sample clipped"), std::string::npos) << err;
}

// Lengths by the song-end rule, worked out by hand at speed 6 (one row is
// 6 ticks of 882 samples).
TEST_F(RenderAudio, StartLoopAndStallSetTheLength) {
    write(dir / "one.mod", two_notes());
    test::ModuleBuilder two_entries;
    two_entries.set_orders({0, 1}).set_note(1, 0, 0, 0, 36);
    auto image = two_entries.build();
    image.pop_back();
    write(dir / "two.mod", image);
    // F00 on row 2: rows 0 and 1, then the first tick of row 2; the song stalls there.
    test::ModuleBuilder stall;
    stall.set_cell(0, 2, 0, 0, 0, 0xF, 0x00);
    image = stall.build();
    image.pop_back();
    write(dir / "stall.mod", image);
    struct Case {
        const char* module;
        const char* options;
        std::size_t samples;
        const char* said;
    } cases[] = {
        {"one.mod", "--loop 2", 3u * 64u * row_samples, "the song played 3 times: it comes back to order 0, row 0"},
        // From entry 1, entry 0 counts as played: the song ends where it wraps round to it.
        {"two.mod", "--start 1", 64u * row_samples, "it comes back to order 0, row 0, at 0:07.68"},
        {"two.mod", "", 2u * 64u * row_samples, "it comes back to order 0, row 0, at 0:15.36"},
        {"stall.mod", "", 2u * row_samples + tick_samples,
         "it stalls at position 2 (order 0, row 2: F00 sets the speed to 0) at 0:00.26"},
        {"stall.mod", "--loop 3", 2u * row_samples + tick_samples, "it stalls at position 2"},
    };
    for (const Case& c : cases) {
        const std::string args = (dir / c.module).string() + " " + (dir / "x.wav").string() + " " + c.options;
        ASSERT_EQ(run(args), 0) << args << "\n" << err;
        EXPECT_EQ(read(dir / "x.wav").size(), 44u + 2u * c.samples) << args;
        EXPECT_NE(err.find(c.said), std::string::npos) << args << "\n" << err;
    }
    // --start 1 begins at row 0 of entry 1.
    ASSERT_EQ(run((dir / "two.mod").string() + " " + (dir / "x.wav").string() + " --start 1 --ticks " +
                  (dir / "ticks.tsv").string()),
              0)
        << err;
    std::ifstream ticks(dir / "ticks.tsv");
    std::string first;
    std::getline(ticks, first);
    EXPECT_EQ(first, "0\t100");
}

TEST_F(RenderAudio, LengthsAWavCannotHoldAreRefusedWithTheLimit) {
    // Speed 31 from row 0 and 20 order entries: 20 x 64 rows x 31 ticks x 20 ms
    // = 793.6 s a pass; 63 passes are 49,996.8 s, past the 48,695.8 s of the
    // 2,147,483,629 samples a WAV file's sizes can count.
    test::ModuleBuilder slow;
    slow.set_orders({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).set_cell(0, 0, 0, 0, 0, 0xF, 0x1F);
    auto image = slow.build();
    image.pop_back();
    write(dir / "slow.mod", image);
    EXPECT_EQ(run((dir / "slow.mod").string() + " " + (dir / "x.wav").string() + " --loop 62"), 2);
    EXPECT_NE(err.find("molvaren-tool render-audio: the song with 62 repeats lasts 13:53:17, too long: a WAV file "
                       "holds at most 2147483629 samples, 13:31:35 of this sound"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir / "x.wav"));
}

TEST_F(RenderAudio, CutShortModuleIsRefusedWithItsReason) {
    auto image = two_notes();
    image.erase(image.end() - 10, image.end());
    write(dir / "cut.mod", image);
    EXPECT_EQ(run((dir / "cut.mod").string() + " " + (dir / "cut.wav").string()), 1);
    EXPECT_NE(err.find("cut.mod"), std::string::npos) << err;
    EXPECT_NE(err.find("bytes where"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "cut.wav"));
    EXPECT_EQ(run((dir / "missing.mod").string() + " " + (dir / "x.wav").string()), 1);
    EXPECT_NE(err.find("missing.mod"), std::string::npos) << err;
}

}  // namespace
