#pragma once
// The show's data set, made from sources a person can read and edit: the
// music from a text score, the pictures from procedural code with named
// parameters. Everything here is deterministic: the same inputs give the
// same bytes on every run.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace content {

using Bytes = std::vector<std::uint8_t>;

// ---- Music -------------------------------------------------------------

// Compiles a score text into a 4-channel "M.K." module image. `source_name`
// names the text in error messages ("score.txt:12: ..."). On failure returns
// an empty image and puts the reason in `error`.
Bytes compile_score(const std::string& text, const std::string& source_name, std::string& error);

// One instrument's synthesis parameters as the score gives them: a name and
// its values ("rate" -> {"C-4"}, "body" -> {"160", "45", ...}).
struct SynthParam {
    std::string key;
    std::vector<std::string> values;
    int line;  // in the score, for messages
};

struct SynthResult {
    std::vector<std::int8_t> data;  // even length
    std::uint32_t loop_start = 0;   // bytes
    std::uint32_t loop_length = 0;  // bytes; 0 means no loop
};

// Synthesises one instrument. On failure returns false with a reason.
bool synthesise(const std::vector<SynthParam>& params, SynthResult& result, std::string& error);

// Note name ("C-2", "F#3") to note index 0..83 (octave × 12 + semitone;
// C-2 is index 24, period 856); -1 if the text is not a note.
int note_index(const std::string& name);
// Finetune-0 period of a note index 0..83.
int note_period(int index);

// ---- Pictures ----------------------------------------------------------

constexpr int screen_width = 320;
constexpr int frame_rows = 200;       // stored rows of an animation frame
constexpr int visible_rows = 192;     // rows the show draws
constexpr int frame_bytes = 8000;     // 200 rows of 40 bytes, bit 0 leftmost

// The seven animations by animation number (0 dd, 1 onnettomuus, 2 na_eka,
// 3 na_toka, 4 paa, 5 siunaus, 6 ukko), one-bit frames packed back to back.
Bytes make_animation(int number);
int animation_frames(int number);

Bytes make_disc_texture();   // 256 × 256 grey, 0 = no texel
Bytes make_strip_picture();  // 448 × 47 grey, seven tiles of 64 × 47

// The title picture (320 × 192 grey); the text is set in a TrueType font read
// from `font_path`. On failure returns an empty image and a reason.
Bytes make_final_picture(const std::string& font_path, std::string& error);

// ---- The data set ------------------------------------------------------

struct DataFile {
    const char* name;
    std::size_t size;  // 0: as the module's layout implies
};

constexpr std::array<DataFile, 11> data_files = {{
    {"tehas2.mod", 0},
    {"dd.raw", 640000},
    {"na_eka.raw", 320000},
    {"na_toka.raw", 320000},
    {"onnettomuus.raw", 640000},
    {"paa.raw", 320000},
    {"siunaus.raw", 320000},
    {"ukko.raw", 320000},
    {"ratas.raw", 65536},
    {"kooste.raw", 21056},
    {"molvaren.raw", 61440},
}};

// File name of animation `number`.
const char* animation_file(int number);

}  // namespace content
