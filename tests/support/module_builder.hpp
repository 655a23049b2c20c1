#pragma once
// Builds tiny module images in code for the player's tests: a header with up
// to 31 sample headers, an order list, a format tag, the patterns the order
// list needs and the sample data, laid out exactly as a file on disk.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

// Periods of finetune 0 for note indexes 0..83 (C of the lowest octave up),
// the values a tracker writes into a file's cells.
extern const std::array<int, 84> note_periods;

struct SampleSpec {
    std::uint32_t length = 0;       // bytes, even (stored as words)
    std::uint32_t loop_start = 0;   // bytes, even
    std::uint32_t loop_length = 0;  // bytes, even; 0 or 2 means no loop
    int volume = 64;                // stored as the raw byte (values above 64 are legal in a file)
    int finetune = 0;               // raw byte; the player keeps the low 4 bits
    std::vector<std::int8_t> data = {};  // padded with zeros (or cut) to `length`
};

class ModuleBuilder {
public:
    // `tag` defaults to "M.K." for 4 channels and "<n>CHN"/"<n>CH" otherwise.
    explicit ModuleBuilder(int channels = 4, std::string tag = "");

    // A cell as a tracker writes it: sample 0..255 (values above 31 are what a
    // damaged file holds), a raw 12-bit period (0 = no note), effect 0..15 and
    // its parameter.
    ModuleBuilder& set_cell(int pattern, int row, int channel, int sample, int period, int effect = 0,
                            int param = 0);
    // The same with a note index 0..83 instead of a period (84 or more: no note).
    ModuleBuilder& set_note(int pattern, int row, int channel, int sample, int note, int effect = 0,
                            int param = 0);
    // Four bytes exactly as they should appear in the file.
    ModuleBuilder& set_raw_cell(int pattern, int row, int channel, std::uint8_t b0, std::uint8_t b1,
                                std::uint8_t b2, std::uint8_t b3);

    // Sample headers are numbered 1..31.
    ModuleBuilder& set_sample(int number, const SampleSpec& sample);

    // Sets order entries 0.. to `patterns`, the song length to their count
    // (unless given later) and leaves the other entries as they are (0).
    ModuleBuilder& set_orders(std::initializer_list<int> patterns);
    ModuleBuilder& set_order(int index, int pattern);  // any of the 128 entries
    ModuleBuilder& set_song_length(int length);        // raw byte
    ModuleBuilder& set_restart(int restart);           // raw byte
    ModuleBuilder& set_tag(const std::string& tag);    // four characters

    // The module image followed by one extra zero byte (the player may read the
    // byte after a sample that loops up to its end). The image itself is
    // `size() - 1` bytes. Patterns 0..H are written, H being the largest of
    // all 128 order entries; a cell set in a pattern above H is an error.
    std::vector<std::uint8_t> build() const;

    // The byte offset where sample data starts in the built image.
    std::size_t sample_data_offset() const;

    int channels() const { return channels_; }

private:
    int channels_;
    std::string tag_;
    int song_length_ = 1;
    int restart_ = 0;
    std::array<std::uint8_t, 128> orders_{};
    std::array<SampleSpec, 32> samples_{};
    std::vector<std::array<std::uint8_t, 4>> cells_;  // pattern-major, grows with the patterns used
    int patterns_used_ = 0;

    std::array<std::uint8_t, 4>& cell(int pattern, int row, int channel);
    int highest_order() const;
};

}  // namespace test
