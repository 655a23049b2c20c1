// molvaren-tool render-audio: plays a module through the show's own loader,
// player, mixer and fill routine (2,048-sample buffers, 50 ticks a second)
// and writes the sound as a 44,100 Hz 16-bit mono WAV file.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "audio/mixer.hpp"
#include "audio/output.hpp"
#include "audio/voices.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "module_file.hpp"
#include "player/player.hpp"
#include "progress.hpp"
#include "wav.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool render-audio";
constexpr double longest_render_seconds = 600.0;  // a song that never comes back stops here

// What the tick observer sees of the song while a buffer is being filled.
struct RenderWatch {
    std::int64_t ticks = 0;                // ticks run so far
    std::int64_t return_tick = -1;         // first tick that began an order entry played before
    std::uint32_t entries_started = 0;     // the player's count at the previous tick
    std::array<bool, 256> played{};        // order entries begun so far
    std::vector<std::int32_t> positions;   // pt_position after each tick
};

RenderWatch watch;

void observe_tick() {
    if (player::state.entries_started != watch.entries_started) {
        watch.entries_started = player::state.entries_started;
        const std::uint32_t order = player::state.started_order;
        if (order < watch.played.size()) {
            if (watch.played[order] && watch.return_tick < 0) {
                watch.return_tick = watch.ticks;
            }
            watch.played[order] = true;
        }
    }
    watch.positions.push_back(player::pt_position());
    ++watch.ticks;
}

void show_seconds(double seconds, double total, bool known_total) {
    char text[48];
    std::snprintf(text, sizeof text, "%6.1f s%s", seconds, known_total ? "" : " (until the song repeats)");
    show_progress(seconds / total, text);
}

}  // namespace

int render_audio_main(int argc, char** argv) {
    CLI::App app{"Render a module through the show's player and mixer to a 44,100 Hz 16-bit mono WAV file",
                 command_name};
    std::string module_path;
    std::string wav_path;
    std::string ticks_path;
    double seconds = 0.0;
    app.add_option("MODULE", module_path, "the module to play")->required();
    app.add_option("OUT.wav", wav_path, "the WAV file to write")->required();
    app.add_option("--seconds", seconds,
                   "length of sound to write (default: until the song first returns to an order entry it has "
                   "played, at most 10 minutes)")
        ->check(CLI::PositiveNumber);
    app.add_option("--ticks", ticks_path, "write one line per tick: tick number, tab, song position");
    if (int status = 0; !parse_arguments(app, argc, argv, status)) {
        return status;
    }

    std::vector<std::uint8_t> image;
    if (!read_module("render-audio", module_path, image)) {
        return 1;
    }
    WavFile wav;
    if (!open_wav(wav, wav_path, command_name)) {
        return 1;
    }

    audio::load_for_mixing(image.data());
    audio::output.tick_observer = observe_tick;
    watch = {};

    const bool fixed_length = seconds > 0.0;
    const double limit_seconds = fixed_length ? seconds : longest_render_seconds;
    const auto limit = static_cast<std::int64_t>(limit_seconds * audio::output_rate_default);
    const bool progress = progress_wanted();

    std::array<std::int16_t, audio::buffer_samples> buffer{};
    std::int64_t written = 0;
    while (written < limit) {
        audio::fill_buffer(buffer);
        std::int64_t keep = std::min<std::int64_t>(audio::buffer_samples, limit - written);
        if (!fixed_length && watch.return_tick >= 0) {
            // Tick k starts at sample k x 882: end the sound where the song came back.
            keep = std::min(keep, watch.return_tick * audio::tick_samples - written);
        }
        write_wav(wav, std::span<const std::int16_t>(buffer).first(static_cast<std::size_t>(keep)));
        written += keep;
        if (progress && (written / audio::buffer_samples) % 20 == 0) {
            show_seconds(static_cast<double>(written) / audio::output_rate_default, limit_seconds, fixed_length);
        }
        if (!fixed_length && watch.return_tick >= 0) {
            break;
        }
    }
    if (progress) {
        show_seconds(static_cast<double>(written) / audio::output_rate_default, limit_seconds, fixed_length);
        end_progress();
    }
    if (!close_wav(wav, command_name)) {
        return 1;
    }

    if (!ticks_path.empty()) {
        std::FILE* ticks = std::fopen(ticks_path.c_str(), "w");
        if (ticks == nullptr) {
            std::perror(("molvaren-tool render-audio: cannot write " + ticks_path).c_str());
            return 1;
        }
        // The ticks whose first sample lies in the written sound.
        const std::int64_t tick_count =
            std::min<std::int64_t>(static_cast<std::int64_t>(watch.positions.size()), (written + audio::tick_samples - 1) / audio::tick_samples);
        for (std::int64_t k = 0; k < tick_count; ++k) {
            std::fprintf(ticks, "%lld\t%d\n", static_cast<long long>(k), watch.positions[static_cast<std::size_t>(k)]);
        }
        if (std::fclose(ticks) != 0) {
            std::fprintf(stderr, "molvaren-tool render-audio: writing %s failed\n", ticks_path.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace tool
