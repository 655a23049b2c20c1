#pragma once
// Rotozoom feedback: each call mixes the new frame with a history picture and
// keeps a slightly enlarged, turned copy of the mix as the next history.
#include <array>
#include <cstdint>

#include "gfx/screen_buffer.hpp"

namespace gfx {

// A blend table is indexed by a trail grey level t (the row) and a new frame
// grey level f (the byte in the row): entry t * 256 + f. The feedback mixes
// through one of them, so no pixel is multiplied or divided in its loop.
using BlendTable = std::array<std::uint8_t, 256 * 256>;

// min(255, t * 90 / 100 + f / 5): keeps 90 % of the trail, adds a fifth of
// the new pixel; sums above 255 (at most 280) are clamped.
inline BlendTable blend_fifth{};
// t / 2 + f / 2: the average of the two halves, at most 254.
inline BlendTable blend_half{};
// min(255, t * 90 / 100 + f / 10): at most 254, never clamps.
inline BlendTable blend_tenth{};

// Entry k = k * 320, the byte offset of row k in a 320-wide buffer; the
// rotozoom finds its source rows through it.
inline std::array<std::int32_t, 256> row_offset{};

// Fills the three blend tables and row_offset; built once at start-up, and
// again by the first feedback_zoom, which leaves them exactly as they were.
void build_blend_tables();

struct FeedbackState {
    // The history picture, 320 x 192. Shared by every scene that uses the
    // feedback and never cleared between scenes.
    std::array<std::uint8_t, visible_bytes> trail_buffer{};
    // Set until the first feedback_zoom, which clears the trail.
    bool feedback_first_use = true;
};

inline FeedbackState feedback{};

// Blend modes: the table that mixes trail and frame.
constexpr int mode_fifth = 0;  // blend_fifth; any value other than 0 and 1 selects blend_tenth
constexpr int mode_half = 1;   // blend_half
constexpr int mode_tenth = 2;  // blend_tenth

// Mixes the visible rows of `frame` in place with the trail (trail level
// selects the table row, frame level the column) and then stores
// rotozoom(frame, zoom, zoom, angle) as the new trail. `zoom` is in 1/256
// units (below 256 enlarges); `angle` in whole degrees, positive turning
// clockwise on the screen.
void feedback_zoom(ScreenBuffer& frame, int zoom, int angle, int mode);

// The four 8.8 steps of a rotozoom: t = 2 * angle * 0.00872664638888889
// radians, each product truncated toward zero.
struct RotozoomSteps {
    std::int32_t col_dx;  // column change per destination pixel: zoom_x * cos t
    std::int32_t row_dx;  // row change per destination pixel: -zoom_y * sin t
    std::int32_t col_dy;  // column change per destination row: zoom_x * sin t
    std::int32_t row_dy;  // row change per destination row: zoom_y * cos t
};

RotozoomSteps rotozoom_steps(int zoom_x, int zoom_y, int angle);

// Fixed-point rotated and scaled copy about column 160, row 120 of both
// buffers. Walks width x height bytes of `destination` row after row and
// writes those whose 8.8 source row coordinate lies in 1..0xBFFF (source
// rows 0-191); the others keep their value. `source` is read as 192 rows of
// 320 bytes; a sample whose column lies outside its row takes the byte that
// far from the row's start, and one that would lie before the first or after
// the last of the 61,440 bytes takes the nearest one inside.
void rotozoom(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int zoom_x,
              int zoom_y, int angle);

}  // namespace gfx
