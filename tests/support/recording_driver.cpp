#include "support/recording_driver.hpp"

#include <algorithm>

#include "player/player.hpp"
#include "player/sound_driver.hpp"

namespace test {

// Shared by the operations below, which get no context argument and so have nowhere else to write.
Recording recording;

namespace {

// A long long holds both the signed arguments and the full range of the unsigned sample offset.
void log(const char* operation, long long value) {
    recording.lines.push_back(std::string(operation) + " " + std::to_string(value));
}

int record_register_sample(int slot, const std::int8_t* data, std::uint32_t length, std::uint32_t loop_start,
                           std::uint32_t loop_end, int looping) {
    // The pointer is kept apart from the log line, as an address would differ from run to run. A
    // slot outside 0..31 is still logged, but its pointer is not kept.
    if (slot >= 0 && slot < 32) {
        recording.sample_data[static_cast<std::size_t>(slot)] = data;
    }
    recording.lines.push_back("register_sample " + std::to_string(slot) + " " + std::to_string(length) + " " +
                              std::to_string(loop_start) + " " + std::to_string(loop_end) + " " +
                              std::to_string(looping));
    return 1;
}

void record_select_voice(int voice) { log("select_voice", voice); }
void record_voice_sample(int slot) { log("voice_sample", slot); }
void record_voice_period(int period) { log("voice_period", period); }
void record_voice_volume(int volume) { log("voice_volume", volume); }
void record_voice_panning(int panning) { log("voice_panning", panning); }
void record_voice_offset(std::uint32_t offset) { log("voice_offset", offset); }
void record_set_master_volume(int volume) { log("set_master_volume", volume); }
void record_set_voice_count(int count) { log("set_voice_count", count); }
void record_reset_voices() { recording.lines.emplace_back("reset_voices"); }
void record_start_output() { recording.lines.emplace_back("start_output"); }
void record_stop_output() { recording.lines.emplace_back("stop_output"); }
void record_close_output() { recording.lines.emplace_back("close_output"); }

// The end of a log is shown without quotes, which tells it from a line with that text.
std::string quoted(const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() ? "\"" + lines[i] + "\"" : "(end of log)";
}

}  // namespace

void install_recording_driver() {
    // Clears whatever an earlier driver left in fields that are not set below.
    player::sound_driver = {};
    player::sound_driver.register_sample = record_register_sample;
    player::sound_driver.select_voice = record_select_voice;
    player::sound_driver.voice_sample = record_voice_sample;
    player::sound_driver.voice_period = record_voice_period;
    player::sound_driver.voice_volume = record_voice_volume;
    player::sound_driver.voice_panning = record_voice_panning;
    player::sound_driver.voice_offset = record_voice_offset;
    player::sound_driver.set_master_volume = record_set_master_volume;
    player::sound_driver.set_voice_count = record_set_voice_count;
    player::sound_driver.reset_voices = record_reset_voices;
    player::sound_driver.start_output = record_start_output;
    player::sound_driver.stop_output = record_stop_output;
    player::sound_driver.close_output = record_close_output;
    player::sound_driver.driver_name = "recording";
    // Drops the sample pointers as well as the lines, whereas clear_recording() keeps the
    // pointers.
    recording = {};
}

void clear_recording() { recording.lines.clear(); }

void mark(const std::string& text) { recording.lines.push_back(text); }

int run_ticks(int count, int first) {
    for (int k = 0; k < count; ++k) {
        mark("# tick " + std::to_string(first + k));
        player::pt_tick();
    }
    // Lets calls be chained: run_ticks(3) marks ticks 0 to 2 and returns 3, which as the next
    // `first` carries the numbering on.
    return first + count;
}

::testing::AssertionResult same_lines(const std::vector<std::string>& expected,
                                      const std::vector<std::string>& actual) {
    const std::size_t n = std::max(expected.size(), actual.size());
    std::string marker = "(start)";
    for (std::size_t i = 0; i < n; ++i) {
        const bool equal = i < expected.size() && i < actual.size() && expected[i] == actual[i];
        if (!equal) {
            return ::testing::AssertionFailure()
                   << "logs differ at line " << i + 1 << ", after " << marker << ": expected "
                   << quoted(expected, i) << ", got " << quoted(actual, i) << " (expected " << expected.size()
                   << " lines, got " << actual.size() << ")";
        }
        // Only reached when the lines are equal, so the marker named in a failure is one that both
        // logs contain.
        if (!expected[i].empty() && expected[i][0] == '#') {
            marker = "\"" + expected[i] + "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test
