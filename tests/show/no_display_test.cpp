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
    // display; naming it makes the first case the same on every machine. The
    // second names a display where no server runs (no X socket for :87).
    struct Case {
        const char* environment;
        const char* message;
    } cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen",
         "molvaren: no display to open the window on (DISPLAY is not set"},
        {"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:87",
         "molvaren: no display to open the window on: tried :87 (DISPLAY), where no display server answered"},
    };
    for (const Case& c : cases) {
        if (std::string(c.environment).find(":87") != std::string::npos && fs::exists("/tmp/.X11-unix/X87")) {
            continue;  // a server runs there after all
        }
        const std::string run = "cd \"" + dir.string() + "\" && " + c.environment +
                                " SDL_AUDIODRIVER=dummy timeout 20 \"" + show.string() + "\" >out 2>err";
        const int status = std::system(run.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.environment;
        const std::string err = read_text(dir / "err");
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.environment << "\n" << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.environment << "\n" << err;
        EXPECT_EQ(read_text(dir / "out"), "") << c.environment;
    }
    fs::remove_all(dir);
}

}  // namespace
