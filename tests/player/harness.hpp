#pragma once
// Runs tiny modules built in code through the real player with the recording
// sound driver, and turns compact expectations into exact operation logs.
#include <cstdint>
#include <string>
#include <vector>

#include "player/player.hpp"

namespace effects_test {

constexpr int no_note = 84;
constexpr int n = no_note;  // the short form the tables of cases write

// One cell as the test writes it: note index 0..83 (84 = no note), effect
// number 0..15 and its parameter byte.
struct Cell {
    int row, channel, sample, note, effect, param;
    int pattern = 0;
};

// Two samples: 1 is plain (finetune 0), 2 has finetune -8 (period row 8).
struct Song {
    std::vector<Cell> cells;
    std::vector<int> orders = {0};
    int sample_volume = 64;
};

// Builds the four-channel "M.K." image, clears the player state, installs the
// recording driver, loads the image and empties the log.
void load(const Song& song);

// The log of one channel: the "# tick K" markers and, after each, the
// operations the player sent while channel c was selected (the select_voice
// lines themselves are left out).
std::vector<std::string> channel_log(int c);

// Expected channel log from one text per tick: operations separated by ", ",
// each written without its "voice_" prefix ("period 428, offset 0"); an
// empty text is a tick that sends nothing. Ticks are numbered from `first`.
std::vector<std::string> expect_ticks(const std::vector<std::string>& ticks, int first);

// A channel field of the player state by name ("period", "vib_pos", ...).
std::int32_t channel_field(const std::string& name, int c);

}  // namespace effects_test
