// molvaren-tool play: plays a module live through the audio device with the
// show's player and mixer, showing order, row and time on one terminal line
// until Ctrl+C.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio/sdl_audio.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "module_file.hpp"
#include "player/player.hpp"

namespace tool {

namespace {

constexpr std::chrono::milliseconds refresh_interval{100};

std::atomic<bool> stop_requested{false};

void request_stop(int) { stop_requested.store(true); }

}  // namespace

int play_main(int argc, char** argv) {
    CLI::App app{"Play a module through the audio device with the show's player and mixer; Ctrl+C ends it",
                 "molvaren-tool play"};
    std::string module_path;
    app.add_option("MODULE", module_path, "the module to play")->required();
    if (int status = 0; !parse_arguments(app, argc, argv, status)) {
        return status;
    }

    // The image stays allocated until the end: the voices play out of it.
    std::vector<std::uint8_t> image;
    if (!read_module("play", module_path, image)) {
        return 1;
    }
    if (!audio::sdl_audio_start_library()) {
        return 1;
    }
    audio::pt_init();  // without a device it says so and plays on in silence
    player::pt_load(image.data());
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    audio::pt_start(player::ticks_per_second);

    const auto start = std::chrono::steady_clock::now();
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    while (!stop_requested.load()) {
        // order x 100 + row; a jump shows order -1, row 63 (-37) for a moment.
        const std::int32_t position = player::pt_position();
        const std::int32_t order = (position < 0 ? position - 99 : position) / 100;
        const std::int32_t row = position - order * 100;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int minutes = static_cast<int>(seconds) / 60;
        std::printf("%sorder %3d  row %2d  %3d:%04.1f%s", terminal ? "\r" : "", order, row,
                    minutes, seconds - 60.0 * minutes, terminal ? "   " : "\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(terminal ? refresh_interval : std::chrono::milliseconds(1000));
    }
    audio::sdl_audio_stop_library();
    if (terminal) {
        std::printf("\n");
    }
    return 0;
}

}  // namespace tool
