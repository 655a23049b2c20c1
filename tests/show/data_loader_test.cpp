// Data files that are not what their names promise. A directory in place of
// a data file used to pass the open and then report its length as the
// largest long on ext4, which the loader tried to allocate.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "show/data.hpp"
#include "support/run_tool.hpp"

namespace {

namespace fs = std::filesystem;

using tool_test::fresh_dir;

// Loads `path` into a block holding a marker and returns what it printed; the
// load must fail and leave the block as it was.
std::string refused_load(const fs::path& path) {
    std::uint8_t marker = 7;
    assets::DataBlock block{&marker, 1};
    testing::internal::CaptureStderr();
    const int result = show::load_file(path.c_str(), block);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1) << path;
    EXPECT_EQ(block.bytes, &marker) << path;
    EXPECT_EQ(block.size, 1u) << path;
    return err;
}

TEST(DataLoader, DirectoryInPlaceOfAFileIsRefusedByName) {
    const fs::path dir = fresh_dir("directory");
    fs::create_directory(dir / "kooste.raw");
    const std::string err = refused_load(dir / "kooste.raw");
    EXPECT_EQ(err, (dir / "kooste.raw").string() + ": is a directory, not a file\n");
}

TEST(DataLoader, DirectoryCountsAsOneFailureAmongTheEleven) {
    const fs::path dir = fresh_dir("directory_set");
    fs::create_directory(dir / "dd.raw");
    testing::internal::CaptureStderr();
    EXPECT_EQ(show::load_all_data(dir.string()), 11);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("dd.raw: is a directory, not a file"), std::string::npos) << err;
    EXPECT_EQ(show::data.animation[0].bytes, nullptr);
}

// Sparse files: their length costs no disk space, and the loader must refuse
// them before it asks for the memory.
TEST(DataLoader, FilesAbove64MiBAreRefusedBeforeAllocating) {
    const fs::path dir = fresh_dir("sparse");
    const std::uintmax_t sizes[] = {(std::uintmax_t{64} << 20) + 1, std::uintmax_t{2} << 40};
    for (std::uintmax_t size : sizes) {
        const fs::path path = dir / ("sparse_" + std::to_string(size) + ".raw");
        { std::ofstream touch(path); }
        std::error_code error;
        fs::resize_file(path, size, error);
        if (error) {
            GTEST_SKIP() << "this file system cannot hold a sparse file of " << size << " bytes";
        }
        const std::string err = refused_load(path);
        EXPECT_EQ(err, path.string() + ": too large (" + std::to_string(size) +
                           " bytes; no data file of the show is above 67108864)\n");
        fs::remove(path);
    }
}

}  // namespace
