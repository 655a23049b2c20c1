// molvaren-tool play: plays a module live through the sound device with the
// show's player and mixer, showing order, row, time and total on one
// terminal line, until the song ends by the rule of song.hpp (or after
// --seconds, or on Ctrl+C).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "audio/output.hpp"
#include "audio/sdl_audio.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "interrupt.hpp"
#include "module_file.hpp"
#include "playback.hpp"
#include "player/player.hpp"
#include "progress.hpp"
#include "song.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool play";
constexpr std::chrono::milliseconds poll_interval{50};
constexpr std::chrono::milliseconds terminal_refresh{100};
constexpr std::chrono::milliseconds log_refresh{1000};  // one line a second when not on a terminal
// After the last sample has been handed over, the device still plays what
// it holds: about two buffers.
constexpr std::chrono::milliseconds drain_time{150};
constexpr std::int32_t not_started = std::numeric_limits<std::int32_t>::min();

// The playing song. The plain fields belong to the audio thread once
// playback starts; the atomics are what the main thread reads.
struct Playing {
    std::int64_t total_samples = 0;   // the length to play
    Gain gain;
    std::int64_t ticks = 0;           // ticks run so far
    std::int64_t filled = 0;          // samples handed to the device so far
    std::int64_t clipped_count = 0;
    std::atomic<std::int32_t> position{not_started};  // of the latest tick within the length
    std::atomic<std::int64_t> played{0};              // samples of the length handed over
    std::atomic<std::int64_t> clipped{0};
};

Playing playing;

// After each tick: its position is shown if the tick begins within the length.
void on_tick() {
    if (playing.ticks * audio::tick_samples < playing.total_samples) {
        playing.position.store(player::pt_position(), std::memory_order_release);
    }
    ++playing.ticks;
}

// Each buffer: the gain within the length, silence past it.
void on_buffer(std::span<std::int16_t> buffer) {
    const std::int64_t room = std::clamp<std::int64_t>(playing.total_samples - playing.filled, 0,
                                                       static_cast<std::int64_t>(buffer.size()));
    const auto keep = static_cast<std::size_t>(room);
    playing.clipped_count += apply_gain(playing.gain, buffer.first(keep));
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(keep), buffer.end(), std::int16_t{0});
    playing.filled += static_cast<std::int64_t>(buffer.size());
    playing.clipped.store(playing.clipped_count, std::memory_order_release);
    playing.played.store(std::min(playing.filled, playing.total_samples), std::memory_order_release);
}

std::string position_line(std::int32_t position, std::int64_t played) {
    const std::string time = clock_text(static_cast<double>(played) / audio::output_rate_default, 1) + " / " +
                             clock_text(static_cast<double>(playing.total_samples) / audio::output_rate_default, 1);
    char text[96];
    if (position == not_started) {
        std::snprintf(text, sizeof text, "starting             %s", time.c_str());
    } else {
        const std::int32_t order = order_of(position);
        std::snprintf(text, sizeof text, "order %3d  row %2d   %s", order, position - order * 100, time.c_str());
    }
    return text;
}

// The sound libraries under the media library (ALSA, PulseAudio) print their
// own diagnostics on standard error while they look for a device; what
// matters, the command says itself. Runs `work` with standard error sent to
// /dev/null.
template <typename Work>
void without_library_noise(Work work) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
        dup2(null, STDERR_FILENO);
    }
    work();
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (null >= 0) {
        close(null);
    }
}

}  // namespace

int run_play(const PlayOptions& play) {
    const std::string& module_path = play.module;
    const PlaybackOptions& options = play.playback;
    // The image stays allocated until the end: the voices play out of it.
    std::vector<std::uint8_t> image;
    if (!read_module("play", module_path, image)) {
        return exit_failure;
    }
    const SongWatch song = walk_song(image, options.start, options.loops, false);
    if (!check_playback(command_name, options, song)) {
        return exit_usage;
    }
    bool started = false;
    bool opened = false;
    load_song(image.data(), options.start);
    without_library_noise([&] {
        started = audio::sdl_audio_start_library(command_name);
        opened = started && audio::sdl_audio_open(audio::output_rate_default) != 0;
    });
    if (!started) {
        std::fprintf(stderr, "%s: cannot start the media library's audio: %s\n", command_name,
                     audio::sdl_audio_error());
        return exit_failure;
    }
    if (!opened) {
        std::fprintf(stderr,
                     "%s: no sound device to play on (%s); to hear the song, write it to a file with "
                     "molvaren-tool render-audio %s OUT.wav\n",
                     command_name, audio::sdl_audio_error(), module_path.c_str());
        audio::sdl_audio_stop_library();
        return exit_failure;
    }
    playing.total_samples = playback_samples(options, song);
    playing.gain = make_gain(options.gain_db);
    audio::output.tick_observer = on_tick;
    audio::sdl_audio_set_buffer_observer(on_buffer);
    catch_interrupts();
    audio::pt_start(player::ticks_per_second);

    const bool terminal = isatty(STDOUT_FILENO) != 0;
    const auto refresh = terminal ? terminal_refresh : log_refresh;
    auto next_line = std::chrono::steady_clock::now();
    bool finished = false;
    while (!interrupted() && !finished) {
        const std::int64_t played = playing.played.load(std::memory_order_acquire);
        finished = played >= playing.total_samples;
        if (finished || std::chrono::steady_clock::now() >= next_line) {
            const std::string line = position_line(playing.position.load(std::memory_order_acquire), played);
            std::printf(terminal ? "\r%s\033[K" : "%s\n", line.c_str());
            std::fflush(stdout);
            next_line += refresh;
        }
        if (!finished) {
            std::this_thread::sleep_for(poll_interval);
        }
    }
    if (finished) {
        std::this_thread::sleep_for(drain_time);
    }
    const std::int64_t played = playing.played.load(std::memory_order_acquire);
    audio::sdl_audio_stop_library();
    if (terminal) {
        std::printf("\n");
    }
    if (finished) {
        std::printf("%s\n", playback_summary(options, song, played).c_str());
    } else {
        std::printf("stopped at %s; the song %s\n",
                    clock_text(static_cast<double>(played) / audio::output_rate_default, 2).c_str(),
                    ending_text(song).c_str());
    }
    if (const std::string text = gain_summary(options, playing.clipped.load(), played); !text.empty()) {
        std::printf("%s\n", text.c_str());
    }
    return 0;
}

}  // namespace tool
