#pragma once
// A SoundDriver for trace tests: every operation the player calls is written
// to a log as one text line ("select_voice 0", "voice_period 428", ...), so a
// test compares what the player did with what it should do, line by line.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test {

struct Recording {
    std::vector<std::string> lines;
    // Data pointer passed by the last register_sample for each slot.
    std::array<const std::int8_t*, 32> sample_data{};
};

extern Recording recording;

// Fills player::sound_driver with the recording operations and clears the log.
// Line formats:
//   register_sample SLOT LENGTH LOOP_START LOOP_END LOOPING
//   select_voice N, voice_sample N, voice_period N, voice_volume N,
//   voice_panning N, voice_offset N, set_master_volume N, set_voice_count N,
//   reset_voices, start_output, stop_output, close_output
void install_recording_driver();

// Empties the log (the operations stay installed).
void clear_recording();

// Adds a marker line to the log, e.g. "# tick 3". Marker lines take part in
// the comparison like any other line and name the place of a difference.
void mark(const std::string& text);

// Runs player::pt_tick `count` times, writing "# tick K" (K counting from
// `first`) before each, and returns the number of the next tick.
int run_ticks(int count, int first = 0);

// Compares two logs line by line. On a difference the message names the
// first differing line, its number and the last marker line before it.
::testing::AssertionResult same_lines(const std::vector<std::string>& expected,
                                      const std::vector<std::string>& actual);

}  // namespace test
