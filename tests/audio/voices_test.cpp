// The voice operations, the step from a period, reset and sync.
#include <gtest/gtest.h>

#include "support/music_test.hpp"

namespace {

using audio::voices;

// Each test starts from reset banks at a mixing rate of 44100 with voice 0 selected, because the
// banks are global and the voice_* calls name no voice. Those calls write to the request bank, and
// sync_voice then carries the request to the mix bank, so the tests look at both sides of that
// step.
class Voices : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_music();
        audio::reset_voices(44100);
        audio::select_voice(0);
    }
    audio::Voice& request(int i = 0) { return voices.request_bank[static_cast<std::size_t>(i)]; }
    audio::Voice& mix(int i = 0) { return voices.mix_bank[static_cast<std::size_t>(i)]; }
};

// The step is the number of sample positions per output sample, a whole part plus a fraction in
// units of 1/2^32. Period 428 gives 807083520 / 2^32, about 0.188; period 27 is 15.85 times
// shorter, so its step is about 2.979: whole part 2, fraction 4203837440.
TEST_F(Voices, StepFromPeriod) {
    struct {
        int period;
        std::uint32_t step_int, step_frac;
    } cases[] = {
        {428, 0, 807083520u},
        {27, 2, 4203837440u},
        {0, 0, 0},
        {-5, 0, 0},  // vibrato below period 0 holds the voice
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the flag checked below comes from this call. A zero step
        // has to raise it too, or the hold would not reach the mix voice.
        request().step_pending = 0;
        audio::voice_period(c.period);
        EXPECT_EQ(request().step_int, c.step_int) << "period " << c.period;
        EXPECT_EQ(request().step_frac, c.step_frac) << "period " << c.period;
        // The fraction keeps 24 bits, and its low byte stays zero.
        EXPECT_EQ(request().step_frac & 0xFF, 0u) << "period " << c.period;
        EXPECT_EQ(request().step_pending, 1) << "period " << c.period;
    }
}

TEST_F(Voices, OffsetAgainstLoopEndAndLength) {
    std::int8_t data[100] = {};
    audio::register_sample(1, data, 100, 20, 60, 1);
    struct {
        std::uint32_t offset;
        bool looping_after, position_taken;
    } cases[] = {
        {60, true, true},     // equal to loop_end: looping stays on
        {61, false, true},    // one more switches it off
        {99, false, true},
        {100, false, false},  // at the length: position unchanged, no flag
        {0, true, true},
    };
    for (const auto& c : cases) {
        // Taking the sample again turns looping back on after a case that switched it off; without
        // this the last row, offset 0, would fail.
        audio::voice_sample(1);
        // 7 and 5 are markers: finding them afterwards shows that the refused offset 100 left the
        // position alone, though it still switched looping off.
        request().pos_int = 7;
        request().pos_frac = 5;
        request().pos_pending = 0;
        audio::voice_offset(c.offset);
        EXPECT_EQ(request().looping != 0, c.looping_after) << "offset " << c.offset;
        EXPECT_EQ(request().pos_pending != 0, c.position_taken) << "offset " << c.offset;
        EXPECT_EQ(request().pos_int, c.position_taken ? c.offset : 7u) << "offset " << c.offset;
        EXPECT_EQ(request().pos_frac, c.position_taken ? 0u : 5u) << "offset " << c.offset;
    }
}

TEST_F(Voices, SampleSwapKeepsPositionStepVolumeAndPanning) {
    std::int8_t a[50] = {};
    std::int8_t b[80] = {};
    audio::register_sample(1, a, 50, 0, 0, 0);
    audio::register_sample(2, b, 80, 10, 70, 1);
    audio::voice_sample(1);
    audio::voice_period(428);
    audio::voice_offset(30);
    audio::voice_volume(40);
    audio::voice_panning(200);
    // Taken after the offset and period calls, so it holds position 30 and the step for 428, which
    // the swap must leave as they are.
    const audio::Voice before = request();
    audio::voice_sample(2);
    EXPECT_EQ(request().data, b);
    EXPECT_EQ(request().sample_number, 2);
    EXPECT_EQ(request().length, 80u);
    EXPECT_EQ(request().loop_start, 10u);
    EXPECT_EQ(request().loop_end, 70u);
    EXPECT_EQ(request().looping, 1);
    EXPECT_EQ(request().pos_int, before.pos_int);
    EXPECT_EQ(request().step_frac, before.step_frac);
    EXPECT_EQ(request().volume, 40);
    EXPECT_EQ(request().panning, 200);
    EXPECT_EQ(request().pos_pending, before.pos_pending);
}

TEST_F(Voices, MasterVolumeIsLimitedTo252) {
    EXPECT_EQ(audio::Voices{}.master_volume, 63);
    audio::set_master_volume(300);
    EXPECT_EQ(voices.master_volume, 252);
    audio::set_master_volume(64);
    EXPECT_EQ(voices.master_volume, 64);
}

TEST_F(Voices, ResetSetsBothBanksPendingWithPanning127) {
    // One voice in each bank is made dirty, and the rate below differs from the one in SetUp, so
    // the checks can't pass on leftovers.
    voices.mix_bank[5].pos_int = 99;
    voices.request_bank[5].volume = 30;
    audio::reset_voices(22050);
    EXPECT_EQ(voices.mixing_rate, 22050);
    for (const auto* bank : {&voices.request_bank, &voices.mix_bank}) {
        for (const audio::Voice& v : *bank) {
            EXPECT_EQ(v.panning, 127);
            EXPECT_EQ(v.pos_int, 0u);
            EXPECT_EQ(v.volume, 0);
            EXPECT_EQ(v.step_pending, 1);
            EXPECT_EQ(v.pos_pending, 1);
        }
    }
}

TEST_F(Voices, SyncTakesPositionAndStepOnlyWhenRequested) {
    mix().pos_int = 500;
    mix().pos_frac = 9;
    mix().step_int = 1;
    mix().step_frac = 256;
    // Drops the pending flags that reset_voices raised; otherwise the first sync would take
    // position 4 and step 2.
    request() = {};
    request().volume = 33;
    request().pos_int = 4;
    request().step_int = 2;
    // Nothing pending: the mix voice keeps running where it was.
    audio::sync_voice(mix(), request());
    EXPECT_EQ(mix().pos_int, 500u);
    EXPECT_EQ(mix().pos_frac, 9u);
    EXPECT_EQ(mix().step_int, 1u);
    EXPECT_EQ(mix().volume, 33);
    // Two periods in one block: only the last step arrives.
    audio::voice_period(428);
    audio::voice_period(27);
    audio::sync_voice(mix(), request());
    EXPECT_EQ(mix().step_int, 2u);
    EXPECT_EQ(mix().step_frac, 4203837440u);
    EXPECT_EQ(mix().pos_int, 500u);
    EXPECT_EQ(request().step_pending, 0);
    // A new position arrives once; the request bank keeps the requested value.
    request().length = 1000;
    // Offset 12 is accepted because the length was just raised to 1000; an offset at or past the
    // length raises no flag.
    audio::voice_offset(12);
    audio::sync_voice(mix(), request());
    EXPECT_EQ(mix().pos_int, 12u);
    EXPECT_EQ(request().pos_pending, 0);
    // Stands for a voice that has played on to 40. The request still says 12, so the cleared flag
    // alone keeps the next sync from jumping back.
    mix().pos_int = 40;
    audio::sync_voice(mix(), request());
    EXPECT_EQ(mix().pos_int, 40u);
}

}  // namespace
