#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "show/data.hpp"
#include "support/module_builder.hpp"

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
    std::free(block.bytes);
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

// The raw files of a complete data set, in load order, with the sizes their
// readers need and a fill byte of their own so that a mix-up of blocks shows.
struct RawFile {
    const char* name;
    std::size_t size;
    std::uint8_t fill;
};

constexpr RawFile raw_files[] = {
    {"dd.raw", 639680, 11},  {"na_eka.raw", 319680, 12},  {"na_toka.raw", 319680, 13}, {"onnettomuus.raw", 639680, 14},
    {"paa.raw", 319680, 15}, {"siunaus.raw", 319680, 16}, {"ukko.raw", 319680, 17},    {"ratas.raw", 65536, 18},
    {"kooste.raw", 21056, 19}, {"molvaren.raw", 61440, 20},
};

std::vector<std::uint8_t> small_module() {
    test::SampleSpec sample;
    sample.length = 32;
    sample.data.assign(32, 40);
    std::vector<std::uint8_t> image = test::ModuleBuilder().set_sample(1, sample).set_note(0, 0, 0, 1, 24).build();
    image.pop_back();  // the builder's extra byte is not part of the file
    return image;
}

fs::path complete_set(const std::string& name) {
    const fs::path dir = fresh_dir(name);
    write_file(dir / "tehas2.mod", small_module());
    for (const RawFile& raw : raw_files) {
        write_file(dir / raw.name, std::vector<std::uint8_t>(raw.size, raw.fill));
    }
    return dir;
}

// Returns every loaded block and starts the next test from an empty set.
void release_data() {
    std::free(show::data.module_image.bytes);
    for (show::DataBlock& block : show::data.animation) std::free(block.bytes);
    std::free(show::data.disc_texture.bytes);
    std::free(show::data.strip_picture.bytes);
    std::free(show::data.final_picture.bytes);
    show::data = {};
}

void expect_block(const show::DataBlock& block, std::size_t size, std::uint8_t fill, const char* what) {
    ASSERT_NE(block.bytes, nullptr) << what;
    EXPECT_EQ(block.size, size) << what;
    EXPECT_EQ(block.bytes[0], fill) << what;
    EXPECT_EQ(block.bytes[size - 1], fill) << what;
}

TEST(LoadAllData, CompleteSetLoadsEveryFileIntoItsBlock) {
    const fs::path dir = complete_set("complete");
    release_data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_all_data(dir.string()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const std::vector<std::uint8_t> module = small_module();
    ASSERT_EQ(show::data.module_image.size, module.size());
    EXPECT_TRUE(std::equal(module.begin(), module.end(), show::data.module_image.bytes));
    // Animation numbers do not follow the load order.
    expect_block(show::data.animation[0], 639680, 11, "dd.raw as animation 0");
    expect_block(show::data.animation[1], 639680, 14, "onnettomuus.raw as animation 1");
    expect_block(show::data.animation[2], 319680, 12, "na_eka.raw as animation 2");
    expect_block(show::data.animation[3], 319680, 13, "na_toka.raw as animation 3");
    expect_block(show::data.animation[4], 319680, 15, "paa.raw as animation 4");
    expect_block(show::data.animation[5], 319680, 16, "siunaus.raw as animation 5");
    expect_block(show::data.animation[6], 319680, 17, "ukko.raw as animation 6");
    expect_block(show::data.disc_texture, 65536, 18, "ratas.raw");
    expect_block(show::data.strip_picture, 21056, 19, "kooste.raw");
    expect_block(show::data.final_picture, 61440, 20, "molvaren.raw");
    release_data();
}

TEST(LoadAllData, OneMissingFileFailsAloneAndTheLaterOnesStillLoad) {
    const fs::path dir = complete_set("one_missing");
    fs::remove(dir / "paa.raw");
    release_data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_all_data(dir.string()), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("paa.raw: missing\n"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(show::data.animation[4].bytes, nullptr);
    expect_block(show::data.animation[5], 319680, 16, "siunaus.raw");
    expect_block(show::data.animation[6], 319680, 17, "ukko.raw");
    expect_block(show::data.disc_texture, 65536, 18, "ratas.raw");
    expect_block(show::data.strip_picture, 21056, 19, "kooste.raw");
    expect_block(show::data.final_picture, 61440, 20, "molvaren.raw");
    release_data();
}

TEST(LoadAllData, TwoMissingFilesCountTwo) {
    const fs::path dir = complete_set("two_missing");
    fs::remove(dir / "siunaus.raw");
    fs::remove(dir / "molvaren.raw");
    release_data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_all_data(dir.string()), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("siunaus.raw: missing"), std::string::npos) << err;
    EXPECT_NE(err.find("molvaren.raw: missing"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    release_data();
}

TEST(LoadAllData, ModuleOneByteShortOfItsSampleDataIsRefused) {
    const fs::path dir = complete_set("short_module");
    std::vector<std::uint8_t> module = small_module();
    module.pop_back();
    write_file(dir / "tehas2.mod", module);
    release_data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_all_data(dir.string()), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string expected =
        "tehas2.mod: " + std::to_string(module.size()) + " bytes where " + std::to_string(module.size() + 1) +
        " are needed";
    EXPECT_NE(err.find(expected), std::string::npos) << err;
    EXPECT_EQ(show::data.module_image.bytes, nullptr);
    release_data();
}

}  // namespace
