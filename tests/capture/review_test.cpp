// `molvaren-tool review` on a capture made here with known pictures and a
// known sound: the figures it prints are worked out by hand, the loudness
// from the EBU R 128 reference (a 997 Hz sine at 0 dBFS in one channel reads
// -3.01 LUFS).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "support/run_tool.hpp"

namespace {

namespace fs = std::filesystem;

using tool_test::fresh_dir;
using tool_test::Outcome;
using tool_test::quoted;
using tool_test::read_text;
using tool_test::tool;

// Runs molvaren-tool with `args` in `scratch`.
Outcome run_tool(const std::string& args, const fs::path& scratch) {
    return tool_test::run(tool + " " + args, scratch);
}

void write_frame(const fs::path& path, std::uint8_t value) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n320 192\n255\n" << std::string(320 * 192, static_cast<char>(value));
}

void put_le(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 44,100 Hz 16-bit mono WAV with a 44-byte header, as capture writes it.
void write_wav(const fs::path& path, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    const auto data = static_cast<std::uint32_t>(2 * samples.size());
    out << "RIFF";
    put_le(out, 36 + data, 4);
    out << "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, 1, 2);
    put_le(out, 44100, 4);
    put_le(out, 88200, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out << "data";
    put_le(out, data, 4);
    for (std::int16_t s : samples) put_le(out, static_cast<std::uint16_t>(s), 2);
}

// The line of `text` that starts with `start`, or an empty string.
std::string line_starting(const std::string& text, const std::string& start) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(start, 0) == 0) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

// Width and height from a PNG file's header.
std::array<std::uint32_t, 2> png_size(const fs::path& path) {
    const std::string bytes = read_text(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8 |
               static_cast<std::uint8_t>(bytes[at + 3]);
    };
    return {u32(16), u32(20)};
}

// Three updates in 0-199 under the plain ramp: a white picture, then two
// black ones. The white one is presented as rows of 255 and 127 in turn: mean
// 191, half of it full white. Over the three: mean 63.7, black 66.7 %, white
// 16.7 %; from the first to the second every pixel changes, from the second
// to the third none: 50.0 %. One update at 200 under the contrast ramp, of
// index 128: rows of 16 x (128 - 120) = 128 and of index 64, which shows
// black: mean 64.0, black 50.0 %. The sound: a 997 Hz sine of amplitude
// 16,384 (-6.02 dBFS) for ten seconds, -3.01 - 6.02 = -9.0 LUFS, all of it
// between 250 Hz and 4 kHz.
TEST(Review, PrintsTheFiguresOfWhatTheAudienceSeesAndHears) {
    const fs::path work = fresh_dir("review_figures");
    const fs::path capture = work / "capture";
    fs::create_directories(capture / "frames");
    std::ofstream(capture / "updates.tsv")
        << "index\tposition\tframe_time\tanim_advance\tshown\tpalette_gain\tpalette_offset\thash\n"
        << "0\t0\t2\t1\taux\t1\t0\t0000000000000000\n"
        << "1\t1\t4\t1\taux\t1\t0\t0000000000000000\n"
        << "2\t2\t6\t1\taux\t1\t0\t0000000000000000\n"
        << "3\t200\t400\t1\taux\t16\t1920\t0000000000000000\n";
    write_frame(capture / "frames/00000.pgm", 255);
    write_frame(capture / "frames/00001.pgm", 0);
    write_frame(capture / "frames/00002.pgm", 0);
    write_frame(capture / "frames/00003.pgm", 128);
    std::vector<std::int16_t> sine(10 * 44100);
    for (std::size_t n = 0; n < sine.size(); ++n) {
        sine[n] = static_cast<std::int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * 997 * n / 44100.0)));
    }
    write_wav(capture / "audio.wav", sine);

    const Outcome r = run_tool("review " + quoted(capture) + " " + quoted(work / "sheets"), work);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = line_starting(r.out, "   0- 199");
    EXPECT_NE(first.find("63.7  66.7%  16.7%   50.0%      3"), std::string::npos) << r.out;
    const std::string second = line_starting(r.out, " 200- 347");
    EXPECT_NE(second.find("64.0  50.0%   0.0%    0.0%      1"), std::string::npos) << r.out;
    const std::string section = line_starting(r.out.substr(r.out.find("section")), "   0- 199");
    EXPECT_NE(section.find(" -9.0 LUFS   -6.0 dBFS       0         0.0 %   100.0 %   0.00 %"), std::string::npos)
        << r.out;
    // Sheets of six pictures of 640 x 384 in two columns and three rows, 8 pixels apart.
    for (const char* sheet : {"scene-0000-0199.png", "scene-0200-0347.png"}) {
        const auto size = png_size(work / "sheets" / sheet);
        EXPECT_EQ(size[0], 8u + 2 * (640 + 8)) << sheet;
        EXPECT_EQ(size[1], 8u + 3 * (384 + 8)) << sheet;
    }
    fs::remove_all(work);
}

TEST(Review, SaysWhatIsMissing) {
    const fs::path work = fresh_dir("review_errors");
    fs::create_directories(work / "no_frames");
    std::ofstream(work / "no_frames/updates.tsv")
        << "index\tposition\tframe_time\tanim_advance\tshown\tpalette_gain\tpalette_offset\thash\n"
        << "0\t0\t2\t1\taux\t1\t0\t0000000000000000\n";
    const struct {
        const char* capture;
        const char* message;
    } cases[] = {{"nowhere", "cannot read"}, {"no_frames", "has no frames/ (capture with --frames)"}};
    for (const auto& c : cases) {
        const Outcome r = run_tool("review " + quoted(work / c.capture) + " " + quoted(work / "out"), work);
        EXPECT_EQ(r.status, 1) << c.capture;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.capture << ": " << r.err;
    }
    fs::remove_all(work);
}

}  // namespace
