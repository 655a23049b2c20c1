#pragma once
// The format tags at byte 1080 of a module, searched in this order; "STOP"
// ends the table and never matches.
#include <array>
#include <cstdint>
#include <cstring>

namespace player {

struct FormatTag {
    char text[5];
    std::uint32_t channels;
};

constexpr std::array<FormatTag, 22> format_tags = {{
    {"2CHN", 2},  {"4CHN", 4},  {"M.K.", 4},  {"M!K!", 4},  {"FLT4", 4},  {"FLT8", 8},
    {"OCTA", 8},  {"6CHN", 6},  {"8CHN", 8},  {"10CH", 10}, {"12CH", 12}, {"14CH", 14},
    {"16CH", 16}, {"18CH", 18}, {"20CH", 20}, {"22CH", 22}, {"24CH", 24}, {"26CH", 26},
    {"28CH", 28}, {"30CH", 30}, {"32CH", 32}, {"STOP", 0},
}};

// Channel count for the four tag bytes at `tag`, or 0 when no entry before
// "STOP" matches.
inline std::uint32_t channels_for_tag(const std::uint8_t* tag) {
    for (const FormatTag& entry : format_tags) {
        if (entry.channels == 0) {
            return 0;
        }
        if (std::memcmp(entry.text, tag, 4) == 0) {
            return entry.channels;
        }
    }
    return 0;
}

}  // namespace player
