#include "show/web_show.hpp"

#include <array>
#include <cstdio>

#include "audio/web_audio.hpp"
#include "gfx/screen_buffer.hpp"
#include "player/player.hpp"
#include "show/data.hpp"
#include "show/tables.hpp"
#include "show/timeline.hpp"

namespace show {

namespace {

enum class Phase { loading, ready, waiting, running, ended };

struct WebShow {
    Phase phase = Phase::loading;
    bool end_requested = false;  // by input since the last pass
    std::uint32_t wait_start = 0;  // ms, when the start-up wait began
    FrameClock clock{};
    std::int32_t position = position_before_first_tick;  // at the latest update
    std::int64_t tick = -1;                              // at the latest update
    GreyPalette palette{};
    std::array<std::uint8_t, window_pixels> surface{};  // palette indices, as the desktop's window holds them
    std::array<std::uint8_t, window_pixels * rgba_bytes> pixels{};
};

WebShow web{};

constexpr std::uint8_t opaque = 255;

// The surface through the palette into the page's pixels.
void show_surface() {
    for (int i = 0; i < window_pixels; ++i) {
        const PaletteEntry& entry = web.palette[web.surface[static_cast<std::size_t>(i)]];
        std::uint8_t* pixel = web.pixels.data() + static_cast<std::ptrdiff_t>(i) * rgba_bytes;
        pixel[0] = entry.r;
        pixel[1] = entry.g;
        pixel[2] = entry.b;
        pixel[3] = opaque;
    }
}

void set_grey_palette(int gain, int offset) { fill_grey_ramp(web.palette, gain, offset); }

// The milliseconds of the page's clock as the frame clock counts them.
std::uint32_t clock_ms(double now_ms) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now_ms)); }

}  // namespace

extern "C" {

int molvaren_data_file_count() { return data_file_count; }

const char* molvaren_data_file_name(int index) { return data_file_name(index); }

int molvaren_load() {
    web = {};
    // A new load replaces the blocks of an earlier one in this instance. Its
    // sound, which reads them, stops first, and the voices are reset before
    // the new module is loaded, so nothing plays from the old one.
    audio::web_audio_stop();
    release_all_data();
    if (load_all_data() != 0) {
        std::puts("Problem loading datas");
        return 1;
    }
    build_tables();
    audio::web_audio_open();
    if (player::pt_load(data.module_image.bytes) == 0) {
        std::fprintf(stderr, "molvaren: data/%s: %s\n", module_file, player::state.last_error);
        return 1;
    }
    timeline.set_grey_palette = set_grey_palette;
    set_grey_palette(plain_gain, plain_offset);
    web.surface.fill(0);
    show_surface();
    web.phase = Phase::ready;
    return 0;
}

void molvaren_start(int sound, double now_ms, double heard_now) {
    if (web.phase != Phase::ready) {
        return;  // nothing loaded to play, or already started
    }
    audio::web_audio_start(player::ticks_per_second, sound != 0, heard_now);
    web.phase = Phase::waiting;
    web.wait_start = clock_ms(now_ms);
}

double molvaren_join_sound(double timer_now, double context_now) {
    if (web.phase != Phase::waiting && web.phase != Phase::running) {
        return -1;
    }
    return static_cast<double>(audio::web_audio_join(timer_now, context_now));
}

int molvaren_frame(double now_ms, double heard_now) {
    if (web.phase != Phase::waiting && web.phase != Phase::running) {
        return 0;
    }
    const std::uint32_t now = clock_ms(now_ms);
    audio::web_audio_pump(heard_now);
    const audio::HeardTick heard = audio::heard_tick(heard_now);
    if (web.phase == Phase::waiting) {
        if (!start_wait_over(heard.position, now - web.wait_start) && !web.end_requested) {
            return frame_running;
        }
        web.phase = Phase::running;
        web.clock = {now, 0, 0, 0};
    }
    int result = frame_running;
    if (tick_frame_clock(web.clock, now)) {
        web.position = heard.position;
        web.tick = heard.tick;
        update_timeline(heard.position, web.clock.frame_time, web.clock.anim_advance);
        present_frame(shown_picture(), web.surface.data(), window_width);
        show_surface();
        result |= frame_new_picture;
    }
    // Escape, a click or the last scene: this picture is the last one.
    if (web.end_requested || timeline.end_requested) {
        web.phase = Phase::ended;
        audio::web_audio_stop();
        result &= ~frame_running;
    }
    return result;
}

void molvaren_key_down(int escape) {
    web.end_requested = event_ends_show(event_key_down, escape != 0 ? key_escape : 0) || web.end_requested;
}

void molvaren_button_down() { web.end_requested = event_ends_show(event_mouse_button_down, 0) || web.end_requested; }

const std::uint8_t* molvaren_pixels() { return web.pixels.data(); }

std::int32_t molvaren_position() { return web.position; }

double molvaren_tick() { return static_cast<double>(web.tick); }

std::int32_t molvaren_made_position() { return player::pt_position(); }

const std::uint8_t* molvaren_shown_screen() { return shown_picture().data(); }

int molvaren_palette_gain() { return timeline.palette_gain; }

int molvaren_palette_offset() { return timeline.palette_offset; }

}  // extern "C"

}  // namespace show
