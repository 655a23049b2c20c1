#pragma once
// The progress line of the long-running commands (capture, render-audio):
// drawn on standard error, and only when that is a terminal, with the time
// the work has taken and an estimate of the time it still needs. Also the
// way the commands write lengths of time.
#include <chrono>
#include <string>

namespace tool {

struct Progress {
    bool shown = false;  // standard error is a terminal
    std::chrono::steady_clock::time_point start;
};

// Starts the clock; the line is shown only when standard error is a terminal.
Progress start_progress();

// Redraws the line: a bar filled to `fraction` (0..1), `text`, the time
// taken and, once some of the work is done, about how long the rest takes.
void show_progress(const Progress& progress, double fraction, const char* text);

// Ends the line, leaving the last bar on screen.
void end_progress(const Progress& progress);

// A length of time as "m:ss" (or "h:mm:ss"), with `decimals` (0..2) places
// of seconds: 172.48 s with 2 gives "2:52.48".
std::string clock_text(double seconds, int decimals);

}  // namespace tool
