// The score compiler: a tracker-like text (instruments as synthesis
// parameters, patterns as rows of cells, an order list) into a module image
// of 4, 6 or 8 channels.
//
// Score syntax, one statement per line; '#' after a space starts a comment:
//   title TEXT                      song title (at most 20 characters)
//   channels N                      4 (the default), 6 or 8; before any pattern
//   instrument NN NAME              sample NN (01..31); the indented lines
//     key value ...                 below it are its synthesis parameters
//   pattern NN                      pattern NN (00..63); rows follow as
//     RR | cell | cell | cell | cell   row RR (00..63, decimal), a cell per channel
//   order NN NN ...                 pattern numbers played, in order
// A cell is "NOTE II EFF": note "C-2"/"F#3" or "---", instrument "01" or
// "..", effect as three hex digits "A0F" or "...". Rows not written are
// empty; rows must come in increasing order.
//
// The module plays every tone in octave 5 or above (33 kHz and more) and
// every drum at the rate of F-5 (44,335 Hz), where the nearest-sample
// playback adds little of its own. A tone written lower is played whole
// octaves higher on a sample of the same instrument made for that shift,
// with that many times longer cycles; a drum is shifted by the semitones
// that take its own note to F-5 and rendered at that rate. Either way it
// sounds as written. An instrument gets one sample per shift its notes need;
// the compiler walks the song in order-list order and keeps a channel on its
// current sample as long as the next note fits it, so that a note without an
// instrument number keeps its channel's volume (a note that needs another
// sample gets the instrument number written, which restores the sample's
// volume). The effects that count in periods (1xx, 2xx, 3xx, 4xy's depth,
// E1x, E2x) are divided by 2^(shift/12) to slide as far in pitch, and 9xx is
// multiplied by it to start as far into the sound.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "audio/voices.hpp"
#include "content.hpp"
#include "player/player.hpp"
#include "player/tables.hpp"

namespace content {

namespace {

constexpr int max_channels = 8;
constexpr int rows = player::rows_per_pattern;
constexpr int max_patterns = 64;
constexpr int max_orders = 128;
constexpr std::size_t title_bytes = 20;
constexpr std::size_t sample_name_bytes = 22;
constexpr std::size_t header_bytes = player::header_bytes;
constexpr std::size_t max_sample_bytes = 131070;  // a 16-bit word count
constexpr int max_samples = 31;
// Where notes land: tones in octave 5 and up, at 33 kHz and more. The
// periods there (56..107) are the middle octave's halved and rounded down,
// up to 15 cents sharp, so each tone's sample takes the finetune row that
// keeps the notes it plays closest together and is made that much longer or
// shorter in its cycle to put them around their true pitch: within a few
// cents, as near as octave 4 plays with finetune 0. A drum's own note lands on
// F-5, period 80: 44,335 Hz, so that the mixer steps through the sample one
// byte at a time, slipping one byte in 190, and adds almost nothing of its own.
constexpr int lowest_tone_note = 60;   // C-5
constexpr int drum_landing_note = 65;  // F-5
constexpr int highest_note = 83;        // B-6

constexpr std::array<const char*, 12> note_names = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                   "F#", "G-", "G#", "A-", "A#", "B-"};

struct Cell {
    int note = -1;  // -1: none
    int sample = 0;
    int effect = 0;
    int param = 0;
};

using Pattern = std::array<std::array<Cell, max_channels>, rows>;

struct Instrument {
    bool defined = false;
    std::string name;
    int volume = 64;
    int line = 0;
    std::vector<SynthParam> params;
};

struct Score {
    std::string title;
    int channels = 4;
    std::array<Instrument, 32> instruments;
    std::array<Pattern, max_patterns> patterns{};
    std::array<bool, max_patterns> pattern_defined{};
    std::vector<int> orders;
};

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool parse_number(const std::string& text, int base, int low, int high, int& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (*end != '\0' || v < low || v > high) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses "C-2 01 A0F" (or "--- .. ..."); false with a reason when malformed.
bool parse_cell(const std::string& text, Cell& cell, std::string& why) {
    const std::vector<std::string> words = split_words(text);
    if (words.size() != 3) {
        why = "a cell needs three parts (note, instrument, effect), got \"" + trim(text) + "\"";
        return false;
    }
    if (words[0] != "---") {
        cell.note = note_index(words[0]);
        if (cell.note < 0) {
            why = "\"" + words[0] + "\" is not a note (C-0 .. B-6, or ---)";
            return false;
        }
    }
    if (words[1] != "..") {
        if (words[1].size() != 2 || !parse_number(words[1], 10, 1, 31, cell.sample)) {
            why = "\"" + words[1] + "\" is not an instrument number (01 .. 31, or ..)";
            return false;
        }
    }
    if (words[2] != "...") {
        const std::string& e = words[2];
        if (e.size() != 3 || hex_digit(e[0]) < 0 || hex_digit(e[1]) < 0 || hex_digit(e[2]) < 0) {
            why = "\"" + e + "\" is not an effect (three hex digits such as A0F, or ...)";
            return false;
        }
        cell.effect = hex_digit(e[0]);
        cell.param = hex_digit(e[1]) * 16 + hex_digit(e[2]);
    }
    return true;
}

// A comment starts at a '#' at the start of the line or after a space; the
// '#' inside a note name such as "G#3" is not one.
std::size_t comment_start(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            return i;
        }
    }
    return std::string::npos;
}

bool parse_score(const std::string& text, const std::string& source, Score& score, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int line_number = 0;
    int instrument = 0;  // the instrument whose parameters follow, 0 none
    int pattern = -1;    // the pattern whose rows follow, -1 none
    int last_row = -1;
    auto fail = [&](const std::string& why) {
        error = source + ":" + std::to_string(line_number) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++line_number;
        const std::string line = raw.substr(0, comment_start(raw));
        const std::string body = trim(line);
        if (body.empty()) {
            continue;
        }
        const bool indented = line[0] == ' ' || line[0] == '\t';
        const std::vector<std::string> words = split_words(body);
        if (indented && instrument > 0) {
            Instrument& inst = score.instruments[instrument];
            if (words[0] == "volume") {
                if (words.size() != 2 || !parse_number(words[1], 10, 0, 64, inst.volume)) {
                    return fail("volume needs one number 0..64");
                }
            } else {
                inst.params.push_back({words[0], {words.begin() + 1, words.end()}, line_number});
            }
            continue;
        }
        if (indented && pattern >= 0) {
            const std::size_t bar = body.find('|');
            int row = 0;
            if (bar == std::string::npos || !parse_number(trim(body.substr(0, bar)), 10, 0, rows - 1, row)) {
                return fail("a pattern row starts with its row number 00..63 and '|'");
            }
            if (row <= last_row) {
                return fail("row " + std::to_string(row) + " comes after row " + std::to_string(last_row) +
                            "; rows must increase");
            }
            last_row = row;
            std::vector<std::string> cells;
            std::size_t start = bar + 1;
            while (true) {
                const std::size_t next = body.find('|', start);
                cells.push_back(body.substr(start, next == std::string::npos ? std::string::npos : next - start));
                if (next == std::string::npos) break;
                start = next + 1;
            }
            if (cells.size() != static_cast<std::size_t>(score.channels)) {
                return fail("row " + std::to_string(row) + " has " + std::to_string(cells.size()) + " cells where " +
                            std::to_string(score.channels) + " channels need " + std::to_string(score.channels));
            }
            for (int c = 0; c < score.channels; ++c) {
                std::string why;
                if (!parse_cell(cells[c], score.patterns[pattern][row][c], why)) {
                    return fail("channel " + std::to_string(c) + ": " + why);
                }
            }
            continue;
        }
        if (indented) {
            return fail("indented line outside an instrument or a pattern");
        }
        instrument = 0;
        pattern = -1;
        if (words[0] == "title") {
            score.title = trim(body.substr(5));
            if (score.title.size() > title_bytes) {
                return fail("the title has more than 20 characters");
            }
        } else if (words[0] == "channels") {
            if (words.size() != 2 || (words[1] != "4" && words[1] != "6" && words[1] != "8")) {
                return fail("channels needs 4, 6 or 8");
            }
            if (std::find(score.pattern_defined.begin(), score.pattern_defined.end(), true) !=
                score.pattern_defined.end()) {
                return fail("channels must come before the first pattern");
            }
            score.channels = words[1][0] - '0';
        } else if (words[0] == "instrument") {
            if (words.size() < 2 || !parse_number(words[1], 10, 1, 31, instrument)) {
                return fail("instrument needs a number 01..31");
            }
            Instrument& inst = score.instruments[instrument];
            if (inst.defined) {
                return fail("instrument " + words[1] + " is defined twice");
            }
            inst.defined = true;
            inst.line = line_number;
            inst.name = words.size() > 2 ? words[2] : "";
        } else if (words[0] == "pattern") {
            if (words.size() != 2 || !parse_number(words[1], 10, 0, max_patterns - 1, pattern)) {
                return fail("pattern needs a number 00..63");
            }
            if (score.pattern_defined[pattern]) {
                return fail("pattern " + words[1] + " is defined twice");
            }
            score.pattern_defined[pattern] = true;
            last_row = -1;
        } else if (words[0] == "order") {
            for (std::size_t i = 1; i < words.size(); ++i) {
                int p = 0;
                if (!parse_number(words[i], 10, 0, max_patterns - 1, p)) {
                    return fail("\"" + words[i] + "\" is not a pattern number 00..63");
                }
                score.orders.push_back(p);
            }
        } else {
            return fail("unknown statement \"" + words[0] + "\" (title, channels, instrument, pattern or order)");
        }
    }
    if (score.orders.empty()) {
        error = source + ": no order list";
        return false;
    }
    if (score.orders.size() > max_orders) {
        error = source + ": the order list has more than 128 entries";
        return false;
    }
    for (int p : score.orders) {
        if (!score.pattern_defined[p]) {
            error = source + ": the order list plays pattern " + std::to_string(p) + ", which is not defined";
            return false;
        }
    }
    for (int p = 0; p < max_patterns; ++p) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < score.channels; ++c) {
                const int s = score.patterns[p][r][c].sample;
                if (s != 0 && !score.instruments[s].defined) {
                    error = source + ": pattern " + std::to_string(p) + " row " + std::to_string(r) +
                            " channel " + std::to_string(c) + " uses instrument " + std::to_string(s) +
                            ", which is not defined";
                    return false;
                }
            }
        }
    }
    return true;
}

// ---- Placing the notes where the samples play cleanly -------------------

// One sample of the module: an instrument made for notes shifted up by
// `shift` semitones, and the highest note (as played) it is played at,
// arpeggios included.
struct Slot {
    int instrument = 0;
    int shift = 0;
    int highest = 0;
    std::array<bool, 85> plays{};  // the notes it plays, as played
    int finetune = 0;              // 0..15, the module's nibble
    double tuning = 1.0;           // its cycle's length against the written one
};

struct Placed {
    std::array<Pattern, max_patterns> patterns{};  // samples are slot numbers 1..
    std::vector<Slot> slots;                       // sorted by instrument, then shift
};

// The note at which a drum sounds as made (its `rate`), or -1 for a tone.
int drum_note(const Instrument& inst) {
    bool drum = false;
    int note = -1;
    for (const SynthParam& p : inst.params) {
        if (p.key == "kind" && p.values.size() == 1 && p.values[0] == "drum") drum = true;
        if (p.key == "rate" && p.values.size() == 1) note = note_index(p.values[0]);
    }
    return drum ? std::max(note, 0) : -1;
}

// The shift for a channel that was on `current` and now plays the written
// `note`: a tone is raised by whole octaves into octave 4, keeping the
// channel's shift while the note lands in that octave; a drum always by the
// semitones that take its own note to F-5.
int shift_for(const Instrument& inst, int note, int current) {
    const int drum = drum_note(inst);
    if (drum >= 0) return drum_landing_note - drum;
    const int played = note + current;
    if (current % 12 == 0 && played >= lowest_tone_note && (played < lowest_tone_note + 12 || current == 0)) {
        return current;
    }
    return note >= lowest_tone_note ? 0 : 12 * ((lowest_tone_note - note + 11) / 12);
}

// A period amount (a slide's speed, a vibrato's depth) for a note `shift`
// semitones up: 2^(shift/12) times smaller, rounded, never 0 where it was not.
int periods_at(int amount, int shift) {
    if (amount == 0) return 0;
    return std::max(1, static_cast<int>(std::lround(amount * std::exp2(-shift / 12.0))));
}

void rescale_effect(Cell& cell, int shift) {
    if (shift == 0) return;
    const int x = cell.param >> 4, y = cell.param & 0x0F;
    switch (cell.effect) {
    case 0x1:
    case 0x2:
    case 0x3: cell.param = std::min(255, periods_at(cell.param, shift)); break;
    case 0x4: cell.param = (x << 4) | std::min(15, periods_at(y, shift)); break;
    case 0x9: cell.param = std::min(255, static_cast<int>(std::lround(cell.param * std::exp2(shift / 12.0)))); break;
    case 0xE:
        if (x == 1 || x == 2) cell.param = (x << 4) | std::min(15, periods_at(y, shift));
        break;
    default: break;
    }
}

// Chooses the finetune row whose periods keep the slot's notes closest to
// equal temperament, and the cycle length that centres them on it. True
// pitch: the note's period were the table exact from C-2 = 856.
void tune(Slot& slot) {
    double best_spread = 1e9;
    for (int f = 0; f < player::finetune_rows; ++f) {
        double low = 1e9, high = -1e9;
        for (int n = 0; n <= highest_note; ++n) {
            if (!slot.plays[static_cast<std::size_t>(n)]) continue;
            const double exact = 856.0 * std::exp2(-(n - 24) / 12.0);
            const double cents = 1200.0 * std::log2(exact / player::period_table[static_cast<std::size_t>(f)][static_cast<std::size_t>(n)]);
            low = std::min(low, cents);
            high = std::max(high, cents);
        }
        if (low > high) return;  // plays no note
        if (high - low < best_spread - 1e-9) {
            best_spread = high - low;
            slot.finetune = f;
            slot.tuning = std::exp2((high + low) / 2 / 1200.0);  // longer cycles sound lower
        }
    }
}

void place_notes(const Score& score, Placed& placed) {
    std::array<int, max_channels> instrument{}, shift{}, last_note{};
    std::array<bool, max_patterns> done{};
    std::map<std::pair<int, int>, Slot> used;  // by (instrument, shift)
    std::vector<std::array<std::array<int, max_channels>, rows>> shifts(max_patterns);
    for (int p : score.orders) {
        if (done[p]) continue;  // a pattern played again keeps the shifts of its first time
        done[p] = true;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < score.channels; ++c) {
                Cell cell = score.patterns[p][r][c];
                if (cell.sample != 0) instrument[c] = cell.sample;
                const Instrument& inst = score.instruments[static_cast<std::size_t>(instrument[c])];
                const bool porta = cell.effect == 0x3 || cell.effect == 0x5;
                if (cell.note >= 0 && !porta) {
                    const int wanted = shift_for(inst, cell.note, shift[c]);
                    if (wanted != shift[c] && cell.sample == 0) cell.sample = instrument[c];
                    shift[c] = wanted;
                } else if (cell.sample != 0 && drum_note(inst) >= 0) {
                    shift[c] = shift_for(inst, 0, shift[c]);
                }
                if (cell.note >= 0) {
                    cell.note = std::clamp(cell.note + shift[c], 0, highest_note);
                    last_note[c] = cell.note;
                }
                // The notes the row sounds: its own, or an arpeggio's three.
                std::array<int, 3> sounds = {cell.note, -1, -1};
                if (cell.effect == 0x0 && cell.param != 0) {
                    sounds = {last_note[c], last_note[c] + (cell.param >> 4), last_note[c] + (cell.param & 0x0F)};
                }
                if (instrument[c] != 0 && (cell.sample != 0 || sounds[0] >= 0)) {
                    Slot& slot = used.try_emplace({instrument[c], shift[c]}, Slot{instrument[c], shift[c]}).first->second;
                    for (int n : sounds) {
                        if (n < 0) continue;
                        slot.highest = std::max(slot.highest, std::min(n, highest_note + 1));
                        slot.plays[static_cast<std::size_t>(std::min(n, highest_note))] = true;
                    }
                }
                rescale_effect(cell, shift[c]);
                shifts[p][r][c] = shift[c];
                placed.patterns[p][r][c] = cell;
            }
        }
    }
    std::map<std::pair<int, int>, int> slot_of;
    for (auto& [key, slot] : used) {
        slot.highest = std::clamp(slot.highest, lowest_tone_note, highest_note);
        if (drum_note(score.instruments[static_cast<std::size_t>(key.first)]) < 0) tune(slot);
        placed.slots.push_back(slot);
        slot_of[key] = static_cast<int>(placed.slots.size());
    }
    for (int p = 0; p < max_patterns; ++p) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < score.channels; ++c) {
                Cell& cell = placed.patterns[p][r][c];
                if (cell.sample != 0) cell.sample = std::min(31, slot_of[{cell.sample, shifts[p][r][c]}]);
            }
        }
    }
}

// The instrument's name, with the octave its notes are written in when it
// has samples for more than one.
std::string slot_name(const Placed& placed, std::size_t k, const std::string& name) {
    const Slot& slot = placed.slots[k];
    const auto same = [&](const Slot& s) { return s.instrument == slot.instrument; };
    if (std::count_if(placed.slots.begin(), placed.slots.end(), same) == 1) return name;
    return name + (slot.shift == 0 ? " o5+" : " o" + std::to_string(5 - slot.shift / 12));
}

void put_word(Bytes& image, std::size_t offset, std::uint32_t value) {
    image[offset] = static_cast<std::uint8_t>(value >> 8);
    image[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

int note_index(const std::string& name) {
    if (name.size() != 3 || name[2] < '0' || name[2] > '6') {
        return -1;
    }
    for (int s = 0; s < 12; ++s) {
        if (name.compare(0, 2, note_names[static_cast<std::size_t>(s)]) == 0) {
            return (name[2] - '0') * 12 + s;
        }
    }
    return -1;
}

Bytes compile_score(const std::string& text, const std::string& source_name, std::string& error) {
    // Both hold every pattern: too large for the stack of a sanitised build.
    const auto owned_score = std::make_unique<Score>();
    const auto owned_placed = std::make_unique<Placed>();
    Score& score = *owned_score;
    Placed& placed = *owned_placed;
    if (!parse_score(text, source_name, score, error)) {
        return {};
    }
    place_notes(score, placed);
    if (placed.slots.size() > max_samples) {
        error = source_name + ": the instruments need " + std::to_string(placed.slots.size()) +
                " samples (one for each octave range an instrument is played in), more than the 31 a module holds";
        return {};
    }
    // An instrument the song never plays is still made once, so that its
    // faults are reported all the same.
    for (int k = 1; k < 32; ++k) {
        const Instrument& inst = score.instruments[static_cast<std::size_t>(k)];
        const auto plays = [k](const Slot& slot) { return slot.instrument == k; };
        if (!inst.defined || std::any_of(placed.slots.begin(), placed.slots.end(), plays)) continue;
        SynthResult unused;
        std::string why;
        if (!synthesise(inst.params, Placement{}, unused, why)) {
            error = source_name + ": instrument " + std::to_string(k) + " (" + inst.name + ", line " +
                    std::to_string(inst.line) + "): " + why;
            return {};
        }
    }
    std::vector<SynthResult> samples(placed.slots.size());
    for (std::size_t k = 0; k < placed.slots.size(); ++k) {
        const Slot& slot = placed.slots[k];
        const Instrument& inst = score.instruments[slot.instrument];
        const Placement placement{slot.shift,
                                  audio::period_clock / player::period_table[static_cast<std::size_t>(slot.finetune)]
                                                                            [static_cast<std::size_t>(slot.highest)],
                                  slot.tuning};
        std::string why;
        if (!synthesise(inst.params, placement, samples[k], why)) {
            error = source_name + ": instrument " + std::to_string(slot.instrument) + " (" + inst.name + ", line " +
                    std::to_string(inst.line) + "): " + why;
            return {};
        }
        if (samples[k].data.size() > max_sample_bytes) {
            error = source_name + ": instrument " + std::to_string(slot.instrument) + " (" + inst.name + ") has " +
                    std::to_string(samples[k].data.size()) + " bytes where it is played " +
                    std::to_string(slot.shift) + " octaves up, more than a module's sample holds (131070)";
            return {};
        }
    }
    const int highest = *std::max_element(score.orders.begin(), score.orders.end());
    const std::size_t pattern_bytes = static_cast<std::size_t>(score.channels) * rows * player::cell_bytes;
    std::size_t size = header_bytes + static_cast<std::size_t>(highest + 1) * pattern_bytes;
    for (const SynthResult& s : samples) {
        size += s.data.size();
    }
    Bytes image(size, 0);
    std::memcpy(image.data(), score.title.data(), score.title.size());
    for (std::size_t k = 0; k < placed.slots.size(); ++k) {
        const std::size_t header = 20 + k * 30;
        const Slot& slot = placed.slots[k];
        const Instrument& inst = score.instruments[slot.instrument];
        const std::string name = slot_name(placed, k, inst.name).substr(0, sample_name_bytes);
        std::memcpy(&image[header], name.data(), name.size());
        const SynthResult& s = samples[k];
        put_word(image, header + 22, static_cast<std::uint32_t>(s.data.size() / 2));
        image[header + 24] = static_cast<std::uint8_t>(slot.finetune);
        image[header + 25] = static_cast<std::uint8_t>(inst.volume);
        put_word(image, header + 26, s.loop_start / 2);
        put_word(image, header + 28, s.loop_length == 0 ? 1 : s.loop_length / 2);
    }
    for (std::size_t k = placed.slots.size(); k < max_samples; ++k) {
        put_word(image, 20 + k * 30 + 28, 1);
    }
    image[950] = static_cast<std::uint8_t>(score.orders.size());
    image[951] = 0;
    for (std::size_t i = 0; i < score.orders.size(); ++i) {
        image[952 + i] = static_cast<std::uint8_t>(score.orders[i]);
    }
    std::memcpy(&image[1080], score.channels == 4 ? "M.K." : score.channels == 6 ? "6CHN" : "8CHN", 4);
    std::size_t at = header_bytes;
    for (int p = 0; p <= highest; ++p) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < score.channels; ++c) {
                const Cell& cell = placed.patterns[p][r][c];
                // The finetune-0 period of the note, as a tracker writes it.
                const int period = cell.note < 0 ? 0 : player::period_table[0][static_cast<std::size_t>(cell.note)];
                image[at] = static_cast<std::uint8_t>((cell.sample & 0xF0) | (period >> 8));
                image[at + 1] = static_cast<std::uint8_t>(period & 0xFF);
                image[at + 2] = static_cast<std::uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect);
                image[at + 3] = static_cast<std::uint8_t>(cell.param);
                at += player::cell_bytes;
            }
        }
    }
    for (const SynthResult& s : samples) {
        std::copy(s.data.begin(), s.data.end(), reinterpret_cast<std::int8_t*>(&image[at]));
        at += s.data.size();
    }
    return image;
}

}  // namespace content
