#pragma once
// One-bit animation player: seven animations played to and fro.
#include <cstdint>

#include "gfx/screen_buffer.hpp"

namespace scenes {

enum AnimationCommand : int { anim_none = 0, anim_restart = 1, anim_reverse = 2 };

// Moves animation `animation` (0..6) by `advance` units after `command` and
// draws its frame over all visible pixels of `target`. Reads the frames from
// show::data.
void draw_animation(gfx::ScreenBuffer& target, int animation, int command, std::int32_t advance);

}  // namespace scenes
