#include "show/timeline.hpp"

#include <cmath>
#include <cstring>

#include "assets/blocks.hpp"
#include "gfx/blur.hpp"
#include "gfx/feedback.hpp"
#include "gfx/warp.hpp"
#include "scenes/animation.hpp"
#include "scenes/gears.hpp"
#include "scenes/mosaic.hpp"
#include "scenes/plasma.hpp"
#include "scenes/strips.hpp"
#include "show/present.hpp"

namespace show {

namespace {

// Animation numbers.
constexpr int anim_dd = 0, anim_onnettomuus = 1, anim_na_eka = 2, anim_na_toka = 3, anim_paa = 4,
              anim_siunaus = 5, anim_ukko = 6;

constexpr int feedback_zoom_in = 244;  // 1/256 units: a 4.9 % enlargement per update
constexpr std::int32_t gear_shift = 150;  // periods: the gear scene time falls back 3 seconds, once

void switch_palette(bool& done, int gain, int offset) {
    if (done) {
        return;
    }
    done = true;
    timeline.palette_gain = gain;
    timeline.palette_offset = offset;
    if (timeline.set_grey_palette != nullptr) {
        timeline.set_grey_palette(gain, offset);
    }
}

// The whole visible frame of main_screen into aux_screen.
void blur_frame(int window) {
    gfx::blur_rows(screens.main_screen.data(), screens.aux_screen.data(), 0, 0, 0, 0, gfx::screen_width,
                   gfx::visible_rows, gfx::screen_width, window);
}

void show_aux() { screens.shown_screen = &screens.aux_screen; }

void warp_frame() {
    gfx::warp_blocks(screens.main_screen, screens.aux_screen);
    show_aux();
}

// Rows on which the angel animation advances in 1400-1599.
bool angel_row(std::int32_t position, std::int32_t row) {
    if (position < 1500) {
        return row >= 16 && row <= 39;
    }
    return (row & 8) == 0;  // 0-7, 16-23, 32-39, 48-55
}

void gear_scene(std::int32_t position, std::int32_t row, std::int32_t frame_time) {
    auto& main = screens.main_screen;
    std::memset(main.data(), 0, gfx::visible_bytes);
    if (timeline.gear_shift_pending && position > 1647) {
        timeline.gear_start += gear_shift;
        timeline.gear_shift_pending = false;
    }
    const std::int32_t scene_time = frame_time - timeline.gear_start;
    // The spin runs forward through the first half of each pattern and back
    // through the second, each leg going on from where the other stopped.
    if ((row & 32) == 0) {
        const std::int32_t spin_time = frame_time - timeline.spin_origin;
        scenes::draw_gears(main, scene_time, spin_time);
        timeline.spin_turn = 2 * frame_time - timeline.spin_origin;
    } else {
        const std::int32_t spin_time = timeline.spin_turn - frame_time;
        scenes::draw_gears(main, scene_time, spin_time);
        timeline.spin_origin = frame_time - spin_time;
    }
    if (position > 1800) {
        gfx::feedback_zoom(main, feedback_zoom_in - row % 8, 1, gfx::mode_fifth);
    }
}

}  // namespace

void update_timeline(std::int32_t position, std::int32_t frame_time, std::int32_t anim_advance) {
    auto& main = screens.main_screen;
    screens.shown_screen = &main;
    const std::int32_t row = position % 100;
    const double time = frame_time;

    if (position < 348) {  // negative positions too
        scenes::draw_animation(main, anim_onnettomuus, scenes::anim_none, anim_advance);
        blur_frame(static_cast<int>(25 * std::sin(0.03 * time) + 25 + 10));  // 10..60
        show_aux();
        if (position == 200) {
            switch_palette(timeline.contrast_at_200_done, contrast_gain, contrast_offset);
        }
    } else if (position < 400) {
        scenes::draw_animation(main, anim_na_toka, scenes::anim_none, anim_advance);
        blur_frame(10);
        show_aux();
    } else if (position < 600) {
        switch_palette(timeline.plain_at_400_done, plain_gain, plain_offset);
        // Every update on rows 0, 16 and 32 restarts the animation.
        timeline.anim_command = row % 16 == 0 && row <= 47 ? scenes::anim_restart : scenes::anim_none;
        scenes::draw_animation(main, anim_dd, timeline.anim_command, anim_advance);
        blur_frame(5);
        if (position > 547) {
            gfx::feedback_zoom(screens.aux_screen, feedback_zoom_in, 1, gfx::mode_fifth);
        }
        show_aux();
    } else if (position < 800) {
        // The direction flips once on each of rows 0, 4, ... 52, however many
        // updates fall in the row.
        if (row % 4 == 0 && !timeline.reverse_latch && row <= 55) {
            timeline.anim_command = scenes::anim_reverse;
            timeline.reverse_latch = true;
        } else {
            timeline.anim_command = scenes::anim_none;
        }
        if (row % 4 != 0) {
            timeline.reverse_latch = false;
        }
        scenes::draw_animation(main, anim_na_eka, timeline.anim_command, anim_advance);
        if (position > 699) {
            warp_frame();
        }
    } else if (position < 1200) {
        switch_palette(timeline.contrast_at_800_done, contrast_gain, contrast_offset);
        scenes::draw_plasma(main, frame_time);
        gfx::feedback_zoom(main, feedback_zoom_in, static_cast<int>(6 * std::sin(0.04 * time)), gfx::mode_tenth);
        if (position > 1000) {
            scenes::draw_strips(main, frame_time);  // over the mix, so the strips leave no trail
        }
        if (position > 1147) {
            blur_frame(15);
            show_aux();
        }
    } else if (position < 1400) {
        switch_palette(timeline.plain_at_1200_done, plain_gain, plain_offset);
        const int levels = row % 4 * 2 + 2;  // 2, 4, 6, 8 from row to row
        if (position <= 1299) {
            scenes::draw_mosaic(main, frame_time, 1, 1, levels, 8);
        } else {
            scenes::draw_mosaic(main, frame_time, 1, 1, levels, row / 16 % 4 + 8);  // by pattern quarter
            if (position > 1347) {
                gfx::feedback_zoom(main, feedback_zoom_in, 0, gfx::mode_tenth);
            }
        }
    } else if (position < 1600) {
        scenes::draw_animation(main, anim_siunaus, scenes::anim_none, angel_row(position, row) ? anim_advance : 0);
        blur_frame(static_cast<int>(8 * std::sin(0.1 * time) + 9));  // 1..17
        // The gear scene takes its clocks from the last update before it.
        timeline.gear_start = frame_time;
        timeline.spin_origin = frame_time;
        show_aux();
    } else if (position < 2000) {
        gear_scene(position, row, frame_time);
    } else if (position < 2400) {
        // anim_command keeps what the last update of 600-799 left in it.
        const int animation = row % 64 >= 32 ? anim_paa : anim_ukko;
        scenes::draw_animation(main, animation, timeline.anim_command, anim_advance);
        gfx::feedback_zoom(main, feedback_zoom_in, 0, gfx::mode_fifth);
        if (position > 2199) {
            warp_frame();
        }
    } else if (position < 2548) {
        const DataBlock& picture = data.final_picture;
        if (picture.bytes != nullptr && picture.size >= final_picture_bytes) {
            std::memcpy(main.data(), picture.bytes, final_picture_bytes);
        }
    } else {
        timeline.end_requested = true;
    }
}

}  // namespace show
