/*
 * Turns a series of screens into an .mp4 or .webm file with two ffmpeg processes run one after the
 * other, all state being kept in one Video. prepare_video comes first, then start_video, which
 * opens the pipe that write_video_frame fills. After that either finish_video or abandon_video
 * closes the pipe, waits for the encoder and deletes the scratch file. Video.frames is the clock
 * that write_video_until compares with the sound. A failed write only sets write_failed: later
 * frames are counted but not sent, and finish_video turns the flag into a failure.
 */
#include "capture/video.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/output.hpp"
#include "interrupt.hpp"
#include "output_files.hpp"

// POSIX leaves this declaration to the program; spawn passes it on so that ffmpeg gets the tool's
// own environment.
extern char** environ;

namespace tool {

namespace {

constexpr int frame_samples = audio::output_rate_default / video_fps;  // 1,764 samples, 40 ms
static_assert(frame_samples == 2 * audio::tick_samples);
constexpr std::chrono::milliseconds wait_step{20};

// The full path of `name` in PATH, or an empty string.
std::string find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    // With <= a trailing empty entry still gets its turn: for "/bin:" the second pass starts at 5,
    // the size, and yields "". An empty entry means the current directory, hence the "." below.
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
pid_t spawn(const std::vector<std::string>& args, int input, const char* command) {
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which therefore have to stay unchanged until
    // posix_spawn returns. A null pointer ends the list.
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
    // A process group of its own, out of reach of the terminal's Ctrl+C.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own process id its group id.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and need not set errno, so the message is made
    // from `error`.
    const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot start %s: %s\n", command, argv[0], std::strerror(error));
        return -1;
    }
    return pid;
}

// Waits for `pid`; true when it exited with status 0. An interruption while
// it waits stops it (and then the result is false).
bool finished_well(pid_t pid) {
    int status = 0;
    bool stopped = false;
    while (true) {
        // WNOHANG returns 0 while the child still runs, so the loop looks for an interruption
        // every 20 ms instead of blocking. After SIGTERM it goes on waiting, so that the child is
        // reaped; `stopped` keeps this loop from sending the signal twice.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return false;
        }
        if (interrupted() && !stopped) {
            kill(pid, SIGTERM);
            stopped = true;
        }
        std::this_thread::sleep_for(wait_step);
    }
    return !stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool prepare_video(Video& video, const std::string& path, int scale, const char* command) {
    video.command = command;
    video.scale = scale;
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".mp4") {
        video.kind = VideoKind::mp4;
    } else if (extension == ".webm") {
        video.kind = VideoKind::webm;
    } else {
        std::fprintf(stderr, "%s: --video %s: the file name must end in .mp4 or .webm\n", command, path.c_str());
        return false;
    }
    video.ffmpeg = find_program("ffmpeg");
    if (video.ffmpeg.empty()) {
        std::fprintf(stderr, "%s: --video needs ffmpeg, which is not on the PATH (on Debian: apt-get install ffmpeg)\n",
                     command);
        return false;
    }
    video.path = path;
    return true;
}

bool start_video(Video& video, const std::string& scratch_dir) {
    std::signal(SIGPIPE, SIG_IGN);  // a failing ffmpeg is reported, not fatal
    // The scratch file takes the video's own extension, because the first pass names no container
    // and ffmpeg chooses it by the ending.
    video.picture_path = scratch_dir + "/video-pictures" + std::filesystem::path(video.path).extension().string();
    const std::string size = std::to_string(show::window_width) + "x" + std::to_string(show::window_height);
    // Raw frames carry no header, so pixel format, size and rate must stand before the -i they
    // describe.
    std::vector<std::string> args = {video.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "gray", "-s", size,
                                     "-r", std::to_string(video_fps), "-i", "pipe:0"};
    if (video.scale > 1) {
        const std::string factor = std::to_string(video.scale);
        args.insert(args.end(), {"-vf", "scale=iw*" + factor + ":ih*" + factor + ":flags=neighbor,setsar=1"});
    }
    if (video.kind == VideoKind::mp4) {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"});
    } else {
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "4",
                                 "-row-mt", "1", "-pix_fmt", "yuv420p"});
    }
    args.push_back(video.picture_path);
    int ends[2];
    if (pipe(ends) != 0) {
        std::fprintf(stderr, "%s: cannot make a pipe to ffmpeg: %s\n", video.command, std::strerror(errno));
        return false;
    }
    // Must happen before the spawn: an ffmpeg that inherited the write end would keep its own
    // input open and never see it end.
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    video.encoder = spawn(args, ends[0], video.command);
    // Once the parent's copy is gone, a write after ffmpeg's death fails with EPIPE instead of
    // filling a pipe that nobody reads.
    close(ends[0]);
    if (video.encoder < 0) {
        close(ends[1]);
        return false;
    }
    video.pipe = ends[1];
    return true;
}

void write_video_frame(Video& video, const gfx::ScreenBuffer& screen, int gain, int offset) {
    show::present_frame(screen, video.indices.data(), show::window_width);
    show::GreyPalette palette{};
    show::fill_grey_ramp(palette, gain, offset);
    for (std::size_t i = 0; i < video.indices.size(); ++i) {
        video.grey[i] = palette[video.indices[i]].r;
    }
    std::size_t done = 0;
    // A pipe may take only part of a frame, so `done` moves on by what was accepted. A signal that
    // breaks in just repeats the write.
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
    // Counted even after a failed write; otherwise the loop in write_video_until would never end.
    ++video.frames;
}

void write_video_until(Video& video, std::int64_t sample, const gfx::ScreenBuffer& screen, int gain, int offset) {
    // Frame k begins at sample k x 1,764. For `sample` 4,000 the frames at 0, 1,764 and 3,528 are
    // written, and the loop stops at 5,292. A `sample` already passed writes nothing.
    while (video.frames * frame_samples < sample) {
        write_video_frame(video, screen, gain, offset);
    }
}

bool finish_video(Video& video, const std::string& wav_path) {
    // Closing the pipe is what tells ffmpeg that the pictures are complete; waiting for it first
    // would never end.
    close(video.pipe);
    video.pipe = -1;
    // finished_well stands first so that the encoder is waited for even when a write has failed.
    const bool pictures_ok = finished_well(video.encoder) && !video.write_failed;
    if (!pictures_ok) {
        if (!interrupted()) {
            std::fprintf(stderr, "%s: ffmpeg could not encode the pictures into %s (its messages are above)\n",
                         video.command, video.picture_path.c_str());
        }
        std::remove(video.picture_path.c_str());
        return false;
    }
    std::vector<std::string> args = {video.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                     "-i", video.picture_path, "-i", wav_path, "-map", "0:v", "-map", "1:a",
                                     "-c:v", "copy"};
    if (video.kind == VideoKind::mp4) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"});
    } else {
        args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k", "-f", "webm"});
    }
    // Written under a temporary name, renamed with the capture's other files.
    args.push_back(claim_output(video.path));
    // Without a muxer process finished_well is skipped, since waitpid with -1 would wait for any
    // child.
    const pid_t muxer = spawn(args, -1, video.command);
    const bool ok = muxer >= 0 && finished_well(muxer);
    std::remove(video.picture_path.c_str());
    if (!ok) {
        fail_outputs();
        if (!interrupted()) {
            std::fprintf(stderr, "%s: ffmpeg could not write %s (its messages are above)\n", video.command,
                         video.path.c_str());
        }
    }
    return ok;
}

void abandon_video(Video& video) {
    close(video.pipe);
    video.pipe = -1;
    // Needs a start_video that succeeded: with the initial -1, kill would address every process
    // the user may signal.
    kill(video.encoder, SIGTERM);
    finished_well(video.encoder);
    std::remove(video.picture_path.c_str());
}

}  // namespace tool
