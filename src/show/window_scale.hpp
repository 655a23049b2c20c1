#pragma once
// How large the show's window opens on a desktop. The surface the show draws
// on stays 640 x 480; the window shows it enlarged by a whole number with
// nearest-pixel sampling, so the pixels stay sharp.

namespace show {

// The window may take up to three quarters of the desktop's width and of its
// height: room is left for panels, title bars and other windows.
constexpr int desktop_share_num = 3;
constexpr int desktop_share_den = 4;

// The largest whole-number scale at which the 640 x 480 window fits within
// three quarters of a desktop of `desktop_width` x `desktop_height` pixels;
// 1 when even the unscaled window does not fit, or when the desktop's size is
// unknown (0 or negative).
int window_scale_for(int desktop_width, int desktop_height);

}  // namespace show
