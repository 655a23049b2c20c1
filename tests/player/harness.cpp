/*
 * Plays small songs through the real player and compares what it sends to the sound driver,
 * channel by channel. load prepares the global player state and an empty log; once ticks have been
 * run, channel_log filters that log, and expect_ticks writes expectations in the same form so that
 * the two lists can be compared directly.
 */
#include "harness.hpp"

#include <map>
#include <stdexcept>
#include <vector>

#include "support/module_builder.hpp"
#include "support/recording_driver.hpp"

namespace effects_test {

namespace {

constexpr int channels = 4;
constexpr std::uint32_t sample_bytes = 1024;

// The loaded image must outlive the test: the player plays straight out of it.
std::vector<std::uint8_t> image;

}  // namespace

void load(const Song& song) {
    test::ModuleBuilder builder(channels);
    test::SampleSpec plain;
    plain.length = sample_bytes;
    plain.volume = song.sample_volume;
    test::SampleSpec flat = plain;
    // The module stores finetune as a signed four-bit value, so 8 means -8.
    flat.finetune = 8;
    builder.set_sample(1, plain).set_sample(2, flat);
    for (std::size_t i = 0; i < song.orders.size(); ++i) {
        builder.set_order(static_cast<int>(i), song.orders[i]);
    }
    builder.set_song_length(static_cast<int>(song.orders.size()));
    for (const Cell& cell : song.cells) {
        builder.set_note(cell.pattern, cell.row, cell.channel, cell.sample, cell.note, cell.effect, cell.param);
    }
    image = builder.build();
    // Clears what an earlier song left in the player, whose old image has just been replaced. This
    // must come before pt_load, which fills the state again.
    player::state = {};
    test::install_recording_driver();
    if (player::pt_load(image.data()) != 1) {
        throw std::runtime_error("the test module did not load");
    }
    // Loading itself logs operations such as register_sample, which would otherwise come before
    // the first tick.
    test::clear_recording();
}

std::vector<std::string> channel_log(int c) {
    const std::string select = "select_voice ";
    std::vector<std::string> lines;
    int selected = -1;
    for (const std::string& line : test::recording.lines) {
        if (line.rfind('#', 0) == 0) {
            // A tick marker ends the selection, so an operation sent before the next select_voice
            // is not credited to the previous tick's channel.
            selected = -1;
            lines.push_back(line);
        } else if (line.rfind(select, 0) == 0) {
            selected = std::stoi(line.substr(select.size()));
        } else if (selected == c) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> expect_ticks(const std::vector<std::string>& ticks, int first) {
    std::vector<std::string> lines;
    // With first = 0, "period 428, offset 0" becomes "# tick 0", "voice_period 428", "voice_offset
    // 0". An empty text skips the inner loop and leaves just the marker.
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        lines.push_back("# tick " + std::to_string(first + static_cast<int>(k)));
        const std::string& text = ticks[k];
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(", ", start);
            if (end == std::string::npos) {
                end = text.size();
            }
            lines.push_back("voice_" + text.substr(start, end - start));
            start = end + 2;
        }
    }
    return lines;
}

std::int32_t channel_field(const std::string& name, int c) {
    using player::State;
    // Pointers to members let a test name a field in text. The listed fields must all have the
    // type player::Channels, and a name missing here throws, so a misspelt one cannot pass as a
    // value.
    const std::map<std::string, player::Channels State::*> fields = {
        {"sample", &State::sample},         {"note", &State::note},
        {"finetune", &State::finetune},     {"period", &State::period},
        {"target_period", &State::target_period}, {"porta_speed", &State::porta_speed},
        {"glissando", &State::glissando},   {"volume", &State::volume},
        {"panning", &State::panning},       {"vib_depth", &State::vib_depth},
        {"vib_speed", &State::vib_speed},   {"vib_pos", &State::vib_pos},
        {"trem_depth", &State::trem_depth}, {"trem_speed", &State::trem_speed},
        {"trem_pos", &State::trem_pos},     {"loop_row", &State::loop_row},
        {"loop_count", &State::loop_count}, {"delay_rows", &State::delay_rows}};
    const auto found = fields.find(name);
    if (found == fields.end()) {
        throw std::invalid_argument("no channel field named " + name);
    }
    return (player::state.*(found->second))[static_cast<std::size_t>(c)];
}

}  // namespace effects_test
