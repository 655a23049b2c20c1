/*
 * Doubles the picture into surface pixels, builds grey ramps and decides when scenes update and
 * when the show starts or ends. No state is held here: what lasts between calls is in the caller's
 * FrameClock. tick_frame_clock joins the clock functions: it measures the periods, tests whether
 * an update is due, then converts the gap into animation frames.
 */
#include "show/present.hpp"

#include <algorithm>

namespace show {

void present_frame(const gfx::ScreenBuffer& screen, std::uint8_t* pixels, int pitch) {
    for (int y = 0; y < gfx::visible_rows; ++y) {
        const std::uint8_t* source = screen.data() + y * gfx::screen_width;
        std::uint8_t* first = pixels + (picture_top + 2 * y) * pitch;
        std::uint8_t* second = first + pitch;
        for (int x = 0; x < gfx::screen_width; ++x) {
            const std::uint8_t v = source[x];
            first[2 * x] = v;
            first[2 * x + 1] = v;
            // The second line halves the palette index, not the brightness:
            // under the contrast ramp it is mostly black.
            const auto half = static_cast<std::uint8_t>(v >> 1);
            second[2 * x] = half;
            second[2 * x + 1] = half;
        }
    }
}

void fill_grey_ramp(GreyPalette& palette, int gain, int offset) {
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        // Under the contrast ramp index 120 gives 0, 121 gives 16 and 135 gives 240; from 136 on
        // the clamp holds 255, where the byte cast alone would wrap 256 to 0.
        const auto level = static_cast<std::uint8_t>(std::clamp(i * gain - offset, 0, 255));
        palette[i].r = level;
        palette[i].g = level;
        palette[i].b = level;
    }
}

std::int32_t frame_time_at(std::uint32_t now, std::uint32_t clock_start) {
    return static_cast<std::int32_t>((now - clock_start) / static_cast<std::uint32_t>(player::tick_ms));
}

bool update_due(std::int32_t frame_time, std::int32_t last_update) {
    return frame_time > last_update + (update_periods - 1);
}

std::int32_t anim_advance_for(std::int32_t frame_time, std::int32_t last_update) {
    return (frame_time - last_update) * animation_rate / player::ticks_per_second;
}

bool tick_frame_clock(FrameClock& clock, std::uint32_t now) {
    clock.frame_time = frame_time_at(now, clock.clock_start);
    if (!update_due(clock.frame_time, clock.last_update)) {
        return false;
    }
    clock.anim_advance = anim_advance_for(clock.frame_time, clock.last_update);
    // Stored only after the advance is computed from the old value; the other way round the gap
    // would be 0.
    clock.last_update = clock.frame_time;
    return true;
}

bool event_ends_show(int type, int key) {
    return type == event_mouse_button_down || (type == event_key_down && key == key_escape);
}

bool song_started(std::int32_t position) {
    // The cast makes a negative position huge (-37 becomes 4294967259), so one comparison tests
    // for 0 to 100.
    return static_cast<std::uint32_t>(position) <= 100u;
}

bool start_wait_over(std::int32_t position, std::uint32_t waited_ms) {
    return song_started(position) || position != position_before_first_tick || waited_ms >= start_wait_limit_ms;
}

}  // namespace show
