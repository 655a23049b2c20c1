#pragma once
// The player's constant tables: periods by finetune and note, and the
// waveforms that vibrato and tremolo read. The ramp and random waveforms are
// filled by pt_reset into the player state; `wave_table` points at all four.
#include <array>
#include <cstddef>
#include <cstdint>

#include "player/player.hpp"

namespace player {

constexpr int finetune_rows = 16;
constexpr int period_notes = no_note + 1;  // notes 0..83, and entry 84 (no note) repeating 83
constexpr int period_lowest = 27;  // the smallest entry, where slides up stop
constexpr int period_highest = 3628;  // the largest entry, where slides down stop

namespace detail {

// The three middle octaves (notes 24..59) for each finetune row: rows 0..7
// are finetunes 0..+7, rows 8..15 finetunes -8..-1, eighths of a semitone.
constexpr std::uint16_t middle_octaves[finetune_rows][36] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
     302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
     300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
     298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
     296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
     294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
     292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
     290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
     288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
     320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
     318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
     316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
     314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
     312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
     309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
     307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
     305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
};

// Every row extends its middle octaves by two octaves each way: notes 0..11
// are four times notes 24..35, notes 12..23 twice them; notes 60..71 are notes
// 48..59 halved and notes 72..83 quartered, rounding down; 84 repeats 83.
constexpr std::array<std::array<std::uint16_t, period_notes>, finetune_rows> build_period_table() {
    std::array<std::array<std::uint16_t, period_notes>, finetune_rows> table{};
    for (int f = 0; f < finetune_rows; ++f) {
        for (int k = 0; k < 36; ++k) {
            table[f][24 + k] = middle_octaves[f][k];
        }
        for (int k = 0; k < 12; ++k) {
            table[f][k] = static_cast<std::uint16_t>(4 * middle_octaves[f][k]);
            table[f][12 + k] = static_cast<std::uint16_t>(2 * middle_octaves[f][k]);
            table[f][60 + k] = static_cast<std::uint16_t>(middle_octaves[f][24 + k] / 2);
            table[f][72 + k] = static_cast<std::uint16_t>(middle_octaves[f][24 + k] / 4);
        }
        table[f][84] = table[f][83];
    }
    return table;
}

}  // namespace detail

// period_table[finetune][note]; 16 rows of 85 entries, each row descending.
inline constexpr std::array<std::array<std::uint16_t, period_notes>, finetune_rows> period_table =
    detail::build_period_table();

// 255 x sin(2 pi i / 64), truncated toward zero.
inline constexpr std::array<std::int16_t, wave_length> sine_wave = {
    0,    24,   49,   74,   97,   120,  141,  161,  180,  197,  212,  224,  235,  244,  250,  253,
    255,  253,  250,  244,  235,  224,  212,  197,  180,  161,  141,  120,  97,   74,   49,   24,
    0,    -24,  -49,  -74,  -97,  -120, -141, -161, -180, -197, -212, -224, -235, -244, -250, -253,
    -255, -253, -250, -244, -235, -224, -212, -197, -180, -161, -141, -120, -97,  -74,  -49,  -24};

// The low half reaches -256 but the high half only +255.
inline constexpr std::array<std::int16_t, wave_length> square_wave = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256};

// Waveform selection 0..3 for E4x and E7x: sine, ramp, square, random. The
// ramp and random waves live in the player state, filled by pt_reset.
inline constexpr std::array<const std::int16_t*, 4> wave_table = {
    sine_wave.data(), state.ramp_wave.data(), square_wave.data(), state.random_wave.data()};

}  // namespace player
