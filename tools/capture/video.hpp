#pragma once
// Video encoding through ffmpeg: the presented picture (640 x 480 with its
// bars, after the palette) at 25 frames a second, then the sound added from
// the finished WAV file. The first pass feeds raw 8-bit grey frames through a
// pipe; the second muxes them with the sound. With a scale N above 1 ffmpeg
// enlarges each picture N times, every pixel an N x N block, so that the
// pixels stay sharp where a video site would blur a 640 x 480 picture.
// ffmpeg runs in a process group of its own: Ctrl+C in the terminal reaches
// the capture alone, which then stops ffmpeg and removes what it made.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>

#include "gfx/screen_buffer.hpp"
#include "options.hpp"
#include "show/present.hpp"

namespace tool {

constexpr int video_fps = 25;
constexpr int video_frame_bytes = show::window_width * show::window_height;

enum class VideoKind { mp4, webm };

struct Video {
    std::string path;
    VideoKind kind = VideoKind::mp4;
    std::string picture_path;  // the pictures alone, before the sound is added
    std::string ffmpeg;
    int scale = 1;
    const char* command = "";
    int pipe = -1;  // ffmpeg's standard input
    pid_t encoder = -1;
    std::int64_t frames = 0;
    std::array<std::uint8_t, video_frame_bytes> indices{};  // the window surface, bars included
    std::array<std::uint8_t, video_frame_bytes> grey{};     // the same after the palette
    bool write_failed = false;
};

// Checks what a --video FILE needs: a name ending in .mp4 or .webm, and
// ffmpeg on the PATH. `scale` is 1 to largest_video_scale. False with the
// reason on standard error.
bool prepare_video(Video& video, const std::string& path, int scale, const char* command);

// Starts the picture pass, writing into a scratch file in `scratch_dir`.
// False with the reason on standard error.
bool start_video(Video& video, const std::string& scratch_dir);

// Presents `screen` on a 640 x 480 surface as the show does, applies the
// palette in force and hands the frame to ffmpeg.
void write_video_frame(Video& video, const gfx::ScreenBuffer& screen, int gain, int offset);

// Writes the frames that fall before `sample` of the sound, each showing
// `screen` under the palette (gain, offset): the picture on screen until the
// next update.
void write_video_until(Video& video, std::int64_t sample, const gfx::ScreenBuffer& screen, int gain, int offset);

// Ends the picture pass and adds the sound of `wav_path`, writing the video
// under a temporary name of the run's outputs (output_files.hpp). False, with
// the reason on standard error, when either pass failed or an interruption
// stopped it (then nothing is said); the scratch file is removed in every
// case.
bool finish_video(Video& video, const std::string& wav_path);

// Stops the picture pass without a video, after a failure or an
// interruption elsewhere, and removes the scratch file.
void abandon_video(Video& video);

}  // namespace tool
