#include "show/web_show.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "audio/web_audio.hpp"
#include "gfx/screen_buffer.hpp"
#include "player/player.hpp"
#include "show/data.hpp"
#include "show/rehearse.hpp"
#include "show/run_ahead.hpp"
#include "show/song_walk.hpp"
#include "show/start.hpp"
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
    SongCheck song{};                        // how the song ends
    std::vector<std::uint8_t> module_bytes;  // the module as read, for a jump's fresh start
    RunAhead ahead{};                        // the run to the start, when one was asked for
    bool ahead_reached = false;
    bool sound = false;                      // an audio context makes the sound
    bool paused = false;
    std::uint32_t paused_at = 0;             // ms, when the pause began
    std::string title;
};

WebShow web{};

constexpr char caption[] = "Molvaren by Zon & Quendrell";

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

void draw_update(std::int32_t position, std::int64_t tick) {
    web.position = position;
    web.tick = tick;
    update_timeline(position, web.clock.frame_time, web.clock.anim_advance);
    present_frame(shown_picture(), web.surface.data(), window_width);
    show_surface();
}

// A song that never reaches the show's end ends it when it ends; the frame
// clock counts ticks from the song's first row.
bool song_over() {
    return !web.song.reaches_end && web.song.end_ticks >= 0 && web.clock.frame_time >= web.song.end_ticks;
}

// The music and the frame clock go on at `now_ms` from the run ahead, and
// its pending update is drawn.
void go_on_from_ahead(double now_ms, double heard_now) {
    const RunAhead& ahead = web.ahead;
    audio::web_audio_start(player::ticks_per_second, web.sound, heard_now);
    audio::web_audio_go_on(sound_made_ahead(ahead), pending_update_sample(ahead), ahead.positions, ahead.tick,
                           heard_now);
    web.clock = clock_going_on(ahead, clock_ms(now_ms));
    draw_update(ahead.positions[static_cast<std::size_t>(ahead.tick)], ahead.tick);
}

// Starts the show afresh and runs it ahead to `start`. False when it does not get there.
bool restart_at(StartPoint start) {
    web.ahead = {};
    return restart_show(data.module_image, web.module_bytes) != 0 && run_ahead(web.ahead, start);
}

}  // namespace

extern "C" {

int molvaren_data_file_count() { return data_file_count; }

const char* molvaren_data_file_name(int index) { return data_file_name(index); }

int molvaren_load() { return molvaren_load_song(""); }

int molvaren_load_song(const char* song) {
    web = {};
    // A new load replaces the blocks of an earlier one in this instance. Its
    // sound, which reads them, stops first, and the voices are reset before
    // the new module is loaded, so nothing plays from the old one.
    audio::web_audio_stop();
    release_all_data();
    const std::string_view replaced = song != nullptr ? song : "";
    if (load_all_data("data", replaced) != 0) {
        std::puts("Problem loading datas");
        return 1;
    }
    web.song = check_song(data.module_image);
    if (!web.song.reaches_end) {
        std::fprintf(stderr, "molvaren: warning: %s\n", song_end_warning(web.song).c_str());
    }
    web.module_bytes = module_as_read(data.module_image);
    audio::web_audio_open();
    if (start_show(data.module_image) == 0) {
        std::fprintf(stderr, "molvaren: %s: %s\n", !replaced.empty() ? song : "data/tehas2.mod",
                     player::state.last_error);
        return 1;
    }
    timeline.set_grey_palette = set_grey_palette;
    set_grey_palette(plain_gain, plain_offset);
    web.surface.fill(0);
    show_surface();
    web.phase = Phase::ready;
    return 0;
}

int molvaren_run_ahead(const char* start) {
    if (web.phase != Phase::ready || web.ahead_reached) {
        return 2;
    }
    StartPoint point;
    std::string problem;
    if (!parse_start_point(start, point, problem)) {
        std::fprintf(stderr, "molvaren: #start=%s\n", problem.c_str());
        return 2;
    }
    if (!run_ahead(web.ahead, point)) {
        std::fprintf(stderr,
                     "molvaren: #start=%d:%d: the show never gets there; it ends (or plays 30 minutes) first, having "
                     "gone no further than %s\n",
                     point.order, point.row, reach_text(web.ahead.furthest).c_str());
        web.ahead = {};
        return 2;
    }
    // The ramp the run left is the one the window starts with.
    set_grey_palette(timeline.palette_gain, timeline.palette_offset);
    web.ahead_reached = true;
    return 0;
}

int molvaren_start(int sound, double now_ms, double heard_now) {
    if (web.phase != Phase::ready) {
        return 0;  // nothing loaded to play, or already started
    }
    web.sound = sound != 0;
    if (web.ahead_reached) {
        web.phase = Phase::running;
        go_on_from_ahead(now_ms, heard_now);
        web.ahead.positions = {};
        return frame_running | frame_new_picture;
    }
    audio::web_audio_start(player::ticks_per_second, web.sound, heard_now);
    web.phase = Phase::waiting;
    web.wait_start = clock_ms(now_ms);
    return frame_running;
}

double molvaren_join_sound(double timer_now, double context_now) {
    if (web.phase != Phase::waiting && web.phase != Phase::running) {
        return -1;
    }
    const std::int64_t first = audio::web_audio_join(timer_now, context_now);
    web.sound = web.sound || first >= 0;
    return static_cast<double>(first);
}

int molvaren_frame(double now_ms, double heard_now) {
    if (web.phase != Phase::waiting && web.phase != Phase::running) {
        return 0;
    }
    const std::uint32_t now = clock_ms(now_ms);
    if (web.paused) {
        // The picture holds; only the end is looked at.
        if (web.end_requested) {
            web.phase = Phase::ended;
            audio::web_audio_stop();
            return 0;
        }
        return frame_running;
    }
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
        draw_update(heard.position, heard.tick);
        result |= frame_new_picture;
    }
    // Escape, a click, the last scene or the song's end: this picture is the last one.
    if (web.end_requested || timeline.end_requested || song_over()) {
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

int molvaren_pause(double now_ms, double heard_now) {
    if (web.phase != Phase::running && web.phase != Phase::waiting) {
        return -1;
    }
    const std::uint32_t now = clock_ms(now_ms);
    if (!web.paused) {
        audio::web_audio_pause(heard_now);
        web.paused_at = now;
    } else {
        // The frame clock takes up where it stopped, as the sound does.
        web.clock.clock_start += now - web.paused_at;
        web.wait_start += now - web.paused_at;
        audio::web_audio_go_on_after_pause(heard_now);
    }
    web.paused = !web.paused;
    return web.paused ? 1 : 0;
}

int molvaren_jump(int step, double now_ms, double heard_now) {
    if (web.phase != Phase::running && web.phase != Phase::waiting) {
        return -1;
    }
    const std::int32_t from = std::max(web.position, 0);
    if (step > 0 && scene_at(from) == scene_count - 1) {
        return 0;
    }
    const StartPoint target = scene_jump(from, step);
    audio::web_audio_stop();
    int jumped = 1;
    if (!restart_at(target)) {
        std::fprintf(stderr, "molvaren: scene %d starts at order %d, row %d, where the song never gets; staying at "
                             "%s\n",
                     scene_at(target.order * 100 + target.row) + 1, target.order, target.row,
                     reach_text(from).c_str());
        jumped = 0;
        if (!restart_at({from / 100, from % 100})) {
            std::fprintf(stderr, "molvaren: the show cannot get back to %s\n", reach_text(from).c_str());
            web.phase = Phase::ended;
            return -1;
        }
    }
    set_grey_palette(timeline.palette_gain, timeline.palette_offset);
    web.phase = Phase::running;
    go_on_from_ahead(now_ms, heard_now);
    web.ahead.positions = {};
    if (web.paused) {
        audio::web_audio_pause(heard_now);
        web.paused_at = clock_ms(now_ms);
    }
    return jumped;
}

const char* molvaren_title() {
    web.title = rehearsal_title(caption, web.position, web.paused);
    return web.title.c_str();
}

const std::uint8_t* molvaren_pixels() { return web.pixels.data(); }

std::int32_t molvaren_position() { return web.position; }

double molvaren_tick() { return static_cast<double>(web.tick); }

std::int32_t molvaren_made_position() { return player::pt_position(); }

const std::uint8_t* molvaren_shown_screen() { return shown_picture().data(); }

int molvaren_palette_gain() { return timeline.palette_gain; }

int molvaren_palette_offset() { return timeline.palette_offset; }

}  // extern "C"

}  // namespace show
