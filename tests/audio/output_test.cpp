// The playback clock: where ticks fall in the device buffers, and that any
// buffer length gives the same sound as 2,048-sample buffers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/music_test.hpp"
#include "support/module_builder.hpp"

namespace {

// (buffer number, sample in that buffer) of every tick run.
struct TickLog {
    int buffer = 0;
    std::vector<std::pair<int, int>> ticks;
};

TickLog tick_log;

void note_tick() { tick_log.ticks.emplace_back(tick_log.buffer, audio::output.write_pos); }

// A four-channel song with notes on every channel and a sawtooth sample that
// loops, so that every sample of the output depends on the tick timing.
std::vector<std::uint8_t> busy_module() {
    test::ModuleBuilder builder;
    std::vector<std::int8_t> saw(256);
    for (int i = 0; i < 256; ++i) {
        saw[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i - 128);
    }
    builder.set_sample(1, {.length = 256, .loop_start = 0, .loop_length = 256, .volume = 50, .data = saw});
    builder.set_sample(2, {.length = 200, .volume = 64, .data = saw});
    for (int row = 0; row < 64; ++row) {
        builder.set_note(0, row, row % 4, 1 + row % 2, 24 + (row * 7) % 36);
    }
    builder.set_cell(0, 0, 3, 0, 0, 0xF, 0x03);
    return builder.build();
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override {
        image = busy_module();
        test::load_for_mixing(image);
        tick_log = {};
        audio::output.tick_observer = note_tick;
    }
    std::vector<std::uint8_t> image;
};

TEST_F(Clock, TickPositionsOverTheFirstBuffers) {
    std::vector<std::int16_t> buffer(2048);
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {{0, 0}, {0, 882}, {0, 1764}},
        {{1, 598}, {1, 1480}},
        {{2, 314}, {2, 1196}},
    };
    const int remaining[] = {598, 314, 30};
    for (int b = 0; b < 3; ++b) {
        tick_log.buffer = b;
        tick_log.ticks.clear();
        audio::fill_buffer(buffer);
        EXPECT_EQ(tick_log.ticks, expected[static_cast<std::size_t>(b)]) << "buffer " << b;
        EXPECT_EQ(audio::output.tick_remaining, remaining[b]) << "buffer " << b;
    }
}

TEST_F(Clock, BufferEndingOnATickBoundaryRunsTheNextTickWithAnEmptyBlock) {
    audio::output.tick_remaining = 284;
    std::vector<std::int16_t> buffer(2048);
    audio::fill_buffer(buffer);
    EXPECT_EQ(tick_log.ticks, (std::vector<std::pair<int, int>>{{0, 284}, {0, 1166}, {0, 2048}}));
    EXPECT_EQ(audio::output.tick_remaining, 882);
}

// Plays `total` samples in buffers of the given lengths (repeated) and
// returns the sound and the number of ticks run.
std::pair<std::vector<std::int16_t>, std::size_t> play(const std::vector<int>& lengths, int total) {
    std::vector<std::uint8_t> image = busy_module();  // loading converts it, so a fresh one each time
    const bool vector_path = audio::mixer.vector_path;
    test::load_for_mixing(image);
    audio::mixer.vector_path = vector_path;
    tick_log = {};
    audio::output.tick_observer = note_tick;
    std::vector<std::int16_t> sound(static_cast<std::size_t>(total));
    int done = 0;
    for (std::size_t i = 0; done < total; ++i) {
        const int n = std::min(lengths[i % lengths.size()], total - done);
        audio::fill_buffer(std::span<std::int16_t>(sound).subspan(static_cast<std::size_t>(done), static_cast<std::size_t>(n)));
        done += n;
    }
    return {sound, tick_log.ticks.size()};
}

TEST_F(Clock, AnyBufferLengthGivesTheSameSoundAndTickCount) {
    const int total = 2048 * 40;  // 1.86 s, 31 rows
    const auto reference = play({2048}, total);
    EXPECT_EQ(reference.second, static_cast<std::size_t>(total / 882 + 1));
    const std::vector<std::vector<int>> patterns = {{1024}, {512}, {881}, {882}, {883}, {1, 7, 300, 2048, 5000},
                                                    {0, 100}, {4096}, {25000}};
    for (const auto& lengths : patterns) {
        const auto other = play(lengths, total);
        EXPECT_EQ(other.second, reference.second) << "first buffer length " << lengths[0];
        EXPECT_TRUE(other.first == reference.first) << "first buffer length " << lengths[0];
    }
    bool sounding = false;
    for (std::int16_t s : reference.first) {
        sounding = sounding || s != 0;
    }
    EXPECT_TRUE(sounding);
}

}  // namespace

namespace {

// The vector path of the mixer gives the same samples as the plain one.
TEST(MixerPaths, VectorAndPlainPathsGiveTheSameSound) {
    const auto plain = [] {
        audio::mixer.vector_path = false;
        return play({2048}, 2048 * 60);
    };
    const auto reference = plain();
    audio::mixer.vector_path = true;
    const auto vector = play({2048}, 2048 * 60);
    ASSERT_EQ(vector.first.size(), reference.first.size());
    for (std::size_t k = 0; k < reference.first.size(); ++k) {
        ASSERT_EQ(vector.first[k], reference.first[k]) << "sample " << k;
    }
}

}  // namespace
