#include "scenes/animation.hpp"

#include <cstddef>
#include <cstring>

#include "assets/blocks.hpp"

namespace scenes {

namespace {

constexpr int bytes_per_row = gfx::screen_width / 8;  // 40: one bit per pixel
constexpr std::size_t drawn_bytes = gfx::visible_rows * bytes_per_row;  // rows 192-199 are never shown

// Brings an index that one turn left outside 0..last back inside by turning
// at the ends again and again, as a ball between two walls.
void keep_turning(std::int64_t& index, std::int32_t& direction, std::int64_t last) {
    if (last <= 0) {
        index = 0;
        return;
    }
    const std::int64_t period = 2 * last;  // a bounce off each end moves nothing
    if (index > last) {
        index = last + 1 + (index - last - 1) % period;
    } else if (index < 0) {
        index = -1 - (-index - 1) % period;
    }
    while (index < 0 || index > last) {
        if (index < 0) {
            index = -index;
            direction = 1;
        } else {
            index = period - index;
            direction = -1;
        }
    }
}

}  // namespace

void draw_animation(gfx::ScreenBuffer& target, int animation_number, int command, std::int32_t advance,
                    const assets::DataBlock& frames) {
    if (animation_number < 0 || animation_number >= animation_count) {
        return;
    }
    const auto n = static_cast<std::size_t>(animation_number);
    std::int32_t& direction = animation.direction[n];
    const std::int32_t count = frame_count[n];

    if (command == anim_restart) {
        direction = 1;
        animation.frame_index[n] = 0;
    } else if (command == anim_reverse) {
        direction = -direction;
    }
    // 64 bits, so that even an absurd stall cannot overflow the turns.
    const std::int64_t step = std::int64_t{advance > 0 ? advance : 0};
    std::int64_t index = animation.frame_index[n] + direction * step;
    // The turns move the old frame by the step in the new direction: from the
    // end frame itself this mirrors the overshoot, from elsewhere it does not.
    if (index < 0) {
        direction = 1;
        index += 2 * step;
    }
    if (index >= count) {
        direction = -1;
        index -= 2 * step;
    }
    keep_turning(index, direction, count - 1);
    animation.frame_index[n] = static_cast<std::int32_t>(index);

    const std::size_t start = static_cast<std::size_t>(index) * assets::animation_frame_bytes;
    if (frames.bytes == nullptr || frames.size < start + drawn_bytes) {
        return;
    }
    const std::uint8_t* bits = frames.bytes + start;
    for (std::size_t i = 0; i < drawn_bytes; ++i) {
        std::memcpy(target.data() + i * 8, animation.bit_expander[bits[i]].data(), 8);
    }
}

}  // namespace scenes
