// The show without a display: the media library would fall back to drawing
// off screen and play the music with nothing to see. The show says so and
// stops before it starts the music.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(NoDisplay, OffscreenFallbackIsRefusedWithAMessage) {
    const fs::path show = fs::path(MOLVAREN_BINARY_DIR) / "molvaren";
    if (!fs::exists(show)) {
        GTEST_SKIP() << show << " has not been built";
    }
    const fs::path dir = fs::temp_directory_path() / "molvaren_hardening_no_display";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A complete, valid data set, so that only the display is missing.
    const std::string make_data = "bash -c 'source \"" MOLVAREN_SOURCE_DIR
                                  "/tests/scripts/lib/data_set.bash\" && make_data_set \"" +
                                  dir.string() + "\"'";
    ASSERT_EQ(std::system(make_data.c_str()), 0);

    // The offscreen driver is what the media library takes when it finds no
    // display; naming it makes the test the same on every machine.
    const std::string run = "cd \"" + dir.string() +
                            "\" && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 20 \"" +
                            show.string() + "\" >out 2>err";
    const int status = std::system(run.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string err = read_text(dir / "err");
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("molvaren: no display to open the window on"), std::string::npos) << err;
    EXPECT_EQ(read_text(dir / "out"), "");
    fs::remove_all(dir);
}

}  // namespace
