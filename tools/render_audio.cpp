// molvaren-tool render-audio: plays a module through the show's own loader,
// player, mixer and fill routine (2,048-sample buffers, 50 ticks a second)
// and writes the sound as a 44,100 Hz 16-bit mono WAV file, or to standard
// output. The length follows the song-end rule of song.hpp, or --seconds.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "audio/output.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "interrupt.hpp"
#include "output_files.hpp"
#include "module_file.hpp"
#include "playback.hpp"
#include "player/player.hpp"
#include "progress.hpp"
#include "song.hpp"
#include "wav.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool render-audio";
// 20 buffers of 2,048 samples are about 0.93 s of sound between redraws.
constexpr int buffers_per_progress = 20;

// The song position after each tick, for --ticks.
std::vector<std::int32_t> tick_positions;

// The tick observer takes no argument, so the list lives at file level. An entry's index is its
// tick number, counted from the start of the rendering.
void log_tick() { tick_positions.push_back(player::pt_position()); }

std::string wav_limit_text() {
    return "a WAV file holds at most " + std::to_string(wav_max_samples) + " samples, " +
           clock_text(static_cast<double>(wav_max_samples / audio::output_rate_default), 0) + " of this sound";
}

void show_written(const Progress& progress, std::int64_t written, std::int64_t total) {
    const std::string text = clock_text(static_cast<double>(written) / audio::output_rate_default, 0) + " of " +
                             clock_text(static_cast<double>(total) / audio::output_rate_default, 0);
    // A total of 0 is replaced by 1, so the fraction is 0 and not a division by zero.
    show_progress(progress, static_cast<double>(written) / static_cast<double>(total > 0 ? total : 1), text.c_str());
}

// The ticks whose first sample lies in the written sound.
bool write_ticks(Output& ticks, std::int64_t samples) {
    // Rounds up, because a tick that has begun counts: 1,000 samples hold the starts of ticks 0
    // and 1, at samples 0 and 882. More ticks can be recorded than this, since whole buffers are
    // rendered and the last one is cut.
    const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(tick_positions.size()),
                                                      (samples + audio::tick_samples - 1) / audio::tick_samples);
    for (std::int64_t k = 0; k < count; ++k) {
        if (!print_output(ticks, "%lld\t%d\n", static_cast<long long>(k), tick_positions[static_cast<std::size_t>(k)])) {
            return false;
        }
    }
    return close_output(ticks);
}

}  // namespace

// Refuses bad requests first, then opens the outputs, renders buffer by buffer and closes. Once
// begin_outputs has run, each way out ends in keep_outputs, abandon_outputs or drop_outputs.
int run_render_audio(const RenderAudioOptions& render) {
    const std::string& module_path = render.module;
    const std::string& wav_path = render.wav;
    const std::string& ticks_path = render.ticks;
    const PlaybackOptions& options = render.playback;
    if (wav_path == "-" && isatty(STDOUT_FILENO) != 0) {
        return usage_error(command_name, "OUT is - but standard output is a terminal; redirect it to a file or a pipe");
    }
    // Compared as a double, before playback_samples converts the product to an integer, so a huge
    // number of seconds is refused while it can still be represented.
    if (options.seconds * audio::output_rate_default > static_cast<double>(wav_max_samples)) {
        return usage_error(command_name, "--seconds " + number_text(options.seconds) + " is too long: " +
                                    wav_limit_text());
    }

    std::vector<std::uint8_t> image;
    if (!read_module("render-audio", module_path, image)) {
        return exit_failure;
    }
    // Comes before check_playback, which needs the number of order entries found by the walk.
    const SongWatch song = walk_song(image, options.start, options.loops, false);
    if (!check_playback(command_name, options, song)) {
        return exit_usage;
    }
    const std::int64_t samples = playback_samples(options, song);
    // A time given with --seconds has passed the same limit above, so only a song's own length
    // with its repeats can fail here.
    if (samples > wav_max_samples) {
        return usage_error(command_name, "the song with " + std::to_string(options.loops) + " repeats lasts " +
                                    clock_text(static_cast<double>(samples) / audio::output_rate_default, 0) +
                                    ", too long: " + wav_limit_text());
    }
    // Every output is opened before the work starts, so that a name that
    // cannot be written stops it at once.
    begin_outputs(command_name);
    WavFile wav;
    Output ticks;
    if (!open_wav(wav, wav_path, samples) || (!ticks_path.empty() && !open_output(ticks, ticks_path))) {
        return abandon_outputs();
    }

    load_song(image.data(), options.start);
    // Emptied and hooked up before the first fill_buffer, so that entry 0 belongs to the first
    // tick rendered.
    tick_positions.clear();
    if (!ticks_path.empty()) {
        audio::output.tick_observer = log_tick;
    }
    const Gain gain = make_gain(options.gain_db);
    std::int64_t clipped = 0;
    const Progress progress = start_progress();

    std::array<std::int16_t, audio::buffer_samples> buffer{};
    std::int64_t written = 0;
    bool writing = true;
    // Ends when enough is written, when a write fails or when the user interrupts. `filled` counts
    // buffers, for the progress line only.
    for (std::int64_t filled = 0; written < samples && writing && !interrupted(); ++filled) {
        audio::fill_buffer(buffer);
        // Cuts the last buffer: 5,000 samples are written as 2,048, 2,048 and 904.
        const auto keep = static_cast<std::size_t>(std::min<std::int64_t>(audio::buffer_samples, samples - written));
        const std::span<std::int16_t> kept = std::span<std::int16_t>(buffer).first(keep);
        // Applied to the kept part alone, so `clipped` counts no sample that is cut off.
        clipped += apply_gain(gain, kept);
        writing = write_wav(wav, kept);
        written += static_cast<std::int64_t>(keep);
        if (filled % buffers_per_progress == 0) {
            show_written(progress, written, samples);
        }
    }
    // The loop redraws only on some buffers, so this brings the bar to its end after a full run.
    if (writing && !interrupted()) {
        show_written(progress, written, samples);
    }
    end_progress(progress);
    if (interrupted()) {
        const std::string at = clock_text(static_cast<double>(written) / audio::output_rate_default, 2);
        // What went to standard output cannot be taken back, so the message says that it is cut
        // short. A named file is dropped instead.
        if (wav_path == "-") {
            std::fflush(stdout);
            drop_outputs();
            std::fprintf(stderr, "%s: interrupted after %s of sound; the WAV on standard output is cut short\n",
                         command_name, at.c_str());
        } else {
            drop_outputs();
            std::fprintf(stderr, "%s: interrupted after %s of sound; removed the unfinished %s\n", command_name,
                         at.c_str(), wav_path.c_str());
        }
        return exit_interrupted;
    }
    // close_wav stands first so that it runs even after a failed write. The ticks are written only
    // if the sound is complete.
    const bool complete = close_wav(wav) && writing && (ticks_path.empty() || write_ticks(ticks, written));
    if (!complete || !keep_outputs()) {
        return abandon_outputs();
    }
    // Goes to standard error, because standard output may be carrying the WAV.
    std::fprintf(stderr, "%s: %s\n", command_name, playback_summary(options, song, samples).c_str());
    if (const std::string text = gain_summary(options, clipped, samples); !text.empty()) {
        std::fprintf(stderr, "%s: %s\n", command_name, text.c_str());
    }
    return 0;
}

}  // namespace tool
