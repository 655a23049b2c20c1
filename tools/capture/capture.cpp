// molvaren-tool capture: runs the whole show without a window, on a simulated
// clock, through the show's own start-up, tables, timeline, scenes, player,
// mixer and fill routine. Every run gives the same bytes on every machine:
//
//   - the fill routine is called with 2,048-sample buffers back to back, as the
//     audio device would call it;
//   - tick k begins at sample k x 882 (k x 20 ms); the frame clock starts at
//     the first tick whose song position releases the show's start-up wait;
//   - the show's own frame clock then runs on the ticks' times, so scene
//     updates fall every two 20 ms periods, and each update sees the position
//     the last tick that began at or before its time left behind;
//   - the capture ends at the update where the timeline ends the show.
//
// It writes one line per update to updates.tsv, the sound to audio.wav and,
// when asked, every update's picture as a PGM file and the presented picture
// with its palette and the sound as a video through ffmpeg.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/output.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "wav.hpp"
#include "gfx/screen_buffer.hpp"
#include "player/player.hpp"
#include "show/data.hpp"
#include "show/present.hpp"
#include "show/tables.hpp"
#include "show/timeline.hpp"

extern char** environ;

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool capture";

constexpr int video_fps = 25;
constexpr int frame_samples = audio::output_rate_default / video_fps;  // 1,764 samples, 40 ms
static_assert(frame_samples == 2 * audio::tick_samples);
// A song that never reaches the end is cut off after this much sound.
constexpr std::int64_t longest_show_ticks = std::int64_t{30} * 60 * player::ticks_per_second;  // 30 minutes
constexpr double buffer_budget_ms = 1000.0 * audio::buffer_samples / audio::output_rate_default;  // 46.4 ms
constexpr int video_frame_bytes = show::window_width * show::window_height;

// 64-bit FNV-1a.
constexpr std::uint64_t fnv_offset_basis = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t hash = fnv_offset_basis;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * fnv_prime;
    }
    return hash;
}

// The song position after each tick, by tick number, filled by the tick
// observer while the fill routine runs.
struct TickLog {
    std::vector<std::int32_t> positions;
};

TickLog tick_log;

void log_tick() { tick_log.positions.push_back(player::pt_position()); }

// The sound as it leaves the fill routine, with the time each call took.
struct Sound {
    std::FILE* wav = nullptr;
    std::string path;
    std::int64_t samples = 0;
    std::vector<double> wall_ms;  // each call's time on the wall clock
    std::vector<double> cpu_ms;   // and as processor time
    bool write_failed = false;
};

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

// One device buffer through the show's fill routine, timed, and into the WAV.
// The time is taken twice: on the wall clock, and as this thread's processor
// time, which leaves out the time other programs held the processor.
void fill_next_buffer(Sound& sound) {
    std::array<std::int16_t, audio::buffer_samples> buffer{};
    const double cpu_start = thread_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    audio::fill_buffer(buffer);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const double cpu_took = thread_cpu_ms() - cpu_start;
    sound.wall_ms.push_back(took.count());
    sound.cpu_ms.push_back(cpu_took);

    std::array<std::uint8_t, 2 * audio::buffer_samples> bytes{};
    for (std::size_t k = 0; k < buffer.size(); ++k) {
        put_le(&bytes[2 * k], static_cast<std::uint16_t>(buffer[k]), 2);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), sound.wav) != bytes.size()) {
        sound.write_failed = true;
    }
    sound.samples += audio::buffer_samples;
}

// Runs the fill routine until tick `tick` has begun.
void run_until_tick(Sound& sound, std::int64_t tick) {
    while (static_cast<std::int64_t>(tick_log.positions.size()) <= tick) {
        fill_next_buffer(sound);
    }
}

// The fill routine's time per buffer against the 46.4 ms the buffer lasts.
// On a busy machine the wall clock also counts the time other programs held
// the processor, and the processor-time clock of a virtual machine can run
// ahead of the wall clock; the lesser of the two is the closer to the work
// done, and its worst over the whole song is the figure that matters.
void report_fill_times(const Sound& sound) {
    const std::size_t calls = sound.cpu_ms.size();
    if (calls == 0) {
        return;
    }
    std::vector<double> least(calls);
    for (std::size_t i = 0; i < calls; ++i) {
        least[i] = std::min(sound.wall_ms[i], sound.cpu_ms[i]);
    }
    const auto worst = std::max_element(least.begin(), least.end());
    const double worst_ms = *worst;
    const std::ptrdiff_t worst_call = worst - least.begin();
    std::sort(least.begin(), least.end());
    std::fprintf(stderr,
                 "%s: audio fill over %zu buffers: worst %.3f ms (buffer %td), %.2f %% of the %.1f ms a buffer "
                 "lasts; 99.9th percentile %.3f ms, median %.4f ms; worst on the wall clock alone %.3f ms, in "
                 "processor time alone %.3f ms\n",
                 command_name, calls, worst_ms, worst_call, 100.0 * worst_ms / buffer_budget_ms, buffer_budget_ms,
                 least[calls * 999 / 1000], least[calls / 2],
                 *std::max_element(sound.wall_ms.begin(), sound.wall_ms.end()),
                 *std::max_element(sound.cpu_ms.begin(), sound.cpu_ms.end()));
}

// --- video ---------------------------------------------------------------

enum class VideoKind { mp4, webm };

struct Video {
    std::string path;
    VideoKind kind = VideoKind::mp4;
    std::string picture_path;  // the pictures alone, before the sound is added
    std::string ffmpeg;
    int pipe = -1;  // ffmpeg's standard input
    pid_t encoder = -1;
    std::int64_t frames = 0;
    std::array<std::uint8_t, video_frame_bytes> indices{};  // the window surface, bars included
    std::array<std::uint8_t, video_frame_bytes> grey{};     // the same after the palette
    bool write_failed = false;
};

// The full path of `name` in PATH, or an empty string.
std::string find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        std::size_t to = dirs.find(':', from);
        if (to == std::string::npos) {
            to = dirs.size();
        }
        std::string dir = dirs.substr(from, to - from);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        from = to + 1;
    }
    return {};
}

// Starts `args` with `input` (or nothing) as its standard input. -1 on failure.
pid_t spawn(const std::vector<std::string>& args, int input) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot start %s: %s\n", command_name, argv[0], std::strerror(error));
        return -1;
    }
    return pid;
}

// Waits for `pid`; true when it exited with status 0.
bool finished_well(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first pass encodes the pictures alone, fed as raw 8-bit grey frames;
// the second adds the sound from audio.wav once it is complete.
bool start_video(Video& video) {
    const std::string size = std::to_string(show::window_width) + "x" + std::to_string(show::window_height);
    std::vector<std::string> args = {video.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "gray", "-s", size,
                                     "-r", std::to_string(video_fps), "-i", "pipe:0"};
    if (video.kind == VideoKind::mp4) {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"});
    } else {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "4",
                                 "-row-mt", "1", "-pix_fmt", "yuv420p"});
    }
    args.push_back(video.picture_path);
    int ends[2];
    if (pipe(ends) != 0) {
        std::fprintf(stderr, "%s: cannot make a pipe to ffmpeg: %s\n", command_name, std::strerror(errno));
        return false;
    }
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    video.encoder = spawn(args, ends[0]);
    close(ends[0]);
    if (video.encoder < 0) {
        close(ends[1]);
        return false;
    }
    video.pipe = ends[1];
    return true;
}

// Presents `screen` on a 640 x 480 surface as the show does, applies the
// palette in force and hands the frame to ffmpeg.
void write_video_frame(Video& video, const gfx::ScreenBuffer& screen, int gain, int offset) {
    show::present_frame(screen, video.indices.data(), show::window_width);
    show::GreyPalette palette{};
    show::fill_grey_ramp(palette, gain, offset);
    for (std::size_t i = 0; i < video.indices.size(); ++i) {
        video.grey[i] = palette[video.indices[i]].r;
    }
    std::size_t done = 0;
    while (!video.write_failed && done < video.grey.size()) {
        const ssize_t wrote = write(video.pipe, video.grey.data() + done, video.grey.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            video.write_failed = true;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    ++video.frames;
}

bool finish_video(Video& video, const std::string& wav_path) {
    close(video.pipe);
    video.pipe = -1;
    const bool pictures_ok = finished_well(video.encoder) && !video.write_failed;
    if (!pictures_ok) {
        std::fprintf(stderr, "%s: ffmpeg could not encode the pictures into %s (its messages are above)\n",
                     command_name, video.picture_path.c_str());
        std::remove(video.picture_path.c_str());
        return false;
    }
    std::vector<std::string> args = {video.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                     "-i", video.picture_path, "-i", wav_path, "-map", "0:v", "-map", "1:a",
                                     "-c:v", "copy"};
    if (video.kind == VideoKind::mp4) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"});
    } else {
        args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k"});
    }
    args.push_back(video.path);
    const pid_t muxer = spawn(args, -1);
    const bool ok = muxer >= 0 && finished_well(muxer);
    std::remove(video.picture_path.c_str());
    if (!ok) {
        std::fprintf(stderr, "%s: ffmpeg could not write %s (its messages are above)\n", command_name,
                     video.path.c_str());
    }
    return ok;
}

// --- the run ---------------------------------------------------------------

void show_progress(std::int32_t position) {
    constexpr int width = 40;
    const int clamped = std::clamp(position, 0, show::end_position);
    const int filled = width * clamped / show::end_position;
    std::fprintf(stderr, "\r[%.*s%*s] position %4d of %d", filled, "########################################",
                 width - filled, "", clamped, show::end_position);
}

bool write_pgm(const std::string& path, const std::array<std::uint8_t, gfx::visible_bytes>& picture) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", command_name, path.c_str(), std::strerror(errno));
        return false;
    }
    std::fprintf(file, "P5\n%d %d\n255\n", gfx::screen_width, gfx::visible_rows);
    bool ok = std::fwrite(picture.data(), 1, picture.size(), file) == picture.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: writing %s failed\n", command_name, path.c_str());
    }
    return ok;
}

std::FILE* open_output(const std::string& path, const char* mode) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", command_name, path.c_str(), std::strerror(errno));
    }
    return file;
}

// The record of the updates: the line in updates.tsv and, with --frames, the
// PGM file. Hashing a picture byte by byte cannot be split up, and takes about
// as long as drawing it, so a second thread does this work on copies of the
// pictures while the show goes on.
struct UpdateRecord {
    std::int64_t index;
    std::int32_t position, frame_time, anim_advance;
    bool aux;
    int gain, offset;
    std::array<std::uint8_t, gfx::visible_bytes> picture;
};

constexpr std::size_t record_slots = 32;

struct Recorder {
    std::FILE* updates = nullptr;
    std::string frames_dir;  // empty: no frames
    std::vector<UpdateRecord> slots = std::vector<UpdateRecord>(record_slots);
    std::size_t queued = 0;    // records handed over, ever
    std::size_t recorded = 0;  // records written, ever
    bool closing = false;
    bool failed = false;  // a frame could not be written (said on standard error)
    std::mutex lock;
    std::condition_variable has_work, has_room;
    std::thread worker;
};

void write_record(Recorder& recorder, const UpdateRecord& r) {
    std::fprintf(recorder.updates, "%lld\t%d\t%d\t%d\t%s\t%d\t%d\t%016llx\n", static_cast<long long>(r.index),
                 r.position, r.frame_time, r.anim_advance, r.aux ? "aux" : "main", r.gain, r.offset,
                 static_cast<unsigned long long>(fnv1a(r.picture.data(), r.picture.size())));
    if (!recorder.frames_dir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05lld.pgm", static_cast<long long>(r.index));
        if (!write_pgm(recorder.frames_dir + name, r.picture)) {
            std::lock_guard<std::mutex> hold(recorder.lock);
            recorder.failed = true;
        }
    }
}

void run_recorder(Recorder& recorder) {
    while (true) {
        std::unique_lock<std::mutex> hold(recorder.lock);
        recorder.has_work.wait(hold, [&] { return recorder.recorded < recorder.queued || recorder.closing; });
        if (recorder.recorded == recorder.queued) {
            return;  // closing, and everything written
        }
        const UpdateRecord& record = recorder.slots[recorder.recorded % record_slots];
        hold.unlock();
        write_record(recorder, record);
        hold.lock();
        ++recorder.recorded;
        recorder.has_room.notify_one();
    }
}

// Hands over one update's record; waits while every slot is still in use.
void queue_record(Recorder& recorder, std::int64_t index, std::int32_t position, const show::FrameClock& clock,
                  bool aux, int gain, int offset, const gfx::ScreenBuffer& shown) {
    std::unique_lock<std::mutex> hold(recorder.lock);
    recorder.has_room.wait(hold, [&] { return recorder.queued - recorder.recorded < record_slots; });
    UpdateRecord& r = recorder.slots[recorder.queued % record_slots];
    hold.unlock();
    r.index = index;
    r.position = position;
    r.frame_time = clock.frame_time;
    r.anim_advance = clock.anim_advance;
    r.aux = aux;
    r.gain = gain;
    r.offset = offset;
    std::copy_n(shown.begin(), gfx::visible_bytes, r.picture.begin());
    hold.lock();
    ++recorder.queued;
    recorder.has_work.notify_one();
}

// Writes what is still queued and stops the thread. False when a frame failed.
bool close_recorder(Recorder& recorder) {
    {
        std::lock_guard<std::mutex> hold(recorder.lock);
        recorder.closing = true;
    }
    recorder.has_work.notify_one();
    recorder.worker.join();
    return !recorder.failed;
}

// The show's start-up without media library, window or device: the data,
// the tables, the voices through the mixer's own driver, the module, and the
// tick rate that pt_start would set.
bool start_show(const std::string& data_dir) {
    const int failures = show::load_all_data(data_dir);
    if (failures != 0) {
        std::fprintf(stderr, "%s: %d of the 11 data files in %s could not be loaded (reasons above)\n", command_name,
                     failures, data_dir.c_str());
        return false;
    }
    show::build_tables();
    if (audio::load_for_mixing(show::data.module_image.bytes) == 0) {
        std::fprintf(stderr, "%s: %s/tehas2.mod: %s\n", command_name, data_dir.c_str(), player::state.last_error);
        return false;
    }
    audio::output.tick_observer = log_tick;
    return true;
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
    app.add_option("--video", video_path,
                   "also record the presented picture with the sound through ffmpeg: FILE.mp4 (H.264 and AAC) or "
                   "FILE.webm (VP9 and Opus)");
    if (int status = 0; !parse_arguments(app, argc, argv, status)) {
        return status;
    }

    Video video;
    const bool recording = !video_path.empty();
    if (recording) {
        const std::filesystem::path path(video_path);
        const std::string extension = path.extension().string();
        if (extension == ".mp4") {
            video.kind = VideoKind::mp4;
        } else if (extension == ".webm") {
            video.kind = VideoKind::webm;
        } else {
            std::fprintf(stderr, "%s: --video %s: the file name must end in .mp4 or .webm\n", command_name,
                         video_path.c_str());
            return 1;
        }
        video.ffmpeg = find_program("ffmpeg");
        if (video.ffmpeg.empty()) {
            std::fprintf(stderr,
                         "%s: --video needs ffmpeg, which is not on the PATH (on Debian: apt-get install ffmpeg)\n",
                         command_name);
            return 1;
        }
        video.path = video_path;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(data_dir, error)) {
        std::fprintf(stderr, "%s: %s is not a directory with the show's data files\n", command_name, data_dir.c_str());
        return 1;
    }
    std::filesystem::create_directories(out_dir, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make the output directory %s: %s\n", command_name, out_dir.c_str(),
                     error.message().c_str());
        return 1;
    }
    const std::string frames_dir = out_dir + "/frames";
    if (frames) {
        std::filesystem::create_directories(frames_dir, error);
        if (error) {
            std::fprintf(stderr, "%s: cannot make %s: %s\n", command_name, frames_dir.c_str(), error.message().c_str());
            return 1;
        }
    }

    const std::string updates_path = out_dir + "/updates.tsv";
    std::FILE* updates = open_output(updates_path, "w");
    if (updates == nullptr) {
        return 1;
    }
    Sound sound;
    sound.path = out_dir + "/audio.wav";
    sound.wav = open_output(sound.path, "wb");
    if (sound.wav == nullptr) {
        std::fclose(updates);
        return 1;
    }
    std::fwrite(wav_header(0).data(), 1, wav_header_bytes, sound.wav);
    std::fprintf(updates, "index\tposition\tframe_time\tanim_advance\tshown\tpalette_gain\tpalette_offset\thash\n");

    // The show never seeds the C library's generator; seed 1 is that state.
    std::srand(1);
    const auto wall_start = std::chrono::steady_clock::now();
    if (!start_show(data_dir)) {
        std::fclose(updates);
        std::fclose(sound.wav);
        return 1;
    }
    tick_log.positions.reserve(static_cast<std::size_t>(longest_show_ticks) + 8);
    sound.wall_ms.reserve(static_cast<std::size_t>(longest_show_ticks));
    sound.cpu_ms.reserve(static_cast<std::size_t>(longest_show_ticks));

    if (recording) {
        std::signal(SIGPIPE, SIG_IGN);  // a failing ffmpeg is reported, not fatal
        video.picture_path = out_dir + "/video-pictures" + std::filesystem::path(video_path).extension().string();
        if (!start_video(video)) {
            std::fclose(updates);
            std::fclose(sound.wav);
            return 1;
        }
    }
    Recorder recorder;
    recorder.updates = updates;
    recorder.frames_dir = frames ? frames_dir : std::string();
    recorder.worker = std::thread(run_recorder, std::ref(recorder));
    const bool progress = isatty(STDERR_FILENO) != 0;

    // The start-up wait: the clock starts at the tick that begins the first row.
    std::int64_t start_tick = -1;
    for (std::int64_t k = 0; start_tick < 0 && k < longest_show_ticks; ++k) {
        run_until_tick(sound, k);
        const auto waited_ms = static_cast<std::uint32_t>(k * player::tick_ms);
        if (show::start_wait_over(tick_log.positions[static_cast<std::size_t>(k)], waited_ms)) {
            start_tick = k;
        }
    }

    bool ok = start_tick >= 0;
    std::int64_t index = 0;
    std::int64_t next_video_frame = 0;
    std::int32_t position = 0;
    // Before the first update the show presents a black picture, plain ramp.
    const gfx::ScreenBuffer black{};
    const gfx::ScreenBuffer* presented = &black;
    int gain = show::timeline.palette_gain;
    int offset = show::timeline.palette_offset;
    const auto emit_video_until = [&](std::int64_t sample) {
        for (; recording && next_video_frame * frame_samples < sample; ++next_video_frame) {
            write_video_frame(video, *presented, gain, offset);
        }
    };

    show::FrameClock clock{static_cast<std::uint32_t>(start_tick * player::tick_ms), 0, 0, 0};
    for (std::int64_t k = start_tick + 1; ok && !show::timeline.end_requested; ++k) {
        if (k >= longest_show_ticks) {
            std::fprintf(stderr, "\n%s: the song did not reach position %d within 30 minutes (last position %d)\n",
                         command_name, show::end_position, position);
            ok = false;
            break;
        }
        if (!show::tick_frame_clock(clock, static_cast<std::uint32_t>(k * player::tick_ms))) {
            continue;
        }
        run_until_tick(sound, k);
        // Everything presented before this update's time.
        emit_video_until(k * audio::tick_samples);
        position = tick_log.positions[static_cast<std::size_t>(k)];
        show::update_timeline(position, clock.frame_time, clock.anim_advance);

        const gfx::ScreenBuffer& shown = show::shown_picture();
        const bool aux = &shown == &show::screens.aux_screen;
        presented = &shown;
        gain = show::timeline.palette_gain;
        offset = show::timeline.palette_offset;
        queue_record(recorder, index, position, clock, aux, gain, offset, shown);
        if (progress && index % 25 == 0) {
            show_progress(position);
        }
        ++index;
    }
    if (start_tick < 0) {
        std::fprintf(stderr, "%s: the song never started its first row\n", command_name);
    }
    if (progress) {
        show_progress(position);
        std::fputc('\n', stderr);
    }
    // The last picture stays on screen until the sound written so far ends.
    emit_video_until(sound.samples);
    const double wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

    ok = close_recorder(recorder) && ok;
    const bool updates_failed = std::ferror(updates) != 0;
    if (std::fclose(updates) != 0 || updates_failed) {
        std::fprintf(stderr, "%s: writing %s failed\n", command_name, updates_path.c_str());
        ok = false;
    }
    const auto header = wav_header(static_cast<std::uint32_t>(sound.samples));
    bool wav_ok = !sound.write_failed && std::fseek(sound.wav, 0, SEEK_SET) == 0 &&
                  std::fwrite(header.data(), 1, wav_header_bytes, sound.wav) == wav_header_bytes;
    wav_ok = std::fclose(sound.wav) == 0 && wav_ok;
    if (!wav_ok) {
        std::fprintf(stderr, "%s: writing %s failed\n", command_name, sound.path.c_str());
        ok = false;
    }
    if (recording) {
        if (ok) {
            ok = finish_video(video, sound.path);
        } else {
            close(video.pipe);
            finished_well(video.encoder);
            std::remove(video.picture_path.c_str());
        }
    }

    const double main_cpu_seconds = thread_cpu_ms() / 1e3;
    timespec process_cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process_cpu);
    std::fprintf(stderr, "%s: %lld updates, %.1f s of show in %.2f s (processor time %.2f s, %.2f s of it on this thread)\n",
                 command_name, static_cast<long long>(index),
                 static_cast<double>(sound.samples) / audio::output_rate_default, wall_seconds,
                 static_cast<double>(process_cpu.tv_sec) + 1e-9 * static_cast<double>(process_cpu.tv_nsec),
                 main_cpu_seconds);
    report_fill_times(sound);
    return ok ? 0 : 1;
}

}  // namespace tool
