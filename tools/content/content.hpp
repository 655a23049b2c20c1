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

// Compiles a score text into a module image of 4 ("M.K."), 6 ("6CHN") or 8
// ("8CHN") channels. Each instrument becomes one sample per octave range it
// is played in, made for the rates it plays at (see score.cpp). `source_name`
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

// Where one sample of an instrument is played: the module plays its notes
// `shift` semitones above where the score writes them (whole octaves for a
// tone), and the highest of them at `highest_rate` Hz.
struct Placement {
    int shift = 0;
    double highest_rate = 0.0;  // 0: no limit beyond the sample's own
    double tuning = 1.0;        // a tone's cycle is this many times its length, to tune it
};

// Synthesises one instrument's sample for one placement. On failure returns
// false with a reason.
bool synthesise(const std::vector<SynthParam>& params, const Placement& placement, SynthResult& result,
                std::string& error);

// Note name ("C-2", "F#3") to note index 0..83 (octave × 12 + semitone;
// C-2 is index 24, period 856); -1 if the text is not a note.
int note_index(const std::string& name);

// ---- Pictures ----------------------------------------------------------
// In the layouts of assets/blocks.hpp, each file as long as its layout.

// The seven animations by animation number (0 dd, 1 onnettomuus, 2 na_eka,
// 3 na_toka, 4 paa, 5 siunaus, 6 ukko): scenes::frame_count one-bit frames of
// assets::animation_frame_bytes, packed back to back.
Bytes make_animation(int number);

Bytes make_disc_texture();   // 256 × 256 grey, 0 = no texel
Bytes make_strip_picture();  // 448 × 47 grey, seven tiles of 64 × 47

// The title picture (320 × 192 grey); the text is set in a TrueType font read
// from `font_path`. On failure returns an empty image and a reason.
Bytes make_final_picture(const std::string& font_path, std::string& error);

}  // namespace content
