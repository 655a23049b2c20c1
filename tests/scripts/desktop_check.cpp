// Checks a run of the real show on a desktop against the capture of the same
// data set:
//   - the sound the sound server played, recorded from its output, must be
//     the capture's audio.wav sample for sample, apart from dropouts
//     (silence); after each dropout the song must go on no further than the
//     time the dropout lost;
//   - each screenshot of the window must show the scene the song was in when
//     it was taken, give or take half a second (the picture runs ahead of the
//     sound heard by the sound's buffers, and behind the song by up to one
//     40 ms update), or a scene the song reached while the screenshot was
//     being taken: of all the capture's pictures, the one nearest to it must
//     come from that scene. A screenshot that falls on a scene change and
//     matches neither scene tells nothing and is only reported. Nearest in grey levels pixel by pixel, among each
//     scene's pictures nearest in 8 x 8 blocks (the blocks find the candidates
//     fast; the pixels tell textures such as the mosaic's dots apart).
// Prints what it found, the dropouts among it, and exits 1 on a failure.
//
// usage: desktop_check CAPTURE_DIR RECORDING SHOTS
//   CAPTURE_DIR  the capture's updates.tsv, audio.wav and frames/ (--frames)
//   RECORDING    what the sound server played: raw signed 16-bit
//                little-endian mono samples at 44,100 per second
//   SHOTS        one screenshot a line: the recording's length in samples
//                when it was started and when it was finished, and the path
//                of a raw 640 x 480 RGB file, separated by tabs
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

// The timeline's scenes by the song position where each begins. The show's
// last update, at its end (2548), still shows the closing picture.
constexpr std::array<int, 10> scene_starts = {0, 348, 400, 600, 800, 1200, 1400, 1600, 2000, 2400};
// How far apart picture and sound may be: the sound's buffers on their way
// to the recording, an update, a busy machine.
constexpr std::int64_t picture_sound_tolerance = 22050;  // half a second
// How many of each scene's pictures, the nearest in blocks, are compared
// pixel by pixel.
constexpr std::size_t candidates_per_scene = 16;
// A picture whose mean grey level is below 2 is (nearly) black: it tells no
// scene from another (a scene may begin black), so the capture's are left
// out of the comparison, and a screenshot like that fails.
constexpr std::uint32_t blank_mean_level = 2;

int scene_of(int position) {
    int scene = 0;
    for (int start : scene_starts) {
        if (position >= start) {
            scene = start;
        }
    }
    return scene;
}

// The scene after `scene`; -1 after the last.
int next_scene(int scene) {
    const auto* it = std::upper_bound(scene_starts.begin(), scene_starts.end(), scene);
    return it == scene_starts.end() ? -1 : *it;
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

// A picture as shown: 320 x 192 grey levels, after the palette.
using Picture = std::vector<std::uint8_t>;
constexpr std::size_t picture_bytes = desktop::picture_width * desktop::picture_height;

struct Capture {
    std::string frames_dir;
    std::vector<Update> updates;
    std::vector<desktop::Thumbnail> thumbnails;  // each update's picture in small
    std::vector<bool> blank;                     // each update's picture (nearly) black
};

bool is_blank(const Picture& levels) {
    std::uint32_t sum = 0;
    for (std::uint8_t level : levels) {
        sum += level;
    }
    return sum < blank_mean_level * picture_bytes;
}

// The capture's picture of update k, shown under that update's palette.
bool capture_picture(const Capture& capture, std::size_t k, Picture& levels) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05zu.pgm", k);
    std::vector<char> bytes;
    if (!read_file(capture.frames_dir + name, bytes) || bytes.size() < picture_bytes) {
        std::printf("desktop_check: cannot read the picture %s%s\n", capture.frames_dir.c_str(), name);
        return false;
    }
    const char* pixels = bytes.data() + (bytes.size() - picture_bytes);  // after the header
    levels.resize(picture_bytes);
    for (std::size_t i = 0; i < picture_bytes; ++i) {
        const Update& u = capture.updates[k];
        levels[i] = ramp_level(static_cast<std::uint8_t>(pixels[i]), u.gain, u.offset);
    }
    return true;
}

bool read_thumbnails(Capture& capture) {
    Picture levels;
    for (std::size_t k = 0; k < capture.updates.size(); ++k) {
        if (!capture_picture(capture, k, levels)) {
            return false;
        }
        capture.thumbnails.push_back(desktop::thumbnail_of(levels));
        capture.blank.push_back(is_blank(levels));
    }
    return true;
}

// The picture as a screenshot shows it: the first row of each pair, every
// second pixel, its red channel (the palette is grey).
bool read_screenshot(const std::string& path, Picture& levels) {
    std::vector<char> bytes;
    if (!read_file(path, bytes) || bytes.size() != std::size_t{window_width} * window_height * 3) {
        return false;
    }
    levels.resize(picture_bytes);
    for (int y = 0; y < desktop::picture_height; ++y) {
        const std::size_t row = static_cast<std::size_t>(picture_top + 2 * y) * window_width;
        for (int x = 0; x < desktop::picture_width; ++x) {
            levels[static_cast<std::size_t>(y * desktop::picture_width + x)] =
                static_cast<std::uint8_t>(bytes[(row + 2 * static_cast<std::size_t>(x)) * 3]);
        }
    }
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
                    seconds(static_cast<std::int64_t>(d.recording_at)),
                    1000 * seconds(static_cast<std::int64_t>(d.gap)),
                    1000 * seconds(d.song_skip), seconds(static_cast<std::int64_t>(after.length)));
        if (d.song_skip > static_cast<std::int64_t>(d.gap) + buffer_samples) {
            fail("after the dropout at " + std::to_string(seconds(static_cast<std::int64_t>(d.recording_at))) +
                 " s the song jumped " + std::to_string(1000 * seconds(d.song_skip)) + " ms ahead, more than the " +
                 std::to_string(1000 * seconds(static_cast<std::int64_t>(d.gap))) + " ms the dropout lost");
        }
    }
}

// The position of the capture's scenes at `song_sample` of the song: that of
// the last update at or before it.
int position_at(const std::vector<Update>& updates, std::int64_t song_sample) {
    const auto frame_time = static_cast<int>(static_cast<std::size_t>(song_sample) / tick_samples);
    int position = updates.front().position;
    for (const Update& u : updates) {
        if (u.frame_time <= frame_time) {
            position = u.position;
        }
    }
    return position;
}

// Where in the song (seconds) the capture first shows `scene`; -1 if never.
double scene_start_seconds(const std::vector<Update>& updates, int scene) {
    for (const Update& u : updates) {
        if (scene_of(u.position) == scene) {
            return u.frame_time * 0.02;
        }
    }
    return -1;
}

// How near a song time is to the edges of its scene: "2.10 s after it began,
// 12.30 s before the next".
std::string place_in_scene(const std::vector<Update>& updates, int scene, double song_seconds) {
    char text[96];
    const int next = next_scene(scene);
    const double next_start = next < 0 ? -1 : scene_start_seconds(updates, next);
    if (next_start < 0) {
        std::snprintf(text, sizeof text, "%.2f s after it began", song_seconds - scene_start_seconds(updates, scene));
    } else {
        std::snprintf(text, sizeof text, "%.2f s after it began, %.2f s before the next",
                      song_seconds - scene_start_seconds(updates, scene), next_start - song_seconds);
    }
    return text;
}

struct Nearest {
    std::size_t update;
    std::uint32_t distance;
    std::uint32_t elsewhere;  // the nearest picture from another scene than `scene`
};

// Of the capture's pictures, the one nearest to `shot`.
bool nearest_picture(const Capture& capture, const Picture& shot, int scene, Nearest& nearest) {
    const desktop::Thumbnail small = desktop::thumbnail_of(shot);
    std::vector<std::pair<std::uint32_t, std::size_t>> by_blocks;
    for (std::size_t k = 0; k < capture.thumbnails.size(); ++k) {
        if (!capture.blank[k]) {
            by_blocks.emplace_back(desktop::thumbnail_distance(small, capture.thumbnails[k]), k);
        }
    }
    std::sort(by_blocks.begin(), by_blocks.end());
    std::array<std::size_t, scene_starts.size()> taken{};
    nearest = {0, std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max()};
    Picture levels;
    for (const auto& [blocks, k] : by_blocks) {
        const int its_scene = scene_of(capture.updates[k].position);
        const auto slot = static_cast<std::size_t>(std::find(scene_starts.begin(), scene_starts.end(), its_scene) -
                                                   scene_starts.begin());
        if (taken[slot]++ >= candidates_per_scene) {
            continue;
        }
        if (!capture_picture(capture, k, levels)) {
            return false;
        }
        const std::uint32_t distance = desktop::picture_distance(shot, levels);
        if (distance < nearest.distance) {
            nearest.distance = distance;
            nearest.update = k;
        }
        if (its_scene != scene) {
            nearest.elsewhere = std::min(nearest.elsewhere, distance);
        }
    }
    return true;
}

void check_shots(const std::string& shots_path, const desktop::Alignment& alignment, const Capture& capture) {
    std::ifstream in(shots_path);
    std::string line;
    int checked = 0;
    int not_telling = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::size_t started = 0;
        std::size_t finished = 0;
        std::string path;
        if (!(fields >> started >> finished >> path) || finished < started) {
            fail("cannot read the line '" + line + "' of " + shots_path);
            continue;
        }
        Picture shot;
        if (!read_screenshot(path, shot)) {
            fail("cannot read the screenshot " + path + " (640 x 480 raw RGB)");
            continue;
        }
        if (is_blank(shot)) {
            fail("the screenshot " + path + " is black");
            continue;
        }
        const std::int64_t song_sample = desktop::song_sample_at(alignment, started);
        const std::int64_t song_sample_after = desktop::song_sample_at(alignment, finished);
        if (song_sample < 0 || song_sample_after < 0) {
            fail("the screenshot " + path + " was taken while no song was heard");
            continue;
        }
        const int expected = position_at(capture.updates, song_sample);
        const int earliest =
            position_at(capture.updates, std::max<std::int64_t>(0, song_sample - picture_sound_tolerance));
        const int latest = position_at(capture.updates, song_sample_after + picture_sound_tolerance);
        Nearest nearest{};
        if (!nearest_picture(capture, shot, scene_of(expected), nearest)) {
            fail("cannot compare the screenshot " + path + " with the capture's pictures");
            continue;
        }
        const Update& shown = capture.updates[nearest.update];
        constexpr double pixels = picture_bytes;
        std::printf("scene: at %.2f s of the song (position %d, scene from %d, %s; %.2f s to take the screenshot) "
                    "the window showed the capture's picture of %.2f s (position %d, scene from %d), %.1f levels "
                    "apart a pixel; the nearest of another scene %.1f\n",
                    seconds(song_sample), expected, scene_of(expected),
                    place_in_scene(capture.updates, scene_of(expected), seconds(song_sample)).c_str(),
                    seconds(song_sample_after - song_sample), shown.frame_time * 0.02, shown.position,
                    scene_of(shown.position), nearest.distance / pixels, nearest.elsewhere / pixels);
        const int shown_scene = scene_of(shown.position);
        if (shown_scene >= scene_of(earliest) && shown_scene <= scene_of(latest)) {
            ++checked;
        } else if (scene_of(earliest) != scene_of(latest)) {
            // Within half a second of a scene change the window can show the
            // old picture under the new palette, or the new scene's first
            // frames over the trail the old one left: pictures that the
            // capture, updated at other moments, need not have.
            std::printf("scene: the screenshot %s was taken at the change from the scene from %d to the scene "
                        "from %d and matches neither closely: it tells nothing\n",
                        path.c_str(), scene_of(earliest), scene_of(latest));
            ++not_telling;
        } else {
            fail("the screenshot " + path + " shows the scene from position " + std::to_string(shown_scene) +
                 ", not the scene from " + std::to_string(scene_of(expected)) + " the song was in");
        }
    }
    std::printf("scenes: %d screenshots showed the scene the song was in, %d were taken at a scene change and "
                "told nothing\n", checked, not_telling);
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
    const std::string capture_dir = argv[1];
    std::vector<std::int16_t> song;
    Capture capture{capture_dir + "/frames", {}, {}, {}};
    std::vector<char> recorded;
    if (!read_wav(capture_dir + "/audio.wav", song)) {
        std::printf("desktop_check: cannot read %s/audio.wav\n", capture_dir.c_str());
        return 1;
    }
    if (!read_updates(capture_dir + "/updates.tsv", capture.updates) || !read_thumbnails(capture)) {
        std::printf("desktop_check: cannot read the capture's updates and pictures in %s\n", capture_dir.c_str());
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
    check_shots(argv[3], alignment, capture);
    return failures == 0 ? 0 : 1;
}
