// Fuzzes the scene timeline: arbitrary sequences of song positions (negative
// and huge ones included), frame times and animation advances, over data
// blocks of exactly the sizes their layouts give and tables built as at
// start-up. Every scene must draw without a fault; the palette may only
// switch to one of the two ramps, at most four times a run; the show must be
// asked to end exactly once a position of 2548 or more has been seen.
//
// Input layout: twelve bytes per update, all little-endian: the position as a
// signed 32-bit number, the frame time as an unsigned 32-bit number taken mod
// 214,748,365 (the frame clock counts 20 ms periods of a 32-bit millisecond
// clock, so it never goes higher, and it starts again from 0 when that clock
// wraps), and the animation advance as a signed 32-bit number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/blocks.hpp"
#include "crand/crand.hpp"
#include "gfx/feedback.hpp"
#include "scenes/animation.hpp"
#include "scenes/mosaic.hpp"
#include "scenes/strips.hpp"
#include "show/data.hpp"
#include "show/tables.hpp"
#include "show/timeline.hpp"

namespace {

constexpr std::size_t update_bytes = 12;
constexpr std::uint32_t frame_time_limit = 214748365;  // 2^32 ms / 20 ms, rounded up
constexpr int palette_switches = 4;

struct Run {
    int palette_calls;
};

Run run;

void fail(const char* what) {
    std::fprintf(stderr, "timeline fuzzer: %s\n", what);
    std::abort();
}

void check_palette(int gain, int offset) {
    const bool plain = gain == 1 && offset == 0;
    const bool contrast = gain == 16 && offset == 1920;
    if (!plain && !contrast) {
        fail("a palette that is neither ramp");
    }
    if (++run.palette_calls > palette_switches) {
        fail("more than four palette switches in one run");
    }
}

// A block of exactly `size` bytes (no spare byte after it, so a read past
// the layout is caught), filled with a fixed pattern that sets and clears
// bits everywhere.
assets::DataBlock make_block(std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size));
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<std::uint8_t>(x);
    }
    return {bytes, size};
}

std::int32_t read_int32(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    show::build_tables();
    for (int n = 0; n < assets::animation_count; ++n) {
        const auto frames = static_cast<std::size_t>(scenes::frame_count[static_cast<std::size_t>(n)]);
        // The last frame's rows 192-199 are never read.
        show::data.animation[static_cast<std::size_t>(n)] = make_block(frames * assets::animation_frame_bytes - 320);
    }
    show::data.disc_texture = make_block(assets::disc_texture_bytes);
    show::data.strip_picture = make_block(assets::strip_picture_bytes);
    show::data.final_picture = make_block(assets::final_picture_bytes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    show::screens = {};
    show::timeline = {};
    show::timeline.set_grey_palette = check_palette;
    scenes::animation = {};
    scenes::strips = {};
    scenes::cell_grid = {};
    gfx::feedback = {};
    crand::state = {};
    run = {};

    bool end_seen = false;
    for (std::size_t at = 0; at + update_bytes <= size; at += update_bytes) {
        const std::int32_t position = read_int32(bytes + at);
        const auto frame_time =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(read_int32(bytes + at + 4)) % frame_time_limit);
        const std::int32_t advance = read_int32(bytes + at + 8);
        show::update_timeline(position, frame_time, advance);
        end_seen = end_seen || position >= show::end_position;
        if (show::timeline.end_requested != end_seen) {
            fail(end_seen ? "a position past the last scene did not end the show"
                          : "the show was asked to end before its last scene");
        }
        const gfx::ScreenBuffer* shown = &show::shown_picture();
        if (shown != &show::screens.main_screen && shown != &show::screens.aux_screen) {
            fail("the picture to present is neither screen");
        }
    }
    return 0;
}
