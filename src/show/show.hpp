#pragma once
// The show driver: start-up, the frame clock, input and presentation.

namespace show {

// Runs the whole show. Returns the process exit status: 0 when the show ran
// (and ended by Escape, a mouse button, the end of the score or a signal),
// 1 when the data could not be loaded or the window could not be opened.
int run_show();

}  // namespace show
