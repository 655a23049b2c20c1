// Speed of the software mixer and of the whole fill routine (player ticks and
// mixing), in seconds of audio rendered per CPU second, on a 4-channel and an
// 8-channel song made with the test module builder, with the mixer's portable
// inner loops (vector:0) and the hand-vectorised ones (vector:1, where the
// processor has them); the same songs through libxmp (nearest-sample, mono, 44,100 Hz) and
// libopenmpt (no interpolation, mono) for comparison.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "audio/mixer.hpp"
#include "audio/mixer_kernels.hpp"
#include "audio/output.hpp"
#include "audio/voices.hpp"
#include "player/player.hpp"
#include "support/module_builder.hpp"

#ifdef MOLVAREN_HAVE_XMP
#include <xmp.h>
#endif
#ifdef MOLVAREN_HAVE_OPENMPT
#include <libopenmpt/libopenmpt.h>
#endif

namespace {

// Every channel sounds all the time: looping samples of 2 to 8 KB, a new note
// every four rows on each channel (staggered), vibrato and volume slides in
// between, four patterns.
std::vector<std::uint8_t> make_song(int channels) {
    test::ModuleBuilder builder(channels);
    for (int k = 1; k <= 4; ++k) {
        const std::uint32_t length = 2048u << (k % 3);
        std::vector<std::int8_t> data(length);
        std::uint32_t noise = 12345u * static_cast<std::uint32_t>(k);
        for (std::uint32_t i = 0; i < length; ++i) {
            noise = noise * 1103515245u + 12345u;
            data[i] = static_cast<std::int8_t>(static_cast<int>((i * static_cast<std::uint32_t>(k) * 3) % 200) - 100 +
                                               static_cast<int>((noise >> 24) % 16));
        }
        builder.set_sample(k, {.length = length, .loop_start = 64, .loop_length = length - 64, .volume = 64,
                               .data = data});
    }
    builder.set_orders({0, 1, 2, 3});
    for (int p = 0; p < 4; ++p) {
        for (int row = 0; row < 64; ++row) {
            for (int c = 0; c < channels; ++c) {
                if ((row + c) % 4 == 0) {
                    builder.set_note(p, row, c, 1 + (c + p) % 4, 24 + (row * 5 + c * 7 + p * 3) % 36);
                } else if (c % 2 == 1) {
                    builder.set_cell(p, row, c, 0, 0, 0x4, 0x46);
                } else {
                    builder.set_cell(p, row, c, 0, 0, 0xA, row % 8 < 4 ? 0x01 : 0x10);
                }
            }
        }
    }
    auto image = builder.build();
    return image;
}

struct Songs {
    std::vector<std::uint8_t> four = make_song(4);
    std::vector<std::uint8_t> eight = make_song(8);
};

const std::vector<std::uint8_t>& song(int channels) {
    static const Songs songs;  // built once, read by every benchmark
    return channels == 4 ? songs.four : songs.eight;
}

// Loads a fresh copy of the song into the player (the loader converts in
// place) with the mixer's operations, as the show does without a device.
std::vector<std::uint8_t> start_song(int channels) {
    std::vector<std::uint8_t> image = song(channels);
    audio::load_for_mixing(image.data());
    return image;
}

void report(benchmark::State& state, double samples_per_iteration) {
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * samples_per_iteration / audio::output_rate_default, benchmark::Counter::kIsRate);
}

// The mixer's inner loops as the benchmark's second argument asks: portable (0)
// or hand-vectorised (1).
void choose_path(benchmark::State& state) {
    audio::mixer.vector_path = state.range(1) != 0;
    if (audio::mixer.vector_path && audio::vector_kernels() == nullptr) {
        state.SkipWithError("this processor has no hand-vectorised mixer loops");
    }
}

void BM_MixBlock(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> image = start_song(channels);
    choose_path(state);
    std::array<std::int16_t, audio::buffer_samples> buffer{};
    for (int b = 0; b < 50; ++b) {
        audio::fill_buffer(buffer);  // two seconds in: every channel playing
    }
    std::array<std::int16_t, audio::tick_samples> block{};
    for (auto _ : state) {
        audio::mix_block(block);
        benchmark::DoNotOptimize(block.data());
    }
    report(state, audio::tick_samples);
}

void BM_FillBuffer(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> image = start_song(channels);
    choose_path(state);
    std::array<std::int16_t, audio::buffer_samples> buffer{};
    for (auto _ : state) {
        audio::fill_buffer(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    report(state, audio::buffer_samples);
}

BENCHMARK(BM_MixBlock)->ArgsProduct({{4, 8}, {0, 1}})->ArgNames({"channels", "vector"});
BENCHMARK(BM_FillBuffer)->ArgsProduct({{4, 8}, {0, 1}})->ArgNames({"channels", "vector"});

#ifdef MOLVAREN_HAVE_XMP
void BM_Xmp(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> image = song(channels);
    image.pop_back();
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, image.data(), static_cast<long>(image.size())) != 0) {
        state.SkipWithError("libxmp cannot load the song");
        xmp_free_context(context);
        return;
    }
    xmp_start_player(context, audio::output_rate_default, XMP_FORMAT_MONO);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    std::array<std::int16_t, audio::buffer_samples> buffer{};
    for (auto _ : state) {
        xmp_play_buffer(context, buffer.data(), static_cast<int>(sizeof buffer), 0);
        benchmark::DoNotOptimize(buffer.data());
    }
    report(state, audio::buffer_samples);
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
}
BENCHMARK(BM_Xmp)->Arg(4)->Arg(8)->ArgName("channels");
#endif

#ifdef MOLVAREN_HAVE_OPENMPT
void BM_Openmpt(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> image = song(channels);
    image.pop_back();
    openmpt_module* module = openmpt_module_create_from_memory2(image.data(), image.size(), nullptr, nullptr,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr) {
        state.SkipWithError("libopenmpt cannot load the song");
        return;
    }
    openmpt_module_set_repeat_count(module, -1);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    std::array<std::int16_t, audio::buffer_samples> buffer{};
    for (auto _ : state) {
        openmpt_module_read_mono(module, audio::output_rate_default, buffer.size(), buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    report(state, audio::buffer_samples);
    openmpt_module_destroy(module);
}
BENCHMARK(BM_Openmpt)->Arg(4)->Arg(8)->ArgName("channels");
#endif

}  // namespace

BENCHMARK_MAIN();
