#pragma once
// One-bit animation player: seven animations played to and fro.
#include <array>
#include <cstdint>

#include "assets/blocks.hpp"
#include "gfx/screen_buffer.hpp"

namespace scenes {

enum AnimationCommand : int { anim_none = 0, anim_restart = 1, anim_reverse = 2 };

using assets::animation_count;
// Frames in each animation file, by animation number.
constexpr std::array<std::int32_t, animation_count> frame_count = {80, 80, 40, 40, 40, 40, 40};

// Entry v holds the eight grey pixels that one animation byte v stands for,
// leftmost first: byte k is 255 when bit k of v is set, else 0.
using BitExpander = std::array<std::array<std::uint8_t, 8>, 256>;

constexpr BitExpander make_bit_expander() {
    BitExpander table{};
    for (int v = 0; v < 256; ++v) {
        for (int k = 0; k < 8; ++k) {
            table[v][k] = (v >> k) & 1 ? 255 : 0;
        }
    }
    return table;
}

struct AnimationState {
    // The frame shown and the running direction (+1 or -1) of each animation,
    // kept for the whole run and shared by every scene that plays it.
    std::array<std::int32_t, animation_count> frame_index{};
    std::array<std::int32_t, animation_count> direction = {1, 1, 1, 1, 1, 1, 1};
    // Its content never changes, so it is built by the compiler rather than
    // at the first call.
    BitExpander bit_expander = make_bit_expander();
};

inline AnimationState animation{};

// Moves animation `animation_number` (0..6) by `advance` frames after
// `command` (restart: first frame, running forward; reverse: turn the running
// direction) and draws its frame over all visible pixels of `target`, set
// bits white (255), clear bits black. The animation turns back at either end
// without showing the end frame twice; an advance so large that one turn does
// not bring it back keeps turning at the ends. The frames come from
// `frames`, that animation's file (frames of 8,000 bytes back to back); an
// animation number outside 0..6, a negative advance (taken as 0) or a block
// too short for the frame leave `target` untouched.
void draw_animation(gfx::ScreenBuffer& target, int animation_number, int command, std::int32_t advance,
                    const assets::DataBlock& frames);

}  // namespace scenes
