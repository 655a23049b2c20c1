#pragma once
// The progress line of the long-running commands (capture, render-audio):
// drawn on standard error, and only when that is a terminal.

namespace tool {

// Whether standard error is a terminal, so a progress line is wanted.
bool progress_wanted();

// Redraws the line: a bar filled to `fraction` (0..1) and `text` after it.
void show_progress(double fraction, const char* text);

// Ends the line, leaving the last bar on screen.
void end_progress();

}  // namespace tool
