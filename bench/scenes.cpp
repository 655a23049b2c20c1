// Cost of one scene update in every range of the score, of the frame toolkit
// operations on their own, and of presenting a frame into a 640 x 480 surface.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "assets/blocks.hpp"
#include "gfx/blur.hpp"
#include "gfx/feedback.hpp"
#include "gfx/warp.hpp"
#include "scenes/animation.hpp"
#include "scenes/mosaic.hpp"
#include "scenes/strips.hpp"
#include "show/present.hpp"
#include "show/data.hpp"
#include "show/tables.hpp"
#include "show/timeline.hpp"

namespace {

// Synthetic data blocks: noise from a small linear congruential generator.
struct SyntheticData {
    // These vectors own the bytes that show::data points to, so they must live as long as the
    // benchmarks run and must not be resized once the constructor has stored their addresses.
    std::array<std::vector<std::uint8_t>, assets::animation_count> animations;
    std::vector<std::uint8_t> disc = std::vector<std::uint8_t>(assets::disc_texture_bytes);
    std::vector<std::uint8_t> strip = std::vector<std::uint8_t>(assets::strip_picture_bytes);
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(assets::final_picture_bytes);

    // Sizes and fills each buffer first and stores its pointer and size in show::data afterwards,
    // because a later resize could move the bytes. The seed is fixed, so every run measures the
    // same noise.
    SyntheticData() {
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23 of the state: with a modulus of 2^32 the low bits repeat after
            // very short periods, the lowest one simply alternating between 0 and 1.
            return static_cast<std::uint8_t>(seed >> 16);
        };
        for (int n = 0; n < assets::animation_count; ++n) {
            auto& file = animations[static_cast<std::size_t>(n)];
            // Each animation has its own frame count, so the length is that count times the bytes
            // of one frame.
            file.resize(static_cast<std::size_t>(scenes::frame_count[n]) * assets::animation_frame_bytes);
            for (auto& b : file) b = next();
            show::data.animation[static_cast<std::size_t>(n)] = {file.data(), file.size()};
        }
        for (auto& b : disc) b = next();
        for (auto& b : strip) b = next();
        for (auto& b : picture) b = next();
        show::data.disc_texture = {disc.data(), disc.size()};
        show::data.strip_picture = {strip.data(), strip.size()};
        show::data.final_picture = {picture.data(), picture.size()};
        show::build_tables();
    }
};

SyntheticData synthetic;  // built once, before the benchmarks run

// Puts the shared global state back to its initial values, so that a result does not depend on
// which benchmarks ran before it. show::data is left alone, since its blocks are filled only once,
// by SyntheticData.
void prepare() {
    show::screens = {};
    show::timeline = {};
    scenes::animation = {};
    scenes::strips = {};
    gfx::feedback = {};
}

// Updates at `position` again and again, the clock moving two periods a time.
void update_at(benchmark::State& state, std::int32_t position, std::int32_t first_frame_time) {
    // Resets once per run, not once per iteration: whatever the scene builds up carries over from
    // one update to the next.
    prepare();
    std::int32_t frame_time = first_frame_time;
    for (auto _ : state) {
        // The position stays fixed, which keeps every update in the same range of the score, while
        // the time moves on: starting from 10, the calls get 10, 12, 14 and so on.
        show::update_timeline(position, frame_time, 1);
        frame_time += 2;
        benchmark::DoNotOptimize(show::screens.aux_screen.data());
        // Makes the compiler assume that all reachable memory is read here, so the pixel writes of
        // an iteration cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
}

void BM_update_animation_blur(benchmark::State& state) { update_at(state, 100, 10); }
void BM_update_animation_blur_feedback(benchmark::State& state) { update_at(state, 550, 10); }
void BM_update_animation_warp(benchmark::State& state) { update_at(state, 750, 10); }
void BM_update_plasma_feedback_strips_blur(benchmark::State& state) { update_at(state, 1150, 10); }
void BM_update_mosaic_feedback(benchmark::State& state) { update_at(state, 1350, 10); }
void BM_update_angel_blur(benchmark::State& state) { update_at(state, 1420, 10); }
// Long after the scene started, so all eleven discs are in place.
void BM_update_gears_feedback(benchmark::State& state) { update_at(state, 1850, 100000); }
void BM_update_animations_feedback_warp(benchmark::State& state) { update_at(state, 2250, 10); }
void BM_update_final_picture(benchmark::State& state) { update_at(state, 2450, 10); }

BENCHMARK(BM_update_animation_blur);
BENCHMARK(BM_update_animation_blur_feedback);
BENCHMARK(BM_update_animation_warp);
BENCHMARK(BM_update_plasma_feedback_strips_blur);
BENCHMARK(BM_update_mosaic_feedback);
BENCHMARK(BM_update_angel_blur);
BENCHMARK(BM_update_gears_feedback);
BENCHMARK(BM_update_animations_feedback_warp);
BENCHMARK(BM_update_final_picture);

void BM_blur_rows(benchmark::State& state) {
    prepare();
    // Takes the values 1, 5 and 60 from the registration below, one run for each.
    const int window = static_cast<int>(state.range(0));
    for (auto _ : state) {
        gfx::blur_rows(show::screens.main_screen.data(), show::screens.aux_screen.data(), 0, 0, 0, 0, 320, 192, 320,
                       window);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_blur_rows)->Arg(1)->Arg(5)->Arg(60);

void BM_feedback_zoom(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        // No reset between iterations, so each call starts from the main screen as the previous
        // one left it.
        gfx::feedback_zoom(show::screens.main_screen, 244, 6, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_feedback_zoom);

void BM_warp_blocks(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        gfx::warp_blocks(show::screens.main_screen, show::screens.aux_screen);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_warp_blocks);

void BM_draw_animation(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        scenes::draw_animation(show::screens.main_screen, 0, scenes::anim_none, 1, show::data.animation[0]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_animation);

void BM_present_frame(benchmark::State& state) {
    prepare();
    // Allocated before the loop, so its cost is not timed. The rows lie end to end without
    // padding, which is why the window width is also passed as the last argument below.
    std::vector<std::uint8_t> surface(show::window_width * show::window_height);
    for (auto _ : state) {
        show::present_frame(show::screens.main_screen, surface.data(), show::window_width);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_present_frame);

}  // namespace

BENCHMARK_MAIN();
