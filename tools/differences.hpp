#pragma once
// What the show's player does otherwise than a tracker, for one song: found
// on the rows the song plays (tempo settings, effects ignored or played
// differently) and in its header (samples and loops that cannot be played
// as written, the channel layout of FLT8).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// The kinds of difference found on the rows played.
enum class RowDifference {
    tempo,            // Fxx >= 32: the player keeps its 20 ms tick
    stop,             // F00: the player holds the row for good
    filter,           // E0x: no filter
    invert_loop,      // EFx: ignored
    panning,          // 8xx, E8x: the mix is mono
    loud_volume,      // Cxx above 64: louder than full volume
    delay_with_jump,  // EEx with Bxx or Dxx on one row
    break_then_jump,  // Bxx right of Dxx on one row
    several_delays,   // EEx of different lengths on one row
    count,
};

// Where a kind of difference was first met, and how often.
struct DifferenceSeen {
    std::int64_t cells = 0;  // cells (rows for delay_with_jump) of this kind played
    std::uint32_t order = 0, row = 0, channel = 0;  // the first, channel from 0
    std::uint8_t effect = 0, param = 0;             // its effect and parameter
};

struct Differences {
    std::array<DifferenceSeen, static_cast<std::size_t>(RowDifference::count)> seen{};
    std::array<bool, 256> tempos{};  // the tempos set
};

// Notes the differences of the row the player has just begun (order entry
// `order`, row `row`): its cells are player::state.row_cells.
void note_row_differences(Differences& differences, std::uint32_t order, std::uint32_t row);

// One line per difference found, or none. `tempo_seconds` is the length the
// song would have at the tempos it sets.
std::vector<std::string> difference_lines(const Differences& differences, const std::vector<std::uint8_t>& image,
                                          double tempo_seconds);

}  // namespace tool
