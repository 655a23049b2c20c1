/*
 * Maps song positions, order * 100 + row, to scene ranges of the score and back to start points,
 * and restarts the show from a saved copy of the module.
 */
#include "show/rehearse.hpp"

#include <algorithm>
#include <cstring>

#include "show/start.hpp"
#include "show/timeline.hpp"

namespace show {

std::vector<std::uint8_t> module_as_read(const assets::DataBlock& module) {
    return std::vector<std::uint8_t>(module.bytes, module.bytes + module.size);
}

int restart_show(assets::DataBlock& module, const std::vector<std::uint8_t>& as_read) {
    // The copy must come from the same block, since its whole length is written unchecked, and
    // must precede start_show, whose player converts the patterns in place.
    std::copy(as_read.begin(), as_read.end(), module.bytes);
    return start_show(module);
}

int scene_at(std::int32_t position) {
    const auto parts = score_parts();
    for (int i = 0; i < scene_count; ++i) {
        // `end` is exclusive, and the first match wins, so the ranges must be in ascending order.
        if (position < parts[static_cast<std::size_t>(i)].end) {
            return i;
        }
    }
    return scene_count - 1;
}

StartPoint scene_jump(std::int32_t position, int step) {
    const int scene = std::clamp(scene_at(position) + step, 0, scene_count - 1);
    const std::int32_t begin = score_parts()[static_cast<std::size_t>(scene)].begin;
    return {begin / 100, begin % 100};
}

std::string rehearsal_title(const char* caption, std::int32_t position, bool paused) {
    // Holding the position at 0 keeps a negative row out of the title.
    const std::int32_t shown = std::max(position, 0);
    const int scene = scene_at(shown);
    return std::string(caption) + ": order " + std::to_string(shown / 100) + ", row " + std::to_string(shown % 100) +
           (paused ? ", paused" : "") + ", scene " + std::to_string(scene + 1) + " of " +
           std::to_string(scene_count) + " (" + score_parts()[static_cast<std::size_t>(scene)].scene + ")";
}

}  // namespace show
