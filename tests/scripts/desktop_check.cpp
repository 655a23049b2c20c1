// Checks a run of the real show on a desktop against the capture of the same
// data set:
//   - the sound the sound server played, recorded from its output, must be
//     the capture's audio.wav sample for sample, apart from dropouts
//     (silence); after each dropout the song must go on no further than the
//     time the dropout lost;
//   - each screenshot of the window must show the scene the song was in when
//     it was taken: the capture's picture nearest to it (in 8 x 8 blocks of
//     grey levels, over the whole show) must come from that scene.
// Prints what it found, the dropouts among it, and exits 1 on a failure.
//
// usage: desktop_check CAPTURE_DIR RECORDING SHOTS
//   CAPTURE_DIR  the capture's updates.tsv, audio.wav and frames/ (--frames)
//   RECORDING    what the sound server played: raw signed 16-bit
//                little-endian mono samples at 44,100 per second
//   SHOTS        one screenshot a line: the recording sample at which it was
//                taken, a tab, and the path of a raw 640 x 480 RGB file
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/recording.hpp"

namespace {

constexpr double sample_rate = 44100.0;
constexpr std::size_t tick_samples = 882;  // one 20 ms frame clock period of sound
// After a dropout the song may be ahead of where it stopped by the time the
// dropout lost, and by one device buffer more: the server drops what came too
// late, in whole pieces.
constexpr std::int64_t buffer_samples = 2048;
// The song's start and end must be heard: at most a second of either may be
// lost (to a dropout there, or to the sound still buffered when the show
// closes its device).
constexpr double missing_limit_seconds = 1.0;

// The timeline's scenes by the song position where each begins; the last
// entry is the end of the show.
constexpr std::array<int, 11> scene_starts = {0, 348, 400, 600, 800, 1200, 1400, 1600, 2000, 2400, 2548};

int scene_of(int position) {
    int scene = 0;
    for (int start : scene_starts) {
        if (position >= start) {
            scene = start;
        }
    }
    return scene;
}

// The window: the picture's rows start below a 48-row bar, each twice, the
// first time at the palette index itself; every pixel is doubled.
constexpr int window_width = 640;
constexpr int window_height = 480;
constexpr int picture_top = 48;

struct Update {
    int position;
    int frame_time;
    int gain, offset;
};

int failures = 0;

void fail(const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

bool read_file(const std::string& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<std::int16_t> samples_of(const char* bytes, std::size_t size) {
    std::vector<std::int16_t> samples(size / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
    }
    return samples;
}

// The samples of a WAV file's data chunk.
bool read_wav(const std::string& path, std::vector<std::int16_t>& samples) {
    std::vector<char> bytes;
    if (!read_file(path, bytes) || bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) {
        return false;
    }
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        for (int i = 3; i >= 0; --i) {
            size = size << 8 | static_cast<std::uint8_t>(bytes[at + 4 + static_cast<std::size_t>(i)]);
        }
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            const std::size_t length = std::min<std::size_t>(size, bytes.size() - at - 8);
            samples = samples_of(bytes.data() + at + 8, length);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

bool read_updates(const std::string& path, std::vector<Update>& updates) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) {  // the heading
        return false;
    }
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int index = 0;
        int anim_advance = 0;
        std::string shown;
        Update u{};
        if (!(fields >> index >> u.position >> u.frame_time >> anim_advance >> shown >> u.gain >> u.offset)) {
            return false;
        }
        updates.push_back(u);
    }
    return !updates.empty();
}

std::uint8_t ramp_level(int index, int gain, int offset) {
    return static_cast<std::uint8_t>(std::clamp(index * gain - offset, 0, 255));
}

// The capture's pictures in small, as shown under each update's palette.
bool read_frames(const std::string& dir, const std::vector<Update>& updates,
                 std::vector<desktop::Thumbnail>& thumbnails) {
    constexpr std::size_t picture_bytes = desktop::picture_width * desktop::picture_height;
    std::vector<std::uint8_t> levels(picture_bytes);
    std::vector<char> bytes;
    for (std::size_t k = 0; k < updates.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05zu.pgm", k);
        if (!read_file(dir + name, bytes) || bytes.size() < picture_bytes) {
            std::printf("desktop_check: cannot read the picture %s%s\n", dir.c_str(), name);
            return false;
        }
        const char* pixels = bytes.data() + (bytes.size() - picture_bytes);  // after the header
        for (std::size_t i = 0; i < picture_bytes; ++i) {
            levels[i] = ramp_level(static_cast<std::uint8_t>(pixels[i]), updates[k].gain, updates[k].offset);
        }
        thumbnails.push_back(desktop::thumbnail_of(levels));
    }
    return true;
}

// The picture as a screenshot shows it: the first row of each pair, every
// second pixel, its red channel (the palette is grey).
bool read_screenshot(const std::string& path, desktop::Thumbnail& thumbnail) {
    std::vector<char> bytes;
    if (!read_file(path, bytes) || bytes.size() != std::size_t{window_width} * window_height * 3) {
        return false;
    }
    std::vector<std::uint8_t> levels(desktop::picture_width * desktop::picture_height);
    for (int y = 0; y < desktop::picture_height; ++y) {
        const std::size_t row = static_cast<std::size_t>(picture_top + 2 * y) * window_width;
        for (int x = 0; x < desktop::picture_width; ++x) {
            levels[static_cast<std::size_t>(y * desktop::picture_width + x)] =
                static_cast<std::uint8_t>(bytes[(row + 2 * static_cast<std::size_t>(x)) * 3]);
        }
    }
    thumbnail = desktop::thumbnail_of(levels);
    return true;
}

double seconds(std::int64_t samples) { return static_cast<double>(samples) / sample_rate; }

void check_sound(const desktop::Alignment& alignment, std::size_t song_samples) {
    std::size_t heard = 0;
    for (const desktop::Segment& segment : alignment.segments) {
        heard += segment.length;
    }
    std::printf("sound: %zu stretches, %.2f s of the song's %.2f s heard sample for sample\n",
                alignment.segments.size(), seconds(static_cast<std::int64_t>(heard)),
                seconds(static_cast<std::int64_t>(song_samples)));
    if (alignment.segments.empty()) {
        fail("no part of the recording is the song");
        return;
    }
    if (alignment.unmatched_samples > 0) {
        fail(std::to_string(alignment.unmatched_samples) + " recorded samples are not the song" +
             (alignment.gave_up ? " (the search gave up)" : "") + "; the first at " +
             std::to_string(seconds(static_cast<std::int64_t>(alignment.first_unmatched))) + " s of the recording");
    }
    const double head = seconds(static_cast<std::int64_t>(alignment.song_head_missing));
    const double tail = seconds(static_cast<std::int64_t>(alignment.song_tail_missing));
    std::printf("sound: of the song's sound, the first %.3f s and the last %.3f s were not heard\n", head, tail);
    if (head > missing_limit_seconds) {
        fail("the start of the song was not heard");
    }
    if (tail > missing_limit_seconds) {
        fail("the sound stopped before the end of the song");
    }

    const std::vector<desktop::Dropout> dropouts = desktop::dropouts_of(alignment);
    double lost = 0;
    for (const desktop::Dropout& d : dropouts) {
        lost += seconds(static_cast<std::int64_t>(d.gap));
    }
    std::printf("dropouts: %zu, %.1f ms of silence in all\n", dropouts.size(), 1000 * lost);
    for (std::size_t k = 0; k < dropouts.size(); ++k) {
        const desktop::Dropout& d = dropouts[k];
        const desktop::Segment& after = alignment.segments[k + 1];
        std::printf("  at %.3f s of the recording: %.1f ms of silence, then the song %.1f ms further on, "
                    "heard again for %.2f s\n",
                    seconds(static_cast<std::int64_t>(d.recording_at)), 1000 * seconds(static_cast<std::int64_t>(d.gap)),
                    1000 * seconds(d.song_skip), seconds(static_cast<std::int64_t>(after.length)));
        if (d.song_skip > static_cast<std::int64_t>(d.gap) + buffer_samples) {
            fail("after the dropout at " + std::to_string(seconds(static_cast<std::int64_t>(d.recording_at))) +
                 " s the song jumped " + std::to_string(1000 * seconds(d.song_skip)) + " ms ahead, more than the " +
                 std::to_string(1000 * seconds(static_cast<std::int64_t>(d.gap))) + " ms the dropout lost");
        }
    }
}

void check_shots(const std::string& shots_path, const desktop::Alignment& alignment,
                 const std::vector<Update>& updates, const std::vector<desktop::Thumbnail>& frames) {
    std::ifstream in(shots_path);
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::size_t recording_index = 0;
        std::string path;
        if (!(fields >> recording_index >> path)) {
            fail("cannot read the line '" + line + "' of " + shots_path);
            continue;
        }
        desktop::Thumbnail shot{};
        if (!read_screenshot(path, shot)) {
            fail("cannot read the screenshot " + path + " (640 x 480 raw RGB)");
            continue;
        }
        const std::int64_t song_sample = desktop::song_sample_at(alignment, recording_index);
        if (song_sample < 0) {
            fail("the screenshot " + path + " was taken while no song was heard");
            continue;
        }
        // The position the capture's scenes had at that point of the song.
        const auto frame_time = static_cast<int>(static_cast<std::size_t>(song_sample) / tick_samples);
        int expected = updates.front().position;
        for (const Update& u : updates) {
            if (u.frame_time <= frame_time) {
                expected = u.position;
            }
        }
        // The nearest picture of all, and the nearest from any other scene
        // than the expected one: how clear the answer was.
        std::size_t nearest = 0;
        std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t best_elsewhere = std::numeric_limits<std::uint32_t>::max();
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const std::uint32_t distance = desktop::thumbnail_distance(shot, frames[k]);
            if (distance < best) {
                best = distance;
                nearest = k;
            }
            if (scene_of(updates[k].position) != scene_of(expected)) {
                best_elsewhere = std::min(best_elsewhere, distance);
            }
        }
        const int shown = updates[nearest].position;
        constexpr double pixels = desktop::picture_width * desktop::picture_height;
        std::printf("scene: at %.2f s of the song (position %d, scene from %d) the window showed the capture's "
                    "picture of %.2f s (position %d, scene from %d), %.1f levels apart a pixel; the nearest of "
                    "another scene %.1f\n",
                    seconds(song_sample), expected, scene_of(expected), updates[nearest].frame_time * 0.02, shown,
                    scene_of(shown), best / pixels, best_elsewhere / pixels);
        if (scene_of(shown) != scene_of(expected)) {
            fail("the screenshot " + path + " shows the scene from position " + std::to_string(scene_of(shown)) +
                 ", not the scene from " + std::to_string(scene_of(expected)) + " the song was in");
        }
        ++checked;
    }
    if (checked == 0) {
        fail("no screenshot to check in " + shots_path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: desktop_check CAPTURE_DIR RECORDING SHOTS\n");
        return 2;
    }
    const std::string capture = argv[1];
    std::vector<std::int16_t> song;
    std::vector<Update> updates;
    std::vector<desktop::Thumbnail> frames;
    std::vector<char> recorded;
    if (!read_wav(capture + "/audio.wav", song)) {
        std::printf("desktop_check: cannot read %s/audio.wav\n", capture.c_str());
        return 1;
    }
    if (!read_updates(capture + "/updates.tsv", updates) || !read_frames(capture + "/frames", updates, frames)) {
        std::printf("desktop_check: cannot read the capture's updates and pictures in %s\n", capture.c_str());
        return 1;
    }
    if (!read_file(argv[2], recorded)) {
        std::printf("desktop_check: cannot read the recording %s\n", argv[2]);
        return 1;
    }
    const std::vector<std::int16_t> recording = samples_of(recorded.data(), recorded.size());
    desktop::Alignment alignment = desktop::align_recording(recording, song);
    if (alignment.unmatched_samples > 0) {
        desktop::Alignment converted = desktop::align_recording(recording, desktop::through_float(song));
        if (converted.unmatched_samples < alignment.unmatched_samples) {
            std::printf("sound: the recording is the song as the media library's float conversion leaves it "
                        "(x / 32768 * 32767, rounded)\n");
            alignment = converted;
        }
    } else {
        std::printf("sound: the recording is the song unchanged\n");
    }
    check_sound(alignment, song.size());
    check_shots(argv[3], alignment, updates, frames);
    return failures == 0 ? 0 : 1;
}
