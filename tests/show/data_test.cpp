/*
 * Writes small or filler data files into fresh directories, runs the show's loader on them and
 * checks its failure count, its messages on stderr and the blocks it fills. The single-file tests
 * use a block of their own, while the full-set tests read the global show::data, which outlives a
 * test and so is reset before the loads whose blocks they inspect. One table of raw files drives
 * both the writing of a complete set and the checks on it, so sizes, fill bytes and target blocks
 * cannot drift apart.
 */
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
#include "support/run_tool.hpp"

namespace {

namespace fs = std::filesystem;

using tool_test::fresh_dir;

// Binary mode keeps the byte count exact, which the size limits tested below depend on. An
// existing file is replaced, so a test can write a complete set and then swap in one altered file.
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(LoadFile, HoldsTheExactBytesWithAZeroAfterThem) {
    const fs::path dir = fresh_dir("exact");
    write_file(dir / "f.raw", {1, 2, 3, 255});
    assets::DataBlock block{};
    ASSERT_EQ(show::load_file((dir / "f.raw").c_str(), block), 0);
    ASSERT_EQ(block.size, 4u);
    EXPECT_EQ(block.bytes[0], 1);
    EXPECT_EQ(block.bytes[3], 255);
    // The zero lies one past block.size: four bytes are counted, a fifth is allocated and
    // readable.
    EXPECT_EQ(block.bytes[4], 0);
    // A block filled by load_file belongs to the caller and is released with std::free.
    std::free(block.bytes);
}

TEST(LoadFile, MissingFileFailsAndLeavesTheBlock) {
    const fs::path dir = fresh_dir("missing");
    // The block starts out pointing at a local variable, so a failed load that touched the pointer
    // would show as a changed address.
    std::uint8_t marker = 7;
    assets::DataBlock block{&marker, 1};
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
    // Each comparison adds 0 or 1, so this counts newlines; together with the name checks below,
    // 11 lines leave one for each file.
    for (char c : err) lines += c == '\n';
    EXPECT_EQ(lines, 11) << err;
    for (const char* name : {"tehas2.mod", "dd.raw", "na_eka.raw", "na_toka.raw", "onnettomuus.raw", "paa.raw",
                             "siunaus.raw", "ukko.raw", "ratas.raw", "kooste.raw", "molvaren.raw"}) {
        EXPECT_NE(err.find(name), std::string::npos) << name;
    }
}

TEST(LoadAllData, ShortRawFilesAreRefusedWithTheirSizes) {
    const fs::path dir = fresh_dir("short");
    // Sizes on both sides of the limit: ratas.raw and paa.raw are one byte short, while kooste.raw
    // and siunaus.raw have exactly the size needed and must be accepted.
    write_file(dir / "ratas.raw", std::vector<std::uint8_t>(65535, 1));
    write_file(dir / "kooste.raw", std::vector<std::uint8_t>(21056, 1));
    write_file(dir / "paa.raw", std::vector<std::uint8_t>(319679, 1));
    write_file(dir / "siunaus.raw", std::vector<std::uint8_t>(319680, 1));
    // Starts from null blocks, so that the null disc_texture checked at the end is the result of
    // this load and not of an earlier test.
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
// readers need, a fill byte of their own so that a mix-up of blocks shows, and
// the block each lands in: an animation number, or a block of its own.
struct RawFile {
    const char* name;
    std::size_t size;
    std::uint8_t fill;
    int animation;                         // -1: not an animation
    // A pointer to member, so the constant table can name a block without referring to the global
    // show::data. It must be set wherever animation is -1, because block_of then follows it.
    assets::DataBlock assets::Data::*picture;  // for the three pictures
};

// The fills 11 to 20 are all different and none is zero, so neither a swapped block nor zeroed
// memory can pass for the right file.
constexpr RawFile raw_files[] = {
    {"dd.raw", 639680, 11, 0, nullptr},
    {"na_eka.raw", 319680, 12, 2, nullptr},
    {"na_toka.raw", 319680, 13, 3, nullptr},
    {"onnettomuus.raw", 639680, 14, 1, nullptr},
    {"paa.raw", 319680, 15, 4, nullptr},
    {"siunaus.raw", 319680, 16, 5, nullptr},
    {"ukko.raw", 319680, 17, 6, nullptr},
    {"ratas.raw", 65536, 18, -1, &assets::Data::disc_texture},
    {"kooste.raw", 21056, 19, -1, &assets::Data::strip_picture},
    {"molvaren.raw", 61440, 20, -1, &assets::Data::final_picture},
};

// Returns a reference into show::data, so it shows the block's state at the time it is read: call
// it after the load and before the release.
const assets::DataBlock& block_of(const RawFile& file) {
    return file.animation >= 0 ? show::data.animation[static_cast<std::size_t>(file.animation)]
                               : show::data.*file.picture;
}

// The smallest complete module the tests need, with one sample of 32 bytes. With the extra byte
// gone the image is exactly as long as the loader demands, so taking off one more byte makes it
// too short.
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

// ASSERT_NE needs a function returning void and leaves only this helper when it fails, so the
// caller's loop goes on to the next file. The first and last bytes stand for the whole fill.
void expect_block(const assets::DataBlock& block, std::size_t size, std::uint8_t fill, const char* what) {
    ASSERT_NE(block.bytes, nullptr) << what;
    EXPECT_EQ(block.size, size) << what;
    EXPECT_EQ(block.bytes[0], fill) << what;
    EXPECT_EQ(block.bytes[size - 1], fill) << what;
}

TEST(LoadAllData, CompleteSetLoadsEveryFileIntoItsBlock) {
    const fs::path dir = complete_set("complete");
    show::release_all_data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_all_data(dir.string()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const std::vector<std::uint8_t> module = small_module();
    // An assertion rather than an expectation, because the comparison below reads module.size()
    // bytes from the block and would run past a shorter one.
    ASSERT_EQ(show::data.module_image.size, module.size());
    EXPECT_TRUE(std::equal(module.begin(), module.end(), show::data.module_image.bytes));
    // Animation numbers do not follow the load order.
    for (const RawFile& file : raw_files) {
        expect_block(block_of(file), file.size, file.fill, file.name);
    }
    show::release_all_data();
}

// Every missing file counts once, is named on a line of its own, and leaves
// its block empty; the files after it in the load order still load.
TEST(LoadAllData, MissingFilesCountOnceEachAndTheOthersStillLoad) {
    const std::vector<std::string> cases[] = {
        {"paa.raw"},
        {"siunaus.raw", "molvaren.raw"},
        {"dd.raw", "na_eka.raw", "ratas.raw"},
    };
    for (const std::vector<std::string>& missing : cases) {
        SCOPED_TRACE(testing::PrintToString(missing));
        // Every file is written again in each round, so those removed for the previous case are
        // back.
        const fs::path dir = complete_set("missing");
        for (const std::string& name : missing) {
            fs::remove(dir / name);
        }
        // A block still filled from an earlier load would make the null check on a missing file's
        // block meaningless.
        show::release_all_data();
        testing::internal::CaptureStderr();
        EXPECT_EQ(show::load_all_data(dir.string()), static_cast<int>(missing.size()));
        const std::string err = testing::internal::GetCapturedStderr();
        // Exactly one line per missing file also proves that the files present caused no message.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(missing.size())) << err;
        for (const RawFile& file : raw_files) {
            if (std::find(missing.begin(), missing.end(), file.name) == missing.end()) {
                expect_block(block_of(file), file.size, file.fill, file.name);
                continue;
            }
            EXPECT_NE(err.find(std::string(file.name) + ": missing\n"), std::string::npos) << err;
            EXPECT_EQ(block_of(file).bytes, nullptr) << file.name;
        }
        show::release_all_data();
    }
}

TEST(LoadAllData, ModuleOneByteShortOfItsSampleDataIsRefused) {
    const fs::path dir = complete_set("short_module");
    std::vector<std::uint8_t> module = small_module();
    module.pop_back();
    write_file(dir / "tehas2.mod", module);
    show::release_all_data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_all_data(dir.string()), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The module is already cut here, so its own size is the short one and one more is the size
    // needed. The count of 1 above shows that the ten raw files still load.
    const std::string expected =
        "tehas2.mod: " + std::to_string(module.size()) + " bytes where " + std::to_string(module.size() + 1) +
        " are needed";
    EXPECT_NE(err.find(expected), std::string::npos) << err;
    EXPECT_EQ(show::data.module_image.bytes, nullptr);
    show::release_all_data();
}

}  // namespace
