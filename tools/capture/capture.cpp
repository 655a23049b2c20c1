// molvaren-tool capture: runs the whole show headless on its simulated clock
// (headless_run.hpp) and writes one line per scene update to updates.tsv and
// the sound to audio.wav; when asked, also every update's picture as a PGM
// file (recorder.hpp) and the presented picture with its palette and the
// sound as a video through ffmpeg (video.hpp).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
#include "progress.hpp"
#include "show/run_ahead.hpp"
#include "show/timeline.hpp"
#include "wav.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool capture";

std::FILE* open_output(const std::string& path, const char* mode) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", command_name, path.c_str(), std::strerror(errno));
    }
    return file;
}

void show_position(const Progress& progress, std::int32_t position) {
    const std::int32_t shown = std::clamp(position, 0, show::end_position);
    char text[48];
    std::snprintf(text, sizeof text, "position %4d of %d", shown, show::end_position);
    show_progress(progress, static_cast<double>(shown) / show::end_position, text);
}

// What a capture has made so far, for removing it when it is interrupted.
struct Made {
    std::string out_dir;
    bool made_out_dir = false;  // the directory did not exist before
    std::string frames_dir;
    bool made_frames_dir = false;
    std::string updates_path;
    std::string video_path;
};

// After Ctrl+C: stops the recorder, ffmpeg and the files, removes everything
// this capture wrote and says so. Returns the exit status.
int abandon_capture(const Made& made, Recorder& recorder, std::FILE* updates, HeadlessRun& run, Video* video,
                    std::int32_t position) {
    close_recorder(recorder);
    std::fclose(updates);
    discard_wav(run.sound);
    std::string removed = "updates.tsv, audio.wav";
    std::error_code error;
    std::filesystem::remove(made.updates_path, error);
    if (!made.frames_dir.empty()) {
        for (std::size_t index = 0; index < recorder.recorded; ++index) {
            char name[32];
            std::snprintf(name, sizeof name, "/%05zu.pgm", index);
            std::filesystem::remove(made.frames_dir + name, error);
        }
        removed += ", the " + std::to_string(recorder.recorded) + " frames written";
        if (made.made_frames_dir) {
            std::filesystem::remove(made.frames_dir, error);  // only when empty
        }
    }
    if (video != nullptr) {
        abandon_video(*video);
        std::filesystem::remove(made.video_path, error);
        removed += " and the unfinished video";
    }
    if (made.made_out_dir) {
        std::filesystem::remove(made.out_dir, error);  // only when empty
    }
    std::fprintf(stderr, "%s: interrupted at position %d; removed what this capture had made (%s)\n",
                 command_name, position, removed.c_str());
    return exit_interrupted;
}

}  // namespace

int capture_main(int argc, char** argv) {
    CLI::App app{"Run the whole show without a window on a simulated clock and record every scene update, the "
                 "sound and, if asked, the pictures and a video",
                 command_name};
    std::string data_dir;
    std::string out_dir;
    bool frames = false;
    std::string video_path;
    app.add_option("DATA_DIR", data_dir, "the directory with the eleven data files")->required();
    app.add_option("OUTDIR", out_dir, "where updates.tsv, audio.wav and frames/ go (made if missing)")->required();
    app.add_flag("--frames", frames, "also write every update's shown screen as OUTDIR/frames/NNNNN.pgm");
    int scale = 1;
    CLI::Option* video_option =
        app.add_option("--video", video_path,
                       "also record the presented picture with the sound through ffmpeg: FILE.mp4 (H.264 and AAC) or "
                       "FILE.webm (VP9 and Opus), 640 x 480")
            ->type_name("FILE");
    app.add_option("--scale", scale,
                   "with --video: enlarge the picture N times (1 to 4), every pixel an N x N block, the 4:3 picture "
                   "kept: 2 gives 1280 x 960, 4 gives 2560 x 1920")
        ->type_name("N")
        ->check(whole_number_between(1, largest_video_scale))
        ->needs(video_option);
    std::string start_text;
    app.add_option("--start", start_text,
                   "start at order entry ORDER (row ROW): the show is run ahead without writing anything to the first "
                   "update that reaches it, and recorded from there, each update with its index, position and time "
                   "in the whole show; audio.wav begins at that update's time")
        ->type_name("ORDER[:ROW]")
        ->excludes(video_option);
    if (int status = 0; !parse_arguments(app, argc, argv, status)) {
        return status;
    }
    show::StartPoint start;
    if (std::string problem; !start_text.empty() && !show::parse_start_point(start_text, start, problem)) {
        return usage_error(app, "--start " + problem);
    }

    Video video;
    const bool recording = !video_path.empty();
    if (recording && !prepare_video(video, video_path, scale, command_name)) {
        return 1;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(data_dir, error)) {
        std::fprintf(stderr, "%s: %s is not a directory with the show's data files\n", command_name, data_dir.c_str());
        return 1;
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
            return 1;
        }
        if (!reached) {
            return usage_error(app, "--start " + start_text + ": the show never gets there; it ends (or plays 30 "
                                    "minutes) first, having gone no further than " + show::reach_text(furthest));
        }
    }
    Made made{out_dir, !std::filesystem::exists(out_dir, error), out_dir + "/frames", false, out_dir + "/updates.tsv",
              video_path};
    std::filesystem::create_directories(out_dir, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make the output directory %s: %s\n", command_name, out_dir.c_str(),
                     error.message().c_str());
        return 1;
    }
    const std::string frames_dir = made.frames_dir;
    if (!frames) {
        made.frames_dir.clear();
    } else {
        made.made_frames_dir = !std::filesystem::exists(frames_dir, error);
        std::filesystem::create_directories(frames_dir, error);
        if (error) {
            std::fprintf(stderr, "%s: cannot make %s: %s\n", command_name, frames_dir.c_str(), error.message().c_str());
            return 1;
        }
    }

    const std::string& updates_path = made.updates_path;
    std::FILE* updates = open_output(updates_path, "w");
    if (updates == nullptr) {
        return 1;
    }
    if (!open_wav(run.sound, out_dir + "/audio.wav", command_name)) {
        std::fclose(updates);
        return 1;
    }
    write_wav(run.sound, pending_sound);
    catch_interrupts();
    Recorder recorder;
    start_recorder(recorder, updates, frames ? frames_dir : std::string(), command_name);

    const Progress progress = start_progress();
    const auto& wall_start = progress.start;
    if ((!ahead && !start_headless(run, data_dir, command_name)) || (recording && !start_video(video, out_dir))) {
        close_recorder(recorder);
        std::fclose(updates);
        close_wav(run.sound, command_name);
        return 1;
    }

    // Before the first update the show presents a black picture, plain ramp.
    const gfx::ScreenBuffer black{};
    const gfx::ScreenBuffer* presented = &black;
    int gain = show::timeline.palette_gain;
    int offset = show::timeline.palette_offset;
    // Started ahead, the first update is pending already.
    bool pending = ahead;
    while (!interrupted() && (std::exchange(pending, false) || next_update(run, command_name))) {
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
    if (interrupted()) {
        end_progress(progress);
        return abandon_capture(made, recorder, updates, run, recording ? &video : nullptr, run.position);
    }
    bool ok = show_ended();
    show_position(progress, run.position);
    end_progress(progress);
    // The last picture stays on screen until the sound written so far ends.
    if (recording) {
        write_video_until(video, run.sound.samples, *presented, gain, offset);
    }
    const double wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

    ok = close_recorder(recorder) && ok;
    const bool updates_failed = std::ferror(updates) != 0;
    if (std::fclose(updates) != 0 || updates_failed) {
        std::fprintf(stderr, "%s: writing %s failed\n", command_name, updates_path.c_str());
        ok = false;
    }
    ok = close_wav(run.sound, command_name) && ok;
    if (recording) {
        if (ok) {
            std::fprintf(stderr, "%s: finishing %s: the last pictures and the sound\n", command_name,
                         video.path.c_str());
            ok = finish_video(video, run.sound.path);
        } else {
            abandon_video(video);
        }
    }
    if (interrupted() && recording) {
        // The capture itself was complete; only the video was cut short.
        std::fprintf(stderr, "%s: interrupted while finishing the video; removed the unfinished %s "
                             "(updates.tsv and audio.wav are complete)\n",
                     command_name, video.path.c_str());
        return exit_interrupted;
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
    return ok ? 0 : 1;
}

}  // namespace tool
