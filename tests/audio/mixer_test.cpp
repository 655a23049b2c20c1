// The software mixer: gains, saturation, one-shot ends, loops and syncing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "audio/mixer_kernels.hpp"
#include "support/music_test.hpp"

namespace {

using audio::voices;

// Every case runs on the vector path and on the plain path of the mixer.
class Mixer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        test::reset_music();
        audio::mixer.vector_path = GetParam();
        audio::reset_voices(44100);
        audio::set_master_volume(64);
        audio::set_voice_count(4);
    }
    // Starts voice i on a registered slot with a whole-number step.
    void start(int i, int slot, int volume, std::uint32_t step_int, std::uint32_t step_frac = 0) {
        audio::select_voice(i);
        audio::voice_sample(slot);
        audio::voice_volume(volume);
        audio::voice_offset(0);
        auto& v = voices.request_bank[static_cast<std::size_t>(i)];
        v.step_int = step_int;
        v.step_frac = step_frac;
        v.step_pending = 1;
    }
    std::vector<std::int16_t> mix(std::size_t n) {
        std::vector<std::int16_t> out(n, 12345);
        audio::mix_block(out);
        return out;
    }
};

TEST_P(Mixer, FourLoudVoicesSaturate) {
    // Nine bytes: a loop that ends at the length reads the byte after it.
    std::array<std::int8_t, 9> high;
    high.fill(127);
    std::array<std::int8_t, 9> low;
    low.fill(-128);
    audio::register_sample(1, high.data(), 8, 0, 8, 1);
    audio::register_sample(2, low.data(), 8, 0, 8, 1);
    for (int i = 0; i < 4; ++i) {
        start(i, 1, 64, 1);
    }
    EXPECT_EQ(mix(19), std::vector<std::int16_t>(19, 32767));  // 4 x 16,383 = 65,532
    for (int i = 0; i < 4; ++i) {
        start(i, 2, 64, 1);
    }
    EXPECT_EQ(mix(17), std::vector<std::int16_t>(17, -32768));  // 4 x -16,512
    start(1, 2, 0, 1);
    start(2, 2, 0, 1);
    start(3, 2, 0, 1);
    EXPECT_EQ(mix(9), std::vector<std::int16_t>(9, -128 * 129));  // one voice: gain 129
}

TEST_P(Mixer, PositionAdvancesBeforeTheByteIsRead) {
    const std::array<std::int8_t, 8> ramp = {1, 2, 3, 4, 5, 6, 7, 8};
    audio::register_sample(1, ramp.data(), 8, 0, 0, 0);
    start(0, 1, 64, 1);
    EXPECT_EQ(mix(3), (std::vector<std::int16_t>{2 * 129, 3 * 129, 4 * 129}));
    // Half steps: index 0 is heard first.
    start(0, 1, 64, 0, 0x80000000u);
    EXPECT_EQ(mix(4), (std::vector<std::int16_t>{1 * 129, 2 * 129, 2 * 129, 3 * 129}));
}

TEST_P(Mixer, VolumeZeroFreezesThePosition) {
    const std::array<std::int8_t, 8> ramp = {1, 2, 3, 4, 5, 6, 7, 8};
    audio::register_sample(1, ramp.data(), 8, 0, 0, 0);
    start(0, 1, 64, 1);
    mix(2);  // position 2
    audio::voice_volume(0);
    EXPECT_EQ(mix(5), (std::vector<std::int16_t>(5, 0)));
    EXPECT_EQ(voices.mix_bank[0].pos_int, 2u);
    audio::voice_volume(64);
    EXPECT_EQ(mix(1), (std::vector<std::int16_t>{4 * 129}));
}

TEST_P(Mixer, OneShotEndsAtPositionZeroAndSoundsByteZeroUntilANewStep) {
    const std::array<std::int8_t, 4> data = {10, 20, 30, 40};
    audio::register_sample(1, data.data(), 4, 0, 0, 0);
    start(0, 1, 64, 1);
    // Positions 1, 2, 3, then 4 reaches the length: position 0, step 0.
    EXPECT_EQ(mix(6), (std::vector<std::int16_t>{20 * 129, 30 * 129, 40 * 129, 10 * 129, 10 * 129, 10 * 129}));
    EXPECT_EQ(voices.mix_bank[0].step_int, 0u);
    EXPECT_EQ(voices.mix_bank[0].pos_int, 0u);
    EXPECT_EQ(mix(2), (std::vector<std::int16_t>{10 * 129, 10 * 129}));
    // A new step alone plays it again from position 0.
    audio::voice_period(26);  // step just above 3
    EXPECT_EQ(voices.request_bank[0].step_int, 3u);
    EXPECT_EQ(mix(1), (std::vector<std::int16_t>{40 * 129}));
}

TEST_P(Mixer, LoopWrapsToLoopStartPlusOneDroppingTheOvershoot) {
    std::array<std::int8_t, 11> data{};
    for (int i = 0; i < 11; ++i) {
        data[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i);
    }
    // Loop start 4, loop end 8: after the first pass positions 5..8.
    audio::register_sample(1, data.data(), 10, 4, 8, 1);
    start(0, 1, 64, 1);
    std::vector<std::int16_t> expected;
    for (int p : {1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 5}) {
        expected.push_back(static_cast<std::int16_t>(p * 129));
    }
    EXPECT_EQ(mix(13), expected);
    // A step larger than the loop lands on loop_start + 1 every time.
    start(0, 1, 64, 7);
    EXPECT_EQ(mix(4), (std::vector<std::int16_t>{7 * 129, 5 * 129, 5 * 129, 5 * 129}));
}

TEST_P(Mixer, EmptyBlockStillSyncsAndClearsTheFlags) {
    const std::array<std::int8_t, 8> ramp = {1, 2, 3, 4, 5, 6, 7, 8};
    audio::register_sample(1, ramp.data(), 8, 0, 0, 0);
    start(0, 1, 64, 1);
    audio::voice_offset(3);
    std::vector<std::int16_t> none;
    audio::mix_block(none);
    EXPECT_EQ(voices.mix_bank[0].pos_int, 3u);
    EXPECT_EQ(voices.mix_bank[0].step_int, 1u);
    EXPECT_EQ(voices.request_bank[0].pos_pending, 0);
    EXPECT_EQ(voices.request_bank[0].step_pending, 0);
}

TEST_P(Mixer, VoicesAtOrAboveTheCountAreNeitherSyncedNorMixed) {
    const std::array<std::int8_t, 8> ones = {1, 1, 1, 1, 1, 1, 1, 1};
    audio::register_sample(1, ones.data(), 8, 0, 8, 1);
    audio::set_voice_count(2);
    start(0, 1, 64, 1);
    start(2, 1, 64, 1);
    EXPECT_EQ(mix(2), (std::vector<std::int16_t>{129, 129}));
    EXPECT_EQ(voices.mix_bank[2].volume, 0);
    EXPECT_EQ(voices.request_bank[2].pos_pending, 1);
}

TEST_P(Mixer, GainFollowsVolumeTimesMasterVolume) {
    const std::array<std::int8_t, 4> ones = {1, 1, 1, 1};
    audio::register_sample(1, ones.data(), 4, 0, 4, 1);
    struct {
        int volume, master, gain;
    } cases[] = {{64, 64, 129}, {64, 252, 510}, {32, 64, 64}, {1, 64, 2}, {255, 252, 2032}};
    for (const auto& c : cases) {
        audio::set_master_volume(c.master);
        start(0, 1, c.volume, 0);
        EXPECT_EQ(mix(1)[0], c.gain) << "volume " << c.volume << " master " << c.master;
    }
}

}  // namespace

namespace {

// Voices are mixed one after another into one sum, each cut into stretches
// at its end; the sum must not depend on where one of them reaches its end.
TEST_P(Mixer, VoicesTogetherSoundAsTheSumOfEachAlone) {
    std::array<std::int8_t, 301> data{};
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::int8_t>(static_cast<int>(i * 13 % 61) - 30);
    }
    audio::register_sample(1, data.data(), 300, 10, 40, 1);   // short loop
    audio::register_sample(2, data.data(), 300, 0, 0, 0);     // one-shot
    audio::register_sample(3, data.data(), 300, 100, 300, 1);  // loop to the end
    struct {
        int slot, period, offset;
    } setups[] = {{1, 113, 0}, {2, 214, 250}, {3, 428, 5}, {1, 27, 30}, {2, 1712, 0}, {3, 856, 290}, {2, 95, 0}};
    const int count = static_cast<int>(std::size(setups));
    audio::set_voice_count(count);
    auto start_all = [&](int only) {
        audio::reset_voices(44100);
        audio::set_voice_count(count);
        for (int i = 0; i < count; ++i) {
            const auto& s = setups[i];
            audio::select_voice(i);
            audio::voice_sample(s.slot);
            audio::voice_volume(only < 0 || only == i ? 8 : 0);
            audio::voice_period(s.period);
            audio::voice_offset(static_cast<std::uint32_t>(s.offset));
        }
    };
    std::vector<std::int32_t> sum(3000, 0);
    for (int i = 0; i < count; ++i) {
        start_all(i);
        const auto alone = mix(3000);
        for (std::size_t k = 0; k < sum.size(); ++k) {
            sum[k] += alone[k];
        }
    }
    start_all(-1);
    const auto together = mix(3000);
    for (std::size_t k = 0; k < sum.size(); ++k) {
        ASSERT_EQ(together[k], sum[k]) << "sample " << k;
    }
}

}  // namespace

namespace {

// The hand-vectorised inner loops must give the portable ones' samples. The
// stretch mixer: steps below, at and above one byte, fractions on both sides
// of a carry, stretches that end right at the sample's last bytes, samples
// shorter than its 16-byte window, and gains up to the largest.
TEST(MixKernels, HandVectorisedStretchesAgreeWithPortableSampleForSample) {
    const audio::MixKernels* vector = audio::vector_kernels();
    if (vector == nullptr) {
        GTEST_SKIP() << "this processor has no hand-vectorised mixer loops";
    }
    std::vector<std::int8_t> data(1000);
    std::uint32_t noise = 99;
    for (std::int8_t& byte : data) {
        noise = noise * 1664525u + 1013904223u;
        byte = static_cast<std::int8_t>(noise >> 24);
    }
    constexpr std::uint64_t one = std::uint64_t{1} << 32;
    const std::uint64_t steps[] = {0, 0x00100000, 0x2f000000, 0x80000000, 0xffffff00, one, one + 0x100, 3 * one + 0x40000000};
    const std::uint64_t fractions[] = {0, 0x7fffffff, 0xffffff00};
    const std::uint32_t lengths[] = {8, 15, 16, 17, 40, 999};
    const std::int32_t gains[] = {0, 1, 129, 2032};
    for (const std::uint32_t length : lengths) {
        for (const std::uint64_t step : steps) {
            for (const std::uint64_t fraction : fractions) {
                for (const std::uint32_t start : {0u, length / 2, length - 1}) {
                    const std::uint64_t pos = std::uint64_t{start} * one + fraction;
                    // As far as the stretch stays on the sample's bytes, at most 700.
                    const std::uint64_t below = step == 0 ? 700 : ((std::uint64_t{length} << 32) - 1 - pos) / step;
                    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(below, 700));
                    for (const std::int32_t gain : gains) {
                        const audio::MixRun run{data.data(), length, pos, step, gain};
                        std::vector<std::int32_t> plain(count + 1, 7), vectors(count + 1, 7);
                        const std::uint64_t plain_end = audio::mix_run(run, plain.data(), count);
                        const std::uint64_t vector_end = vector->mix_run(run, vectors.data(), count);
                        SCOPED_TRACE("length " + std::to_string(length) + ", step " + std::to_string(step) +
                                     ", position " + std::to_string(pos) + ", gain " + std::to_string(gain));
                        ASSERT_EQ(vector_end, plain_end);
                        const auto differ = std::mismatch(plain.begin(), plain.end(), vectors.begin());
                        ASSERT_TRUE(differ.first == plain.end()) << "sample " << differ.first - plain.begin();
                        ASSERT_EQ(plain.back(), 7) << "a sum past the stretch";
                    }
                }
            }
        }
    }
}

// The limit to 16 bits, at and around both edges and far beyond them, in
// blocks of every length up to three passes of either loop.
TEST(MixKernels, HandVectorisedClipAgreesWithPortable) {
    const audio::MixKernels* vector = audio::vector_kernels();
    if (vector == nullptr) {
        GTEST_SKIP() << "this processor has no hand-vectorised mixer loops";
    }
    const std::int32_t edges[] = {std::numeric_limits<std::int32_t>::min(), -1000000, -32769, -32768, -32767, -1, 0,
                                  1, 32766, 32767, 32768, 1000000, std::numeric_limits<std::int32_t>::max()};
    std::vector<std::int32_t> sums;
    for (int k = 0; k < 49; ++k) {
        sums.push_back(edges[static_cast<std::size_t>(k * 7) % std::size(edges)]);
    }
    for (std::size_t n = 0; n <= sums.size(); ++n) {
        std::vector<std::int16_t> plain(n + 1, 5), vectors(n + 1, 5);
        audio::clip_s16(std::span(plain).first(n), sums.data());
        vector->clip_s16(std::span(vectors).first(n), sums.data());
        EXPECT_EQ(vectors, plain) << "block of " << n;
    }
    // The portable limit itself, at the edges.
    std::vector<std::int16_t> out(std::size(edges));
    audio::clip_s16(out, edges);
    EXPECT_EQ(out, (std::vector<std::int16_t>{-32768, -32768, -32768, -32768, -32767, -1, 0, 1, 32766, 32767, 32767,
                                              32767, 32767}));
}

}  // namespace

namespace {

INSTANTIATE_TEST_SUITE_P(Paths, Mixer, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& path) { return path.param ? "vector" : "plain"; });

}  // namespace
