#pragma once
// Rehearsing a song in the show: jumps between the scene ranges of the
// score, each made by starting the show afresh and running it ahead to the
// range's first update, and the window title that says where the show is.
// Free of the media library; the SDL driver pauses the sound around a jump.
#include <cstdint>
#include <string>
#include <vector>

#include "assets/blocks.hpp"
#include "show/run_ahead.hpp"

namespace show {

// The module's bytes as read, before the player converts its patterns in
// place: take them before the first pt_load.
std::vector<std::uint8_t> module_as_read(const assets::DataBlock& module);

// Refills `module` from `as_read` and starts the show afresh with it
// (start_show, show/start.hpp), with no sound thread running the player.
// Returns pt_load's result.
int restart_show(assets::DataBlock& module, const std::vector<std::uint8_t>& as_read);

// The score's scene range (0 to scene_count - 1) that shows `position`;
// the first takes every position below its end, the last every one from
// its start on.
int scene_at(std::int32_t position);

// Where the range `step` ranges on from the one at `position` begins (step
// +1 the next, -1 the previous), held to the first and the last range.
StartPoint scene_jump(std::int32_t position, int step);

// The window title while rehearsing: "<caption>: order 16, row 4, scene 8
// of 10 (what it shows)", with ", paused" before the scene when paused.
std::string rehearsal_title(const char* caption, std::int32_t position, bool paused);

}  // namespace show
