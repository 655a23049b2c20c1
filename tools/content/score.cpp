// The score compiler: a tracker-like text (instruments as synthesis
// parameters, patterns as rows of cells, an order list) into a 4-channel
// "M.K." module image.
//
// Score syntax, one statement per line; '#' after a space starts a comment:
//   title TEXT                      song title (at most 20 characters)
//   instrument NN NAME              sample NN (01..31); the indented lines
//     key value ...                 below it are its synthesis parameters
//   pattern NN                      pattern NN (00..63); rows follow as
//     RR | cell | cell | cell | cell   row RR (00..63, decimal), 4 cells
//   order NN NN ...                 pattern numbers played, in order
// A cell is "NOTE II EFF": note "C-2"/"F#3" or "---", instrument "01" or
// "..", effect as three hex digits "A0F" or "...". Rows not written are
// empty; rows must come in increasing order.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "content.hpp"
#include "player/player.hpp"
#include "player/tables.hpp"

namespace content {

namespace {

constexpr int channels = 4;
constexpr int rows = player::rows_per_pattern;
constexpr int max_patterns = 64;
constexpr int max_orders = 128;
constexpr std::size_t title_bytes = 20;
constexpr std::size_t sample_name_bytes = 22;
constexpr std::size_t header_bytes = player::header_bytes;
constexpr std::size_t pattern_bytes = channels * rows * player::cell_bytes;
constexpr std::size_t max_sample_bytes = 131070;  // a 16-bit word count

constexpr std::array<const char*, 12> note_names = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                   "F#", "G-", "G#", "A-", "A#", "B-"};

struct Cell {
    int note = -1;  // -1: none
    int sample = 0;
    int effect = 0;
    int param = 0;
};

using Pattern = std::array<std::array<Cell, channels>, rows>;

struct Instrument {
    bool defined = false;
    std::string name;
    int volume = 64;
    int line = 0;
    std::vector<SynthParam> params;
};

struct Score {
    std::string title;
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
            if (cells.size() != channels) {
                return fail("row " + std::to_string(row) + " has " + std::to_string(cells.size()) +
                            " cells where 4 channels need 4");
            }
            for (int c = 0; c < channels; ++c) {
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
            return fail("unknown statement \"" + words[0] + "\" (title, instrument, pattern or order)");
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
            for (int c = 0; c < channels; ++c) {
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
    Score score;
    if (!parse_score(text, source_name, score, error)) {
        return {};
    }
    std::array<SynthResult, 32> samples;
    for (int k = 1; k < 32; ++k) {
        const Instrument& inst = score.instruments[k];
        if (!inst.defined) {
            continue;
        }
        std::string why;
        if (!synthesise(inst.params, samples[k], why)) {
            error = source_name + ": instrument " + std::to_string(k) + " (" + inst.name + ", line " +
                    std::to_string(inst.line) + "): " + why;
            return {};
        }
        if (samples[k].data.size() > max_sample_bytes) {
            error = source_name + ": instrument " + std::to_string(k) + " (" + inst.name + ") has " +
                    std::to_string(samples[k].data.size()) + " bytes, more than a module holds (131070)";
            return {};
        }
    }
    const int highest = *std::max_element(score.orders.begin(), score.orders.end());
    std::size_t size = header_bytes + static_cast<std::size_t>(highest + 1) * pattern_bytes;
    for (const SynthResult& s : samples) {
        size += s.data.size();
    }
    Bytes image(size, 0);
    std::memcpy(image.data(), score.title.data(), score.title.size());
    for (int k = 1; k < 32; ++k) {
        const std::size_t header = 20 + static_cast<std::size_t>(k - 1) * 30;
        const Instrument& inst = score.instruments[k];
        const std::string name = inst.name.substr(0, sample_name_bytes);
        std::memcpy(&image[header], name.data(), name.size());
        const SynthResult& s = samples[k];
        put_word(image, header + 22, static_cast<std::uint32_t>(s.data.size() / 2));
        image[header + 24] = 0;
        image[header + 25] = static_cast<std::uint8_t>(inst.volume);
        put_word(image, header + 26, s.loop_start / 2);
        put_word(image, header + 28, s.loop_length == 0 ? 1 : s.loop_length / 2);
    }
    image[950] = static_cast<std::uint8_t>(score.orders.size());
    image[951] = 0;
    for (std::size_t i = 0; i < score.orders.size(); ++i) {
        image[952 + i] = static_cast<std::uint8_t>(score.orders[i]);
    }
    std::memcpy(&image[1080], "M.K.", 4);
    std::size_t at = header_bytes;
    for (int p = 0; p <= highest; ++p) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < channels; ++c) {
                const Cell& cell = score.patterns[p][r][c];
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
