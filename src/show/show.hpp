#pragma once
// The show driver: start-up, the frame clock, input and presentation.

#include <string>

#include "show/run_ahead.hpp"

namespace show {

// What the command line chose.
struct ShowOptions {
    bool start_given = false;
    StartPoint start;  // with start_given: run ahead to here first
    std::string data_dir = "data";  // where the eleven files are
    std::string song;               // when not empty: the module to play instead of the data set's
    bool rehearse = false;          // Space pauses, Right and Left jump between scenes, the title says where
};

// Runs the whole show. Returns the process exit status: 0 when the show ran
// (and ended by Escape, a mouse button, the end of the score or a signal),
// 1 when the data could not be loaded or the window could not be opened,
// 2 when the show never reaches the start asked for.
int run_show(const ShowOptions& options = {});

}  // namespace show
