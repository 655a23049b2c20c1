// The period table and the waveforms.
#include <gtest/gtest.h>

#include "crand/crand.hpp"
#include "support/music_test.hpp"
#include "player/tables.hpp"

namespace {

using player::period_table;

// The 85 entries are seven octaves of 12 notes and one more at the end. An octave up halves the
// period, give or take rounding: entry 24 is 856, entry 36 is 428, entry 48 is 214.
TEST(PeriodTable, RowZeroIsTheStatedTable) {
    const int expected[85] = {
        3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812, 1712, 1616, 1524, 1440, 1356,
        1280, 1208, 1140, 1076, 1016, 960,  906,  856,  808,  762,  720,  678,  640,  604,  570,  538,  508,
        480,  453,  428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240,  226,  214,  202,  190,
        180,  170,  160,  151,  143,  135,  127,  120,  113,  107,  101,  95,   90,   85,   80,   75,   71,
        67,   63,   60,   56,   53,   50,   47,   45,   42,   40,   37,   35,   33,   31,   30,   28,   28};
    for (int n = 0; n < 85; ++n) {
        EXPECT_EQ(period_table[0][n], expected[n]) << "note " << n;
    }
}

// Rows 1 to 7 raise the pitch, with periods falling from 850 to 814. Rows 8 to 15 lower it, most
// in row 8 with 907 and least in row 15 with 862.
TEST(PeriodTable, EachFinetuneRowStartsItsMiddleOctavesWhereStated) {
    const int entry24[16] = {856, 850, 844, 838, 832, 826, 820, 814, 907, 900, 894, 887, 881, 875, 868, 862};
    for (int f = 0; f < 16; ++f) {
        EXPECT_EQ(period_table[f][24], entry24[f]) << "finetune row " << f;
    }
}

// Row 8 lies a semitone below row 0: its entry 25 equals entry 24 of row 0, 856.
TEST(PeriodTable, StatedEntries) {
    struct {
        int row, note, period;
    } cases[] = {{0, 24, 856}, {8, 25, 856}, {8, 0, 3628}, {0, 84, 28}, {3, 83, 27}, {7, 84, 27}, {2, 83, 28}};
    for (const auto& c : cases) {
        EXPECT_EQ(period_table[c.row][c.note], c.period) << "row " << c.row << " note " << c.note;
    }
}

TEST(PeriodTable, RowsDescendEndsRepeatAndExtremesAre3628And27) {
    int highest = 0;
    int lowest = 100000;
    for (int f = 0; f < 16; ++f) {
        EXPECT_EQ(period_table[f][84], period_table[f][83]) << "row " << f;
        for (int n = 0; n < 85; ++n) {
            if (n > 0) {
                // Not strictly descending, because entries 83 and 84 of a row are equal.
                EXPECT_LE(period_table[f][n], period_table[f][n - 1]) << "row " << f << " note " << n;
            }
            highest = std::max<int>(highest, period_table[f][n]);
            lowest = std::min<int>(lowest, period_table[f][n]);
        }
        // Comparing two truth values checks both ways: rows 3 to 7 have to get down to 27, and the
        // other rows must not.
        const bool reaches_27 = f >= 3 && f <= 7;
        EXPECT_EQ(period_table[f][83] == 27, reaches_27) << "row " << f;
    }
    EXPECT_EQ(highest, 3628);
    EXPECT_EQ(lowest, 27);
}

TEST(Waveforms, SineAndSquareValues) {
    const int first_quarter[17] = {0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253, 255};
    // One quarter serves by symmetry, mirrored about index 16 and negated from 32 on: entry 4 is
    // 97, so entry 28 is 97 and entry 36 is -97.
    for (int i = 0; i <= 16; ++i) {
        EXPECT_EQ(player::sine_wave[i], first_quarter[i]) << i;
        EXPECT_EQ(player::sine_wave[32 - i], first_quarter[i]) << 32 - i;
        EXPECT_EQ(player::sine_wave[32 + i], -first_quarter[i]) << 32 + i;
    }
    EXPECT_EQ(player::sine_wave[48], -255);
    EXPECT_EQ(player::square_wave[0], 0);
    EXPECT_EQ(player::square_wave[16], 255);
    EXPECT_EQ(player::square_wave[31], 255);
    EXPECT_EQ(player::square_wave[47], 0);
    EXPECT_EQ(player::square_wave[48], -256);
    EXPECT_EQ(player::square_wave[63], -256);
}

TEST(Waveforms, ResetFillsRampAndRandomAndWaveTableSelectsInOrder) {
    test::reset_music();
    player::pt_reset();
    EXPECT_EQ(player::state.ramp_wave[0], 255);
    EXPECT_EQ(player::state.ramp_wave[1], 247);
    // The ramp falls by 8 an entry: 255 - 63 * 8 = -249.
    EXPECT_EQ(player::state.ramp_wave[63], -249);
    // A draw modulo 511, less 256, lies between 0 - 256 and 510 - 256.
    for (int v : player::state.random_wave) {
        EXPECT_GE(v, -256);
        EXPECT_LE(v, 254);
    }
    EXPECT_EQ(player::wave_table[0], player::sine_wave.data());
    EXPECT_EQ(player::wave_table[1], player::state.ramp_wave.data());
    EXPECT_EQ(player::wave_table[2], player::square_wave.data());
    EXPECT_EQ(player::wave_table[3], player::state.random_wave.data());
}

TEST(Waveforms, ResetDrawsSixtyFourRandomNumbersInIndexOrder) {
    test::reset_music();
    crand::srand(12345);
    int draws[64];
    for (int& d : draws) {
        d = crand::rand();
    }
    // The 65th number. With the same seed, the first draw after the reset has to be this one if
    // the reset took exactly 64.
    const int next = crand::rand();
    crand::srand(12345);
    player::pt_reset();
    for (int i = 0; i < 64; ++i) {
        // A draw of 1000, for example, becomes 1000 % 511 - 256 = 489 - 256 = 233.
        EXPECT_EQ(player::state.random_wave[i], draws[i] % 511 - 256) << i;
    }
    EXPECT_EQ(crand::rand(), next) << "pt_reset should draw exactly 64 numbers";
    // Puts the shared generator on a fixed seed again for the tests that follow.
    crand::srand(1);
}

}  // namespace
