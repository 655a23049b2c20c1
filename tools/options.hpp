#pragma once
// Each subcommand's arguments and options as a plain struct, filled by the
// parser in cli.cpp and handed to the command (commands.hpp). A field keeps
// its default here when the option is not given.
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// make-data's and make-glyphs' font unless --font names another.
constexpr const char* default_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// What play and render-audio share.
struct PlaybackOptions {
    std::uint32_t start = 0;  // --start ORDER: the order entry to begin at
    double seconds = 0.0;     // --seconds S: exactly this long; 0 for the song's own length
    int loops = 0;            // --loop N: repeats after the first pass
    double gain_db = 0.0;     // --gain DB
};

constexpr int most_loops = 100;
constexpr double most_seconds = 1e7;  // about 16 weeks: play has no other limit
constexpr double lowest_gain_db = -60.0;
constexpr double highest_gain_db = 30.0;

struct InfoOptions {
    std::vector<std::string> modules;
};

struct PlayOptions {
    std::string module;
    PlaybackOptions playback;
};

struct RenderAudioOptions {
    std::string module;
    std::string wav;    // "-" for standard output
    std::string ticks;  // --ticks, or empty
    PlaybackOptions playback;
};

struct ScenesOptions {};

constexpr int largest_video_scale = 4;  // --scale: 2,560 x 1,920

struct CaptureOptions {
    std::string data_dir;
    std::string out_dir;
    bool frames = false;  // --frames
    std::string video;    // --video FILE.mp4 or FILE.webm, or empty
    int scale = 1;        // --scale N (1 to largest_video_scale), with --video
    std::string start;    // --start ORDER[:ROW] as typed, or empty
};

struct MakeDataOptions {
    std::string dir;
    std::string score;  // --score, or empty for the default score
    std::string font = default_font;
};

struct PreviewOptions {
    std::string data_dir;
    std::string out_dir;
};

struct ReviewOptions {
    std::string capture_dir;
    std::string out_dir;
};

struct GlyphsOptions {
    std::string out;
};

struct MakeGlyphsOptions {
    std::string font = default_font;
    std::string out;
};

struct IconOptions {
    std::string data_dir;
    std::string out;
};

}  // namespace tool
