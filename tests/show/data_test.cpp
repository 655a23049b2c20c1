#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "show/data.hpp"

namespace {

namespace fs = std::filesystem;

fs::path fresh_dir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("molvaren_data_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(LoadFile, HoldsTheExactBytesWithAZeroAfterThem) {
    const fs::path dir = fresh_dir("exact");
    write_file(dir / "f.raw", {1, 2, 3, 255});
    show::DataBlock block{};
    ASSERT_EQ(show::load_file((dir / "f.raw").c_str(), block), 0);
    ASSERT_EQ(block.size, 4u);
    EXPECT_EQ(block.bytes[0], 1);
    EXPECT_EQ(block.bytes[3], 255);
    EXPECT_EQ(block.bytes[4], 0);
}

TEST(LoadFile, MissingFileFailsAndLeavesTheBlock) {
    const fs::path dir = fresh_dir("missing");
    std::uint8_t marker = 7;
    show::DataBlock block{&marker, 1};
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_file((dir / "nothing.raw").c_str(), block), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(block.bytes, &marker);
    EXPECT_NE(err.find("nothing.raw: missing"), std::string::npos) << err;
}

TEST(LoadAllData, EmptyDirectoryFailsAllElevenWithALineEach) {
    const fs::path dir = fresh_dir("empty");
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_all_data(dir.string()), 11);
    const std::string err = testing::internal::GetCapturedStderr();
    int lines = 0;
    for (char c : err) lines += c == '\n';
    EXPECT_EQ(lines, 11) << err;
    for (const char* name : {"tehas2.mod", "dd.raw", "na_eka.raw", "na_toka.raw", "onnettomuus.raw", "paa.raw",
                             "siunaus.raw", "ukko.raw", "ratas.raw", "kooste.raw", "molvaren.raw"}) {
        EXPECT_NE(err.find(name), std::string::npos) << name;
    }
}

TEST(LoadAllData, ShortRawFilesAreRefusedWithTheirSizes) {
    const fs::path dir = fresh_dir("short");
    write_file(dir / "ratas.raw", std::vector<std::uint8_t>(65535, 1));
    write_file(dir / "kooste.raw", std::vector<std::uint8_t>(21056, 1));
    write_file(dir / "paa.raw", std::vector<std::uint8_t>(319679, 1));
    write_file(dir / "siunaus.raw", std::vector<std::uint8_t>(319680, 1));
    show::data = {};
    testing::internal::CaptureStderr();
    const int failures = show::load_all_data(dir.string());
    const std::string err = testing::internal::GetCapturedStderr();
    // 11 files, of which kooste.raw and siunaus.raw are long enough.
    EXPECT_EQ(failures, 9);
    EXPECT_NE(err.find("ratas.raw: 65535 bytes where 65536 are needed"), std::string::npos) << err;
    EXPECT_NE(err.find("paa.raw: 319679 bytes where 319680 are needed"), std::string::npos) << err;
    EXPECT_EQ(show::data.strip_picture.size, 21056u);
    EXPECT_EQ(show::data.animation[5].size, 319680u);
    EXPECT_EQ(show::data.disc_texture.bytes, nullptr);
}

}  // namespace
