#pragma once
// The show's score: at every scene update the song position picks the scene,
// the row number and the frame clock give its parameters, and the timeline
// draws it, chooses the screen to present, switches the palette and ends the
// show after the last scene. Free of the media library: the palette switch
// goes through a plain function that the show driver provides.
#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"

namespace show {

// The position at which the timeline ends the show (order 25, row 48): the
// first update at or past it draws nothing more.
constexpr std::int32_t end_position = 2548;

// The parts of the score: each scene from its first song position up to, not
// including, its end (the first also takes any position below its end),
// with what it shows in words. Read by the tools that tell musicians where
// the scenes fall.
constexpr int scene_count = 10;
struct ScenePart {
    std::int32_t begin, end;
    const char* scene;
};
std::array<ScenePart, scene_count> score_parts();

// The effect chains of the score, finer than its scenes: from `begin` up to
// the next part's begin (the last up to end_position) the show draws
// `chain`, a scene with the effects over it, in words. Read by the review
// tool.
constexpr int chain_part_count = 18;
struct ChainPart {
    std::int32_t begin;
    const char* chain;
};
std::array<ChainPart, chain_part_count> chain_parts();

struct Screens {
    gfx::ScreenBuffer main_screen, aux_screen;
    gfx::ScreenBuffer* shown_screen = nullptr;  // the one to present; nullptr means main_screen
};

inline Screens screens{};

// The picture to present.
inline const gfx::ScreenBuffer& shown_picture() {
    return screens.shown_screen != nullptr ? *screens.shown_screen : screens.main_screen;
}

struct Timeline {
    // One flag per palette switch: each is made once per run, at the first
    // update that asks for it.
    bool contrast_at_200_done = false;
    bool plain_at_400_done = false;
    bool contrast_at_800_done = false;
    bool plain_at_1200_done = false;

    std::int32_t anim_command = 0;  // 0 none, 1 restart, 2 reverse (400-799, kept into 2000-2399)
    bool reverse_latch = false;     // a reversal was issued on the current multiple-of-4 row

    std::int32_t gear_start = 0;       // frame_time origin of the gear scene time
    std::int32_t spin_origin = 0;      // frame_time origin of the spin time while it runs forward
    std::int32_t spin_turn = 0;        // mirror point of the spin time while it runs backward
    bool gear_shift_pending = true;    // the one-time shift of gear_start is still to come

    bool end_requested = false;  // set after the last scene

    // The palette in force: level = index * gain - offset, clamped.
    int palette_gain = 1;
    int palette_offset = 0;
    // Called at every palette switch; may be null, and then only the gain and
    // offset above change.
    void (*set_grey_palette)(int gain, int offset) = nullptr;
};

inline Timeline timeline{};

// One scene update at song position `position` (order x 100 + row), with the
// frame clock's `frame_time` (20 ms periods) and `anim_advance` (animation
// frames to move). Draws into screens.main_screen and screens.aux_screen and
// sets screens.shown_screen.
void update_timeline(std::int32_t position, std::int32_t frame_time, std::int32_t anim_advance);

}  // namespace show
