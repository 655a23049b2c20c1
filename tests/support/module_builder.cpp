/*
 * Test modules are collected in memory by chained setters and turned into bytes in build(). Cells
 * go through cell(), which checks the position and grows the pattern store on demand, while
 * samples and order entries sit in fixed tables. The order list, not the cells or the song length,
 * decides how many patterns the image holds, and so where sample data starts. Cells and order
 * entries can be set in either order, because build() compares them at the end; for the song
 * length the last call wins.
 */
#include "support/module_builder.hpp"

#include <algorithm>
#include <stdexcept>

namespace test {

const std::array<int, 84> note_periods = {
    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960,  906,
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480,  453,
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240,  226,
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120,  113,
    107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,   56,
    53,   50,   47,   45,   42,   40,   37,   35,   33,   31,   30,   28};

namespace {

// The blocks of the header join without gaps: 20 + 31 x 30 = 950 for the song length and restart
// bytes, 952 + 128 = 1080 for the tag, and 1080 + 4 = 1084 where the patterns begin.
constexpr std::size_t header_bytes = 1084;
constexpr std::size_t sample_header_offset = 20;
constexpr std::size_t sample_header_bytes = 30;
constexpr std::size_t song_length_offset = 950;
constexpr std::size_t order_list_offset = 952;
constexpr std::size_t tag_offset = 1080;

// For 1 to 32 channels each form comes to exactly four characters, the room the header has: 6
// gives 6CHN, 12 gives 12CH.
std::string default_tag(int channels) {
    if (channels == 4) {
        return "M.K.";
    }
    if (channels < 10) {
        return std::to_string(channels) + "CHN";
    }
    return std::to_string(channels) + "CH";
}

// High byte first, so 0x1234 is stored as 12 34; bits above the low 16 are dropped.
void put_word(std::vector<std::uint8_t>& image, std::size_t offset, std::uint32_t value) {
    image[offset] = static_cast<std::uint8_t>(value >> 8);
    image[offset + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

ModuleBuilder::ModuleBuilder(int channels, std::string tag)
    : channels_(channels), tag_(tag.empty() ? default_tag(channels) : std::move(tag)) {
    if (channels < 1 || channels > 32) {
        throw std::invalid_argument("ModuleBuilder: channel count must be 1..32");
    }
}

std::array<std::uint8_t, 4>& ModuleBuilder::cell(int pattern, int row, int channel) {
    if (pattern < 0 || pattern > 255 || row < 0 || row > 63 || channel < 0 || channel >= channels_) {
        throw std::out_of_range("ModuleBuilder: cell outside the module (pattern " + std::to_string(pattern) +
                                ", row " + std::to_string(row) + ", channel " + std::to_string(channel) + ")");
    }
    // New cells start as four zero bytes, so patterns skipped over are empty. Growing may move the
    // store, so a returned reference is good only until a higher pattern is asked for.
    if (pattern >= patterns_used_) {
        patterns_used_ = pattern + 1;
        cells_.resize(static_cast<std::size_t>(patterns_used_) * 64 * static_cast<std::size_t>(channels_));
    }
    // With 4 channels, pattern 1, row 2, channel 3 is cell (64 + 2) x 4 + 3 = 267.
    return cells_[(static_cast<std::size_t>(pattern) * 64 + static_cast<std::size_t>(row)) *
                      static_cast<std::size_t>(channels_) +
                  static_cast<std::size_t>(channel)];
}

ModuleBuilder& ModuleBuilder::set_raw_cell(int pattern, int row, int channel, std::uint8_t b0, std::uint8_t b1,
                                           std::uint8_t b2, std::uint8_t b3) {
    cell(pattern, row, channel) = {b0, b1, b2, b3};
    return *this;
}

ModuleBuilder& ModuleBuilder::set_cell(int pattern, int row, int channel, int sample, int period, int effect,
                                       int param) {
    // The sample number is split around the 12-bit period: sample 0x12, period 428 (0x1AC), effect
    // 0xC and parameter 0x40 give 11 AC 2C 40.
    const auto b0 = static_cast<std::uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
    const auto b1 = static_cast<std::uint8_t>(period & 0xFF);
    const auto b2 = static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F));
    return set_raw_cell(pattern, row, channel, b0, b1, b2, static_cast<std::uint8_t>(param));
}

ModuleBuilder& ModuleBuilder::set_note(int pattern, int row, int channel, int sample, int note, int effect,
                                       int param) {
    // Note 36 gives period 428; an index outside the table, negative ones included, gives 0 and so
    // a cell without a note.
    const int period = (note >= 0 && note < 84) ? note_periods[static_cast<std::size_t>(note)] : 0;
    return set_cell(pattern, row, channel, sample, period, effect, param);
}

ModuleBuilder& ModuleBuilder::set_sample(int number, const SampleSpec& sample) {
    if (number < 1 || number > 31) {
        throw std::out_of_range("ModuleBuilder: sample numbers are 1..31");
    }
    // build() halves these values, so an odd one would lose a byte: 101 would be stored as 50
    // words, 100 bytes.
    if (sample.length % 2 != 0 || sample.loop_start % 2 != 0 || sample.loop_length % 2 != 0) {
        throw std::invalid_argument("ModuleBuilder: sample sizes are stored in words and must be even");
    }
    samples_[static_cast<std::size_t>(number)] = sample;
    return *this;
}

ModuleBuilder& ModuleBuilder::set_orders(std::initializer_list<int> patterns) {
    int index = 0;
    for (int pattern : patterns) {
        set_order(index++, pattern);
    }
    // Reached only if each entry was accepted: a 129th entry throws in set_order and leaves the
    // song length as it was.
    song_length_ = index;
    return *this;
}

ModuleBuilder& ModuleBuilder::set_order(int index, int pattern) {
    if (index < 0 || index > 127 || pattern < 0 || pattern > 255) {
        throw std::out_of_range("ModuleBuilder: order entries are 0..127 and hold 0..255");
    }
    orders_[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(pattern);
    return *this;
}

ModuleBuilder& ModuleBuilder::set_song_length(int length) {
    song_length_ = length;
    return *this;
}

ModuleBuilder& ModuleBuilder::set_restart(int restart) {
    restart_ = restart;
    return *this;
}

ModuleBuilder& ModuleBuilder::set_tag(const std::string& tag) {
    if (tag.size() != 4) {
        throw std::invalid_argument("ModuleBuilder: a tag has four characters");
    }
    tag_ = tag;
    return *this;
}

int ModuleBuilder::highest_order() const {
    // Entries past the song length count too, so a stray high entry there still enlarges the
    // image.
    return *std::max_element(orders_.begin(), orders_.end());
}

std::size_t ModuleBuilder::sample_data_offset() const {
    // A pattern takes 64 rows x 4 bytes = 256 bytes per channel. With 4 channels and highest order
    // 1, that is 1084 + 2 x 1024 = 3132.
    return header_bytes + static_cast<std::size_t>(highest_order() + 1) * 256 * static_cast<std::size_t>(channels_);
}

std::vector<std::uint8_t> ModuleBuilder::build() const {
    const int pattern_count = highest_order() + 1;
    // Cells beyond the last pattern written would otherwise be copied over the sample data.
    if (patterns_used_ > pattern_count) {
        throw std::logic_error("ModuleBuilder: a cell was set in pattern " + std::to_string(patterns_used_ - 1) +
                               " but the order list only reaches pattern " + std::to_string(pattern_count - 1));
    }
    std::size_t size = sample_data_offset();
    for (const SampleSpec& sample : samples_) {
        size += sample.length;
    }
    // Zero-filled, so the title, the sample names and patterns without cells need no writing of
    // their own.
    std::vector<std::uint8_t> image(size + 1, 0);

    for (std::size_t k = 1; k <= 31; ++k) {
        const SampleSpec& sample = samples_[k];
        const std::size_t at = sample_header_offset + (k - 1) * sample_header_bytes;
        put_word(image, at + 22, sample.length / 2);
        image[at + 24] = static_cast<std::uint8_t>(sample.finetune);
        image[at + 25] = static_cast<std::uint8_t>(sample.volume);
        put_word(image, at + 26, sample.loop_start / 2);
        put_word(image, at + 28, sample.loop_length / 2);
    }
    image[song_length_offset] = static_cast<std::uint8_t>(song_length_);
    image[song_length_offset + 1] = static_cast<std::uint8_t>(restart_);
    std::copy(orders_.begin(), orders_.end(), image.begin() + order_list_offset);
    std::copy(tag_.begin(), tag_.end(), image.begin() + tag_offset);

    std::size_t at = header_bytes;
    for (const auto& c : cells_) {
        // The cells are stored in file order, pattern, row, then channel, so they go out in one
        // run.
        std::copy(c.begin(), c.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        at += 4;
    }
    at = sample_data_offset();
    for (std::size_t k = 1; k <= 31; ++k) {
        const SampleSpec& sample = samples_[k];
        for (std::size_t i = 0; i < sample.length && i < sample.data.size(); ++i) {
            image[at + i] = static_cast<std::uint8_t>(sample.data[i]);
        }
        // Advances by the declared length, not by the data given, so short data keeps its zero
        // padding and the next sample still starts in the right place.
        at += sample.length;
    }
    return image;
}

}  // namespace test
