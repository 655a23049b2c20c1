/*
 * Tallies, while a song is played, the effects that the player treats differently from a tracker,
 * and later turns the tallies into sentences for a report. The row pass takes its cells from the
 * shared `player::state`, so it has to run while that state still holds the row being recorded. It
 * adds to a `Differences` that keeps, for a kind, a count and the place of its first occurrence.
 * The report pass reads those tallies once playing is over, and adds checks of sample loops and
 * the format tag, which it makes on the module image itself.
 */
#include "differences.hpp"

#include <algorithm>
#include <cstdio>

#include "player/module_layout.hpp"
#include "player/player.hpp"
#include "player/tags.hpp"
#include "progress.hpp"

namespace tool {

namespace {

constexpr int first_tempo = 32;  // Fxx from here on is a tempo, below a speed
constexpr int full_volume = 64;
constexpr int effect_panning = 0x8;
constexpr int effect_jump = 0xB;
constexpr int effect_volume = 0xC;
constexpr int effect_break = 0xD;
constexpr int effect_extended = 0xE;
constexpr int effect_speed = 0xF;
constexpr int extended_filter = 0x0;
constexpr int extended_panning = 0x8;
constexpr int extended_delay = 0xE;
constexpr int extended_invert_loop = 0xF;

// Raises the count of a kind but stores the place and cell only when the old count was 0. Rows
// must therefore be handed in playing order for "first at" to be true. A row that is played again
// counts again.
void note(Differences& differences, RowDifference kind, std::uint32_t order, std::uint32_t row, std::uint32_t channel,
          const player::PatternCell& cell) {
    DifferenceSeen& seen = differences.seen[static_cast<std::size_t>(kind)];
    if (seen.cells++ == 0) {
        seen.order = order;
        seen.row = row;
        seen.channel = channel;
        seen.effect = cell.effect;
        seen.param = cell.param;
    }
}

// Effect as one hex digit and parameter as two, the way a tracker prints them: effect 14 with
// parameter 0x95 gives "E95".
std::string cell_text(const DifferenceSeen& seen) {
    char text[8];
    std::snprintf(text, sizeof text, "%X%02X", seen.effect, seen.param);
    return text;
}

// For kinds that belong to a whole row. It leaves out channel and effect, because those kinds are
// stored with the row's first cell, which need not be one of the cells that caused them.
std::string where_text(const DifferenceSeen& seen) {
    std::string text = "order " + std::to_string(seen.order) + ", row " + std::to_string(seen.row);
    return seen.cells > 1 ? text + " (" + std::to_string(seen.cells) + " rows played)" : text;
}

std::string cell_where(const DifferenceSeen& seen) {
    return cell_text(seen) + " first at order " + std::to_string(seen.order) + ", row " + std::to_string(seen.row) +
           ", channel " + std::to_string(seen.channel + 1) +
           (seen.cells > 1 ? " (" + std::to_string(seen.cells) + " cells played)" : std::string());
}

}  // namespace

// `order` and `row` serve only as labels and must name the row the state holds. A cell adds to at
// most one kind in the chain below, and the three kinds after the loop add at most one per row,
// however many cells take part.
void note_row_differences(Differences& differences, std::uint32_t order, std::uint32_t row) {
    const player::PatternCell* cells = player::state.row_cells;
    bool delay = false;
    bool jump = false;
    bool broken = false;        // a Dxx so far on the row
    bool jump_after_break = false;
    int delay_length = -1;      // the first EEx's
    bool delays_differ = false;
    for (std::uint32_t c = 0; c < player::state.channel_count; ++c) {
        const player::PatternCell& cell = cells[c];
        const int x = cell.param >> 4;
        if (cell.effect == effect_speed && cell.param >= first_tempo) {
            note(differences, RowDifference::tempo, order, row, c, cell);
            differences.tempos[cell.param] = true;
        } else if (cell.effect == effect_speed && cell.param == 0) {
            note(differences, RowDifference::stop, order, row, c, cell);
        } else if (cell.effect == effect_extended && x == extended_filter) {
            note(differences, RowDifference::filter, order, row, c, cell);
        } else if (cell.effect == effect_extended && x == extended_invert_loop) {
            note(differences, RowDifference::invert_loop, order, row, c, cell);
        } else if (cell.effect == effect_panning || (cell.effect == effect_extended && x == extended_panning)) {
            // Effect 8 and the extended form E8x are counted together, so the report gives them
            // one line.
            note(differences, RowDifference::panning, order, row, c, cell);
        } else if (cell.effect == effect_volume && cell.param > full_volume) {
            // C40 is exactly 64 and passes; C41, which is 65, is the first to count.
            note(differences, RowDifference::loud_volume, order, row, c, cell);
        }
        // EE0 holds nothing, so it does not set `delay`, yet its length 0 still takes part in the
        // comparison: EE2 beside EE0 counts as different lengths. Comparing with the first length
        // alone is enough, since any unequal pair has a member that differs from the first. The -1
        // keeps the first EEx from being compared with nothing.
        if (cell.effect == effect_extended && x == extended_delay) {
            delay = delay || (cell.param & 0x0F) != 0;
            delays_differ = delays_differ || (delay_length >= 0 && delay_length != (cell.param & 0x0F));
            delay_length = delay_length < 0 ? cell.param & 0x0F : delay_length;
        }
        // Channels run from left to right, so `broken` stands for a Dxx in a lower channel. D00 in
        // channel 1 and B05 in channel 3 set the flag; the other way round they do not.
        jump_after_break = jump_after_break || (broken && cell.effect == effect_jump);
        broken = broken || cell.effect == effect_break;
        jump = jump || cell.effect == effect_jump || cell.effect == effect_break;
    }
    // Decided after the loop because the delay and the jump may stand in either order across the
    // channels.
    if (delay && jump) {
        note(differences, RowDifference::delay_with_jump, order, row, 0, cells[0]);
    }
    if (jump_after_break) {
        note(differences, RowDifference::break_then_jump, order, row, 0, cells[0]);
    }
    if (delays_differ) {
        note(differences, RowDifference::several_delays, order, row, 0, cells[0]);
    }
}

// A kind that was never counted gives no line, so the result is empty when nothing differs. The
// image must hold the sample headers and the tag, as both are read at fixed offsets.
// `tempo_seconds` matters only if a tempo was seen.
std::vector<std::string> difference_lines(const Differences& differences, const std::vector<std::uint8_t>& image,
                                          double tempo_seconds) {
    std::vector<std::string> lines;
    const auto seen = [&](RowDifference kind) -> const DifferenceSeen& {
        return differences.seen[static_cast<std::size_t>(kind)];
    };
    if (const DifferenceSeen& tempo = seen(RowDifference::tempo); tempo.cells > 0) {
        // The flags are walked by value, so the tempos come out in rising order and once each,
        // whatever order the song set them in.
        std::string tempos;
        for (std::size_t t = 0; t < differences.tempos.size(); ++t) {
            if (differences.tempos[t]) {
                tempos += (tempos.empty() ? "" : ", ") + std::to_string(t);
            }
        }
        lines.push_back("tempo: " + cell_where(tempo) + ", tempos " + tempos +
                        ": the player keeps its 20 ms tick (tempo 125) whatever the tempo; at the tempos it sets the "
                        "song would last " + clock_text(tempo_seconds, 2));
    }
    if (const DifferenceSeen& stop = seen(RowDifference::stop); stop.cells > 0) {
        lines.push_back("F00: " + cell_where(stop) +
                        ": the player holds that row for good and starts its notes again on every tick; a tracker "
                        "stops the song there");
    }
    if (const DifferenceSeen& filter = seen(RowDifference::filter); filter.cells > 0) {
        lines.push_back("E0x (filter): " + cell_where(filter) + ": ignored, the player has no filter");
    }
    if (const DifferenceSeen& invert = seen(RowDifference::invert_loop); invert.cells > 0) {
        lines.push_back("EFx (invert loop): " + cell_where(invert) + ": ignored");
    }
    if (const DifferenceSeen& panning = seen(RowDifference::panning); panning.cells > 0) {
        lines.push_back("8xx, E8x (panning): " + cell_where(panning) + ": no effect, the player mixes in mono");
    }
    if (const DifferenceSeen& loud = seen(RowDifference::loud_volume); loud.cells > 0) {
        lines.push_back("Cxx above C40 (volume 64): " + cell_where(loud) +
                        ": the player plays the volume as it is, louder than full volume; a tracker holds it at 64");
    }
    if (const DifferenceSeen& delay = seen(RowDifference::delay_with_jump); delay.cells > 0) {
        lines.push_back("EEx with Bxx or Dxx on one row: first at " + where_text(delay) +
                        ": the player plays the row it goes to; a tracker lets the delay run out there and skips "
                        "that row's notes");
    }
    if (const DifferenceSeen& jump = seen(RowDifference::break_then_jump); jump.cells > 0) {
        lines.push_back("Bxx right of Dxx on one row: first at " + where_text(jump) +
                        ": the player keeps the break's row; a tracker's Bxx sets the row back to 0");
    }
    if (const DifferenceSeen& delays = seen(RowDifference::several_delays); delays.cells > 0) {
        lines.push_back("EEx of different lengths on one row: first at " + where_text(delays) +
                        ": the player holds the row for the longest; a tracker holds it for one of them alone");
    }
    for (int k = 1; k <= player::sample_slots; ++k) {
        const std::uint8_t* header = &image[player::sample_header_at(static_cast<std::size_t>(k))];
        // The header counts in words of two bytes; doubling all three values puts them in bytes,
        // so a stored 2048 means 4096 bytes.
        const unsigned long length = 2UL * player::word_at(header + player::sample_length_at);
        const unsigned long loop_start = 2UL * player::word_at(header + player::sample_loop_start_at);
        const unsigned long loop_length = 2UL * player::word_at(header + player::sample_loop_length_at);
        // A loop of one word or less means no loop, and one that ends exactly at the sample's end
        // fits.
        if (length == 0 || loop_length <= 2 || loop_start + loop_length <= length) {
            continue;
        }
        // Bytes of the loop that lie inside the sample. The `min` keeps the unsigned subtraction
        // from wrapping when the loop starts past the end. With length 1000, a loop 800-1200 keeps
        // 200 bytes and is cut; a loop starting at 1200 keeps 0, so the sample plays once.
        const unsigned long kept = length - std::min(loop_start, length);
        const std::string cut = kept > 2 ? "the player cuts the loop there" : "the sample plays once, without a loop";
        lines.push_back("sample " + std::to_string(k) + ": its loop " + std::to_string(loop_start) + "-" +
                        std::to_string(loop_start + loop_length) + " reaches past its end at byte " +
                        std::to_string(length) + ": " + cut);
    }
    const std::uint8_t* tag = &image[player::tag_offset];
    // The characters are compared too, because eight channels alone do not tell the format: 8CHN
    // also stands for eight.
    if (player::channels_for_tag(tag) == 8 && std::equal(tag, tag + player::tag_bytes, "FLT8")) {
        lines.push_back("format FLT8: the player reads each pattern as 64 rows of 8 channels; trackers read an FLT8 "
                        "pattern as two 4-channel patterns side by side, so the rows play otherwise");
    }
    return lines;
}

}  // namespace tool
