// molvaren-tool capture: runs the whole show headless on its simulated clock
// (headless_run.hpp) and writes one line per scene update to updates.tsv and
// the sound to audio.wav; when asked, also every update's picture as a PGM
// file (recorder.hpp) and the presented picture with its palette and the
// sound as a video through ffmpeg (video.hpp).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "capture/headless_run.hpp"
#include "capture/recorder.hpp"
#include "capture/video.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "interrupt.hpp"
#include "output_files.hpp"
#include "progress.hpp"
#include "show/run_ahead.hpp"
#include "show/timeline.hpp"
#include "wav.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool capture";

void show_position(const Progress& progress, std::int32_t position) {
    const std::int32_t shown = std::clamp(position, 0, show::end_position);
    char text[48];
    std::snprintf(text, sizeof text, "position %4d of %d", shown, show::end_position);
    show_progress(progress, static_cast<double>(shown) / show::end_position, text);
}

// After a failure or Ctrl+C: stops the recorder and ffmpeg, removes
// everything this capture wrote and says so.
void abandon_capture(Recorder& recorder, Video* video, const char* what, std::int32_t position) {
    close_recorder(recorder);
    if (video != nullptr) {
        abandon_video(*video);
    }
    const int removed = drop_outputs();
    std::fprintf(stderr, "%s: %s at position %d; removed what this capture had made (%d %s)\n", command_name,
                 what, position, removed, removed == 1 ? "file" : "files");
}

}  // namespace

int run_capture(const CaptureOptions& options) {
    const std::string& data_dir = options.data_dir;
    const std::string& out_dir = options.out_dir;
    const bool frames = options.frames;
    const std::string& video_path = options.video;
    const int scale = options.scale;
    const std::string& start_text = options.start;
    show::StartPoint start;
    if (std::string problem; !start_text.empty() && !show::parse_start_point(start_text, start, problem)) {
        return usage_error(command_name, "--start " + problem);
    }

    Video video;
    const bool recording = !video_path.empty();
    if (recording && !prepare_video(video, video_path, scale, command_name)) {
        return exit_failure;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(data_dir, error)) {
        std::fprintf(stderr, "%s: %s is not a directory with the show's data files\n", command_name, data_dir.c_str());
        return exit_failure;
    }
    // Run ahead to the start before anything is written, so that a start the
    // song never reaches leaves nothing behind.
    HeadlessRun run;
    std::vector<std::int16_t> pending_sound;
    const bool ahead = !start_text.empty();
    if (ahead) {
        bool reached = false;
        std::int32_t furthest = -1;
        if (!start_headless_at(run, data_dir, command_name, start, reached, pending_sound, furthest)) {
            return exit_failure;
        }
        if (!reached) {
            return usage_error(command_name, "--start " + start_text + ": the show never gets there; it ends (or plays 30 "
                                    "minutes) first, having gone no further than " + show::reach_text(furthest));
        }
    }
    const std::string frames_dir = out_dir + "/frames";
    begin_outputs(command_name);
    Output updates;
    if (!make_output_folder(out_dir) || (frames && !make_output_folder(frames_dir)) ||
        !open_output(updates, out_dir + "/updates.tsv") || !open_wav(run.sound, out_dir + "/audio.wav") ||
        !write_wav(run.sound, pending_sound)) {
        return abandon_outputs();
    }
    Recorder recorder;
    start_recorder(recorder, updates, frames ? frames_dir : std::string());

    const Progress progress = start_progress();
    const auto& wall_start = progress.start;
    const bool started = ahead || start_headless(run, data_dir, command_name);
    // The pictures' scratch file goes beside the video, so that a disk too
    // small for the video stops the capture at once, not after the whole show.
    const std::string video_dir = std::filesystem::path(video_path).parent_path().string();
    if (!started || (recording && !start_video(video, video_dir.empty() ? "." : video_dir))) {
        end_progress(progress);
        close_recorder(recorder);
        const int removed = drop_outputs();
        std::fprintf(stderr, "%s: removed what this capture had made (%d %s)\n", command_name, removed,
                     removed == 1 ? "file" : "files");
        return exit_failure;
    }

    // Before the first update the show presents a black picture, plain ramp.
    const gfx::ScreenBuffer black{};
    const gfx::ScreenBuffer* presented = &black;
    int gain = show::timeline.palette_gain;
    int offset = show::timeline.palette_offset;
    // The first write that fails ends the capture. Started ahead, the first
    // update is pending already.
    const auto writing = [&] { return !output_failed() && !(recording && video.write_failed); };
    bool pending = ahead;
    while (!interrupted() && writing() && (std::exchange(pending, false) || next_update(run, command_name))) {
        // Everything presented before this update's time.
        if (recording) {
            write_video_until(video, update_sample(run), *presented, gain, offset);
        }
        const Update update = draw_update(run);
        presented = &show::shown_picture();
        gain = update.gain;
        offset = update.offset;
        queue_record(recorder, update, *presented);
        if (update.index % 25 == 0) {
            show_position(progress, update.position);
        }
    }
    if (interrupted() || !writing() || !show_ended()) {
        end_progress(progress);
        if (recording && video.write_failed && !output_failed()) {
            std::fprintf(stderr, "%s: ffmpeg stopped taking the pictures for %s (its messages are above)\n",
                         command_name, video_path.c_str());
        }
        abandon_capture(recorder, recording ? &video : nullptr, interrupted() ? "interrupted" : "stopped",
                        run.position);
        return interrupted() ? exit_interrupted : exit_failure;
    }
    show_position(progress, run.position);
    end_progress(progress);
    // The last picture stays on screen until the sound written so far ends.
    if (recording) {
        write_video_until(video, run.sound.samples, *presented, gain, offset);
    }
    const double wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

    bool ok = close_recorder(recorder);
    ok = close_output(updates) && ok;
    ok = close_wav(run.sound) && ok;
    if (recording) {
        if (ok) {
            std::fprintf(stderr, "%s: finishing %s: the last pictures and the sound\n", command_name,
                         video.path.c_str());
            ok = finish_video(video, run.sound.output.temporary);
        } else {
            abandon_video(video);
        }
    }
    if (!ok || interrupted() || !keep_outputs()) {
        const int removed = drop_outputs();
        std::fprintf(stderr, "%s: %s; removed what this capture had made (%d %s)\n", command_name,
                     interrupted() ? "interrupted while finishing the video" : "the capture failed", removed,
                     removed == 1 ? "file" : "files");
        return interrupted() ? exit_interrupted : exit_failure;
    }
    timespec main_cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &main_cpu);
    timespec process_cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process_cpu);
    std::fprintf(stderr, "%s: %lld updates, %.1f s of show in %.2f s (processor time %.2f s, %.2f s of it on this thread)\n",
                 command_name, static_cast<long long>(run.updates),
                 static_cast<double>(run.sound.samples) / audio::output_rate_default, wall_seconds,
                 static_cast<double>(process_cpu.tv_sec) + 1e-9 * static_cast<double>(process_cpu.tv_nsec),
                 static_cast<double>(main_cpu.tv_sec) + 1e-9 * static_cast<double>(main_cpu.tv_nsec));
    report_fill_times(run, command_name);
    return 0;
}

}  // namespace tool
