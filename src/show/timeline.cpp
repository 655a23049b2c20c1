#include "show/timeline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "gfx/blur.hpp"
#include "gfx/feedback.hpp"
#include "gfx/warp.hpp"
#include "scenes/animation.hpp"
#include "scenes/gears.hpp"
#include "scenes/mosaic.hpp"
#include "scenes/plasma.hpp"
#include "scenes/strips.hpp"
#include "show/data.hpp"
#include "show/present.hpp"

namespace show {

namespace {

// Animation numbers.
constexpr int anim_dd = 0, anim_onnettomuus = 1, anim_na_eka = 2, anim_na_toka = 3, anim_paa = 4,
              anim_siunaus = 5, anim_ukko = 6;

constexpr int feedback_zoom_in = 244;  // 1/256 units: a 4.9 % enlargement per update
constexpr std::int32_t gear_shift = 150;  // periods: the gear scene time falls back 3 seconds, once

// Where an effect joins or changes inside a running scene (song positions).
constexpr std::int32_t contrast_ramp_at = 200;   // the palette switch, at this position exactly
constexpr std::int32_t restart_trail_from = 548;
constexpr std::int32_t reverse_warp_from = 700;
constexpr std::int32_t strips_from = 1001;
constexpr std::int32_t plasma_blur_from = 1148;
constexpr std::int32_t glyph_quarters_from = 1300;  // the glyph speed by pattern quarter
constexpr std::int32_t mosaic_trail_from = 1348;
constexpr std::int32_t gear_trail_from = 1801;
constexpr std::int32_t zooming_warp_from = 2200;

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

// What every scene is drawn from: the song position, its row and the frame
// clock of this update.
struct Update {
    std::int32_t position;
    std::int32_t row;           // position % 100
    std::int32_t frame_time;    // 20 ms periods
    double time;                // frame_time as a real number, for the sines
    std::int32_t anim_advance;  // animation frames to move
};

// Below 348, negative positions too: animation 1 through a blur whose window
// swings between 10 and 60; the contrast ramp at position 200 exactly.
void swinging_blur(const Update& u) {
    scenes::draw_animation(screens.main_screen, anim_onnettomuus, scenes::anim_none, u.anim_advance,
                           data.animation[anim_onnettomuus]);
    blur_frame(static_cast<int>(25 * std::sin(0.03 * u.time) + 25 + 10));  // 10..60
    show_aux();
    if (u.position == contrast_ramp_at) {
        switch_palette(timeline.contrast_at_200_done, contrast_gain, contrast_offset);
    }
}

// Animation 3 through a blur of window 10.
void steady_blur(const Update& u) {
    scenes::draw_animation(screens.main_screen, anim_na_toka, scenes::anim_none, u.anim_advance,
                           data.animation[anim_na_toka]);
    blur_frame(10);
    show_aux();
}

// Animation 0 restarted on rows 0, 16 and 32, blurred; zoom feedback from 548.
void restarting_animation(const Update& u) {
    switch_palette(timeline.plain_at_400_done, plain_gain, plain_offset);
    // Every update on rows 0, 16 and 32 restarts the animation.
    timeline.anim_command = u.row % 16 == 0 && u.row <= 47 ? scenes::anim_restart : scenes::anim_none;
    scenes::draw_animation(screens.main_screen, anim_dd, timeline.anim_command, u.anim_advance,
                           data.animation[anim_dd]);
    blur_frame(5);
    if (u.position >= restart_trail_from) {
        gfx::feedback_zoom(screens.aux_screen, feedback_zoom_in, 1, gfx::mode_fifth);
    }
    show_aux();
}

// Animation 2 turning back on every fourth row; the block warp from 700.
void reversing_animation(const Update& u) {
    // The direction flips once on each of rows 0, 4, ... 52, however many
    // updates fall in the row.
    if (u.row % 4 == 0 && !timeline.reverse_latch && u.row <= 55) {
        timeline.anim_command = scenes::anim_reverse;
        timeline.reverse_latch = true;
    } else {
        timeline.anim_command = scenes::anim_none;
    }
    if (u.row % 4 != 0) {
        timeline.reverse_latch = false;
    }
    scenes::draw_animation(screens.main_screen, anim_na_eka, timeline.anim_command, u.anim_advance,
                           data.animation[anim_na_eka]);
    if (u.position >= reverse_warp_from) {
        warp_frame();
    }
}

// The plasma under a rocking zoom feedback; the strips from 1001, a blur
// from 1148.
void plasma_scene(const Update& u) {
    auto& main = screens.main_screen;
    switch_palette(timeline.contrast_at_800_done, contrast_gain, contrast_offset);
    scenes::draw_plasma(main, u.frame_time);
    gfx::feedback_zoom(main, feedback_zoom_in, static_cast<int>(6 * std::sin(0.04 * u.time)), gfx::mode_tenth);
    if (u.position >= strips_from) {
        scenes::draw_strips(main, u.frame_time, data.strip_picture);  // over the mix, so the strips leave no trail
    }
    if (u.position >= plasma_blur_from) {
        blur_frame(15);
        show_aux();
    }
}

// The tile mosaic; the glyph speed by pattern quarter from 1300, zoom
// feedback from 1348.
void mosaic_scene(const Update& u) {
    auto& main = screens.main_screen;
    switch_palette(timeline.plain_at_1200_done, plain_gain, plain_offset);
    const int levels = u.row % 4 * 2 + 2;  // 2, 4, 6, 8 from row to row
    if (u.position < glyph_quarters_from) {
        scenes::draw_mosaic(main, u.frame_time, 1, 1, levels, 8);
    } else {
        scenes::draw_mosaic(main, u.frame_time, 1, 1, levels, u.row / 16 % 4 + 8);  // by pattern quarter
        if (u.position >= mosaic_trail_from) {
            gfx::feedback_zoom(main, feedback_zoom_in, 0, gfx::mode_tenth);
        }
    }
}

// Rows on which the angel animation advances in 1400-1599.
bool angel_row(std::int32_t position, std::int32_t row) {
    if (position < 1500) {
        return row >= 16 && row <= 39;
    }
    return (row & 8) == 0;  // 0-7, 16-23, 32-39, 48-55
}

// Animation 5, moving only on the chosen rows, through a blur of window 1-17.
void angel_scene(const Update& u) {
    scenes::draw_animation(screens.main_screen, anim_siunaus, scenes::anim_none,
                           angel_row(u.position, u.row) ? u.anim_advance : 0, data.animation[anim_siunaus]);
    blur_frame(static_cast<int>(8 * std::sin(0.1 * u.time) + 9));  // 1..17
    // The gear scene takes its clocks from the last update before it.
    timeline.gear_start = u.frame_time;
    timeline.spin_origin = u.frame_time;
    show_aux();
}

// The gear discs on black, the spin running to and fro; zoom feedback from
// 1801.
void gear_scene(const Update& u) {
    auto& main = screens.main_screen;
    std::memset(main.data(), 0, gfx::visible_bytes);
    if (timeline.gear_shift_pending && u.position > 1647) {
        timeline.gear_start += gear_shift;
        timeline.gear_shift_pending = false;
    }
    const std::int32_t scene_time = u.frame_time - timeline.gear_start;
    // The spin runs forward through the first half of each pattern and back
    // through the second, each leg going on from where the other stopped.
    if ((u.row & 32) == 0) {
        const std::int32_t spin_time = u.frame_time - timeline.spin_origin;
        scenes::draw_gears(main, scene_time, spin_time, data.disc_texture);
        timeline.spin_turn = 2 * u.frame_time - timeline.spin_origin;
    } else {
        const std::int32_t spin_time = timeline.spin_turn - u.frame_time;
        scenes::draw_gears(main, scene_time, spin_time, data.disc_texture);
        timeline.spin_origin = u.frame_time - spin_time;
    }
    if (u.position >= gear_trail_from) {
        gfx::feedback_zoom(main, feedback_zoom_in - u.row % 8, 1, gfx::mode_fifth);
    }
}

// Animations 6 and 4 by half pattern under zoom feedback; the block warp
// from 2200.
void zooming_animations(const Update& u) {
    auto& main = screens.main_screen;
    // anim_command keeps what the last update of 600-799 left in it.
    const int animation = u.row % 64 >= 32 ? anim_paa : anim_ukko;
    scenes::draw_animation(main, animation, timeline.anim_command, u.anim_advance,
                           data.animation[animation]);
    gfx::feedback_zoom(main, feedback_zoom_in, 0, gfx::mode_fifth);
    if (u.position >= zooming_warp_from) {
        warp_frame();
    }
}

// The final picture, shown until the end. Its file holds exactly the
// visible rows of a screen.
static_assert(assets::final_picture_bytes == gfx::visible_bytes);
void final_picture(const Update&) {
    const assets::DataBlock& picture = data.final_picture;
    if (picture.bytes != nullptr && picture.size >= assets::final_picture_bytes) {
        std::memcpy(screens.main_screen.data(), picture.bytes, assets::final_picture_bytes);
    }
}

// The score: each scene runs from the end of the one before it (the first
// from any position below its end) up to, not including, its own end.
struct SceneRange {
    std::int32_t end;  // first position past the scene
    void (*draw)(const Update&);
    const char* scene;  // what it shows, in words
};

constexpr std::array<SceneRange, scene_count> score = {{
    {348, swinging_blur, "animation 1 (a tumbling block) under a swinging blur; contrast ramp from 200"},
    {400, steady_blur, "animation 3 under a steady blur"},
    {600, restarting_animation, "animation 0, restarted on rows 0, 16 and 32, blurred; zoom trail from 548"},
    {800, reversing_animation, "animation 2, reversed every fourth row; block warp from 700"},
    {1200, plasma_scene, "the plasma in a rocking zoom trail, contrast ramp; strips from 1001, blur from 1148"},
    {1400, mosaic_scene, "the tile mosaic with zooming glyphs; zoom trail from 1348"},
    {1600, angel_scene, "animation 5 on chosen rows under a breathing blur"},
    {2000, gear_scene, "the gear discs, spinning to and fro; zoom trail from 1801"},
    {2400, zooming_animations, "animations 6 and 4 by half pattern in the zoom trail; block warp from 2200"},
    {end_position, final_picture, "the closing picture"},
}};
static_assert(std::is_sorted(score.begin(), score.end(),
                             [](const SceneRange& a, const SceneRange& b) { return a.end < b.end; }));

// The effect chains of the score, each scene's start and every change
// inside it, in words.
constexpr std::array<ChainPart, chain_part_count> chains = {{
    {0, "animation 1, swinging blur"},
    {contrast_ramp_at, "animation 1, swinging blur, contrast ramp"},
    {score[0].end, "animation 3, blur 10, contrast ramp"},
    {score[1].end, "animation 0, blur 5"},
    {restart_trail_from, "animation 0, blur 5, zoom trail"},
    {score[2].end, "animation 2"},
    {reverse_warp_from, "animation 2, block warp"},
    {score[3].end, "plasma, zoom trail, contrast ramp"},
    {strips_from, "plasma, zoom trail, strips"},
    {plasma_blur_from, "plasma, strips, blur 15"},
    {score[4].end, "mosaic"},
    {mosaic_trail_from, "mosaic, zoom trail"},
    {score[5].end, "animation 5, blur 1-17"},
    {score[6].end, "gears"},
    {gear_trail_from, "gears, zoom trail"},
    {score[7].end, "animations 6 and 4, zoom trail"},
    {zooming_warp_from, "animations 6 and 4, zoom trail, block warp"},
    {score[8].end, "title picture"},
}};
static_assert(std::is_sorted(chains.begin(), chains.end(),
                             [](const ChainPart& a, const ChainPart& b) { return a.begin < b.begin; }));
static_assert(chains.back().begin < end_position);

}  // namespace

std::array<ScenePart, scene_count> score_parts() {
    std::array<ScenePart, scene_count> parts{};
    std::int32_t begin = 0;
    for (std::size_t i = 0; i < score.size(); ++i) {
        parts[i] = {begin, score[i].end, score[i].scene};
        begin = score[i].end;
    }
    return parts;
}

std::array<ChainPart, chain_part_count> chain_parts() { return chains; }

void update_timeline(std::int32_t position, std::int32_t frame_time, std::int32_t anim_advance) {
    screens.shown_screen = &screens.main_screen;
    const Update update{position, position % 100, frame_time, static_cast<double>(frame_time), anim_advance};
    for (const SceneRange& range : score) {
        if (position < range.end) {
            range.draw(update);
            return;
        }
    }
    // Past the last scene: main_screen, still holding the final picture, is
    // presented once more and the show ends.
    timeline.end_requested = true;
}

}  // namespace show
