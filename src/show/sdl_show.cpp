// The show's main routine on SDL 1.2: start-up, the main loop, input, the
// window with its palette, and the signals that end the show. Everything it
// computes (presentation, ramps, clock, input rule) lives in present.cpp.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/sdl_audio.hpp"
#include "gfx/screen_buffer.hpp"
#include "player/player.hpp"
#include "show/data.hpp"
#include "show/present.hpp"
#include "show/rehearse.hpp"
#include "show/show.hpp"
#include "show/song_walk.hpp"
#include "show/start.hpp"
#include "show/timeline.hpp"
#include "show/window_scale.hpp"

namespace show {

namespace {

static_assert(SDL_KEYDOWN == event_key_down);
static_assert(SDL_MOUSEBUTTONDOWN == event_mouse_button_down);
static_assert(SDLK_ESCAPE == key_escape);

constexpr Uint32 init_flags = SDL_INIT_AUDIO | SDL_INIT_VIDEO;
static_assert(init_flags == 0x30);
constexpr Uint32 video_flags = SDL_HWSURFACE | SDL_DOUBLEBUF;  // windowed
static_assert(video_flags == 0x40000001);
constexpr char caption[] = "Molvaren by Zon & Quendrell";
constexpr std::string_view offscreen_driver = "offscreen";  // the media library's fallback without a display

// The media library's SDL 1.2 layer takes these settings from the
// environment: vertical sync and the scale method when it starts, the window
// scale when the window opens. A value the user has set is kept.
constexpr char sync_to_vblank[] = "SDL12COMPAT_SYNC_TO_VBLANK";
constexpr char scale_method[] = "SDL12COMPAT_SCALE_METHOD";
constexpr char window_scaling[] = "SDL12COMPAT_WINDOW_SCALING";

struct Driver {
    SDL_Surface* surface;
    GreyPalette grey_palette;
    std::array<SDL_Color, 256> colours;
};

Driver driver{};

// Set by SIGINT and SIGTERM; the main loop ends the show cleanly when it
// sees it. Lock-free, so the handler may store into it.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void on_stop_signal(int number) { stop_signal.store(number); }

// Installed before the media library starts, which then leaves these two
// signals to us instead of turning them into a close request (ignored).
void install_stop_handlers() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stop_requested() { return stop_signal.load() != 0; }

void report_sdl_failure(const char* what) { std::fprintf(stderr, "molvaren: %s: %s\n", what, SDL_GetError()); }

void use_unless_set(const char* name, const char* value) { setenv(name, value, 0); }

// SDL_Flip waits for the display's vertical blank, so the loop, which never
// sleeps, runs at the display's rate instead of keeping a core busy; and a
// scaled window keeps its pixels sharp.
void prepare_display_settings() {
    use_unless_set(sync_to_vblank, "1");
    use_unless_set(scale_method, "nearest");
}

// The window opens at the largest whole scale that fits comfortably on the
// desktop; the surface stays 640 x 480. Needs the video part started.
void choose_window_scale() {
    if (std::getenv(window_scaling) != nullptr) {
        return;
    }
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int scale = info != nullptr ? window_scale_for(info->current_w, info->current_h) : 1;
    if (scale > 1) {
        std::array<char, 16> text{};
        std::snprintf(text.data(), text.size(), "%d", scale);
        use_unless_set(window_scaling, text.data());
    }
}

// Fills the show's palette with a grey ramp and makes it the surface's
// logical and physical palette. The physical one is what reaches the window;
// the result is 0 or 1 on success depending on the build, so it is not taken
// as an error.
void set_grey_palette(SDL_Surface* surface, int gain, int offset) {
    fill_grey_ramp(driver.grey_palette, gain, offset);
    for (std::size_t i = 0; i < driver.colours.size(); ++i) {
        const PaletteEntry& entry = driver.grey_palette[i];
        driver.colours[i] = SDL_Color{entry.r, entry.g, entry.b, entry.unused};
    }
    SDL_SetPalette(surface, SDL_LOGPAL | SDL_PHYSPAL, driver.colours.data(), 0,
                   static_cast<int>(driver.colours.size()));
}

// The timeline's palette switches reach the window through this.
void switch_window_palette(int gain, int offset) { set_grey_palette(driver.surface, gain, offset); }

// Clears all of the surface, the bars included, once at start.
bool clear_surface(SDL_Surface* surface) {
    if (SDL_LockSurface(surface) != 0) {
        report_sdl_failure("cannot lock the window surface");
        return false;
    }
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (int row = 0; row < window_height; ++row) {
        std::fill_n(pixels + row * surface->pitch, window_width, std::uint8_t{0});
    }
    SDL_UnlockSurface(surface);
    return true;
}

bool present(SDL_Surface* surface, const gfx::ScreenBuffer& screen) {
    if (SDL_LockSurface(surface) != 0) {
        report_sdl_failure("cannot lock the window surface");
        return false;
    }
    present_frame(screen, static_cast<std::uint8_t*>(surface->pixels), surface->pitch);
    SDL_UnlockSurface(surface);
    SDL_Flip(surface);
    return true;
}

// What one pass over the events asked for.
struct Input {
    bool ends = false;          // Escape or a mouse button
    bool toggle_pause = false;  // Space, an odd number of times
    int jump = 0;               // scene ranges to move: Right +1, Left -1 each
};

// Escape or any mouse button ends the show; when rehearsing, Space, Right and
// Left are taken too. Every other event, the close button included, is taken
// and dropped.
Input drain_events(bool rehearse) {
    Input input;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        const int key = event.type == SDL_KEYDOWN ? static_cast<int>(event.key.keysym.sym) : 0;
        input.ends = event_ends_show(event.type, key) || input.ends;
        if (!rehearse || event.type != SDL_KEYDOWN) {
            continue;
        }
        if (key == SDLK_SPACE) {
            input.toggle_pause = !input.toggle_pause;
        } else if (key == SDLK_RIGHT) {
            ++input.jump;
        } else if (key == SDLK_LEFT) {
            --input.jump;
        }
    }
    return input;
}

// Opens the window and readies it: caption, hidden pointer, a black surface
// and the plain ramp. nullptr (with the reason reported) when it cannot.
SDL_Surface* open_window() {
    choose_window_scale();
    SDL_Surface* surface = SDL_SetVideoMode(window_width, window_height, window_depth, video_flags);
    if (surface == nullptr) {
        report_sdl_failure("cannot open the 640x480 8-bit window");
        return nullptr;
    }
    if (surface->format->BitsPerPixel != window_depth || surface->w != window_width ||
        surface->h != window_height) {
        std::fprintf(stderr, "molvaren: the window came out %dx%d at %d bits, not 640x480 at 8 bits\n", surface->w,
                     surface->h, surface->format->BitsPerPixel);
        return nullptr;
    }
    SDL_WM_SetCaption(caption, nullptr);
    SDL_ShowCursor(SDL_DISABLE);
    if (!clear_surface(surface)) {
        return nullptr;
    }
    set_grey_palette(surface, plain_gain, plain_offset);
    return surface;
}

// With no display the media library falls back to drawing off screen: the
// show would play its music with nothing to see. Says so instead.
bool display_found() {
    std::array<char, 32> name{};
    if (SDL_VideoDriverName(name.data(), static_cast<int>(name.size())) != nullptr &&
        std::string_view(name.data()) == offscreen_driver) {
        const char* x_display = std::getenv("DISPLAY");
        const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
        if (x_display != nullptr && *x_display != '\0') {
            // DISPLAY is set, but nothing answered there.
            std::fprintf(stderr, "molvaren: no display to open the window on: tried %s (DISPLAY)%s%s%s, where no "
                                 "display server answered (the media library would draw off screen); start one "
                                 "there or set DISPLAY to one that runs\n",
                         x_display, wayland_display != nullptr ? " and " : "",
                         wayland_display != nullptr ? wayland_display : "",
                         wayland_display != nullptr ? " (WAYLAND_DISPLAY)" : "");
        } else {
            std::fprintf(stderr, "molvaren: no display to open the window on (DISPLAY is not set, and the media "
                                 "library found none and would draw off screen); run it in a desktop session or "
                                 "set DISPLAY\n");
        }
        return false;
    }
    return true;
}

int fail_after_start() {
    audio::pt_stop();
    SDL_Quit();
    return 1;
}

// Spins, without sleeping, until the player has started the song's first
// row; a stop signal ends the wait too. False when stopped.
bool wait_for_song() {
    const std::uint32_t wait_start = SDL_GetTicks();
    while (!start_wait_over(player::pt_position(), SDL_GetTicks() - wait_start)) {
        if (stop_requested()) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// Runs the show ahead to the start asked for, before the window opens. False
// (said on standard error) when the show never gets there.
bool run_ahead_to_start(const ShowOptions& options, RunAhead& ahead, std::uint32_t& ahead_ms) {
    const std::uint32_t began = SDL_GetTicks();
    if (!run_ahead(ahead, options.start)) {
        std::fprintf(stderr,
                     "molvaren: --start %d:%d: the show never gets there; it ends (or plays 30 minutes) first, having "
                     "gone no further than %s\n",
                     options.start.order, options.start.row, reach_text(ahead.furthest).c_str());
        return false;
    }
    ahead_ms = SDL_GetTicks() - began;
    return true;
}

// The frame clock and the scenes go on from the run ahead's pending update,
// which is drawn now.
FrameClock go_on_from(const RunAhead& ahead) {
    FrameClock clock = ahead.clock;
    const auto simulated_ms = static_cast<std::uint32_t>(ahead.tick * player::tick_ms) - ahead.clock.clock_start;
    clock.clock_start = SDL_GetTicks() - simulated_ms;
    update_timeline(ahead.positions[static_cast<std::size_t>(ahead.tick)], clock.frame_time, clock.anim_advance);
    return clock;
}

// While paused the loop looks at the keys this often and draws nothing new.
constexpr Uint32 paused_wait_ms = 10;

// Where a rehearsal stands.
struct Rehearsal {
    bool paused = false;
    Uint32 paused_at = 0;        // SDL_GetTicks when the pause began
    std::int32_t position = -1;  // the song position of the latest update
    std::string title;           // the window's title as last set
    std::int32_t titled_position = -1;  // the position and pause the title shows
    bool titled_paused = false;
};

// Space: the sound holds, and the frame clock with it, so that both take up
// again where they stopped.
void toggle_pause(Rehearsal& rehearsal, FrameClock& clock) {
    if (!rehearsal.paused) {
        audio::pt_pause();
        rehearsal.paused_at = SDL_GetTicks();
    } else {
        clock.clock_start += SDL_GetTicks() - rehearsal.paused_at;
        audio::pt_start(player::ticks_per_second);
    }
    rehearsal.paused = !rehearsal.paused;
}

// Starts the show afresh and runs it ahead to `start`, with the window's
// palette left alone until it gets there. False when it does not.
bool restart_at(StartPoint start, const std::vector<std::uint8_t>& module_bytes, RunAhead& ahead) {
    timeline.set_grey_palette = nullptr;
    const bool reached =
        restart_show(data.module_image, module_bytes) != 0 && run_ahead(ahead, start);
    timeline.set_grey_palette = switch_window_palette;
    return reached;
}

// Right and Left: the show, started afresh and run ahead exactly as --start
// does, goes on from the first update of the scene range `step` ranges on
// from the one showing (none past the last; Left in the first starts it
// again). A song that never gets there stays where it was, and says so. A
// pause goes on. False when the show cannot be started again at all.
bool jump_scenes(Rehearsal& rehearsal, int step, const std::vector<std::uint8_t>& module_bytes, FrameClock& clock) {
    const std::int32_t from = std::max(rehearsal.position, 0);
    if (step > 0 && scene_at(from) == scene_count - 1) {
        return true;
    }
    const StartPoint target = scene_jump(from, step);
    if (!rehearsal.paused) {
        audio::pt_pause();
    }
    RunAhead ahead;
    if (!restart_at(target, module_bytes, ahead)) {
        std::fprintf(stderr, "molvaren: scene %d starts at order %d, row %d, where the song never gets; staying at "
                             "%s\n",
                     scene_at(target.order * 100 + target.row) + 1, target.order, target.row,
                     reach_text(from).c_str());
        ahead = {};
        if (!restart_at({from / 100, from % 100}, module_bytes, ahead)) {
            std::fprintf(stderr, "molvaren: the show cannot get back to %s\n", reach_text(from).c_str());
            return false;
        }
    }
    switch_window_palette(timeline.palette_gain, timeline.palette_offset);
    clock = go_on_from(ahead);
    rehearsal.position = ahead.positions[static_cast<std::size_t>(ahead.tick)];
    if (rehearsal.paused) {
        rehearsal.paused_at = SDL_GetTicks();
    } else {
        audio::pt_start(player::ticks_per_second);
    }
    return true;
}

// The title says where the show is, once it has drawn its first update.
void show_rehearsal_title(Rehearsal& rehearsal) {
    // Called at every presentation: the title is made again only when what
    // it shows has changed.
    if (rehearsal.position < 0 ||
        (rehearsal.position == rehearsal.titled_position && rehearsal.paused == rehearsal.titled_paused)) {
        return;
    }
    rehearsal.titled_position = rehearsal.position;
    rehearsal.titled_paused = rehearsal.paused;
    std::string title = rehearsal_title(caption, rehearsal.position, rehearsal.paused);
    if (title != rehearsal.title) {
        rehearsal.title = std::move(title);
        SDL_WM_SetCaption(rehearsal.title.c_str(), nullptr);
    }
}

}  // namespace

int run_show(const ShowOptions& options) {
    if (const int failures = load_all_data(options.data_dir, options.song); failures != 0) {
        if (options.song.empty() || failures > 1 || data.module_image.bytes != nullptr) {
            std::fprintf(stderr, "molvaren: make the data set with \"molvaren-tool make-data %s\" (the tool is "
                                 "built beside the show; it writes all eleven files)\n",
                         options.data_dir.c_str());
        }
        std::puts("Problem loading datas");
        return 1;
    }

    // A song that never reaches the show's end plays to its own end.
    const SongCheck song = check_song(data.module_image);
    if (!song.reaches_end) {
        std::fprintf(stderr, "molvaren: warning: %s\n", song_end_warning(song).c_str());
    }

    install_stop_handlers();
    prepare_display_settings();
    if (SDL_Init(init_flags) != 0) {
        report_sdl_failure("cannot start the media library");
        return fail_after_start();
    }
    if (!display_found()) {
        return fail_after_start();
    }
    // Without a sound device the player is clocked from a timer instead and
    // the show goes on silently (said on standard error).
    audio::pt_init();
    // The patterns as read, before the player converts them in place: each
    // rehearsal jump starts the show afresh from them.
    const std::vector<std::uint8_t> module_bytes =
        options.rehearse ? module_as_read(data.module_image) : std::vector<std::uint8_t>{};
    if (start_show(data.module_image) == 0) {
        std::fprintf(stderr, "molvaren: %s: %s\n",
                     options.song.empty() ? (options.data_dir + "/tehas2.mod").c_str() : options.song.c_str(),
                     player::state.last_error);
        return fail_after_start();
    }
    RunAhead ahead;
    std::uint32_t ahead_ms = 0;
    if (options.start_given && !run_ahead_to_start(options, ahead, ahead_ms)) {
        audio::pt_stop();
        SDL_Quit();
        return 2;
    }
    SDL_Surface* surface = open_window();
    if (surface == nullptr) {
        return fail_after_start();
    }
    driver.surface = surface;
    timeline.set_grey_palette = switch_window_palette;
    switch_window_palette(timeline.palette_gain, timeline.palette_offset);  // as the run ahead left it
    audio::pt_start(player::ticks_per_second);

    bool end_requested = false;
    FrameClock clock{};
    Rehearsal rehearsal;
    if (options.start_given) {
        // The clock goes on from the run ahead's: its pending update is now.
        clock = go_on_from(ahead);
        rehearsal.position = ahead.positions[static_cast<std::size_t>(ahead.tick)];
    } else {
        end_requested = !wait_for_song();
        clock = {SDL_GetTicks(), 0, 0, 0};
    }
    while (true) {
        const Input input = drain_events(options.rehearse);
        end_requested = input.ends || end_requested;
        end_requested = stop_requested() || end_requested;
        if (input.toggle_pause) {
            toggle_pause(rehearsal, clock);
        }
        if (input.jump != 0 && !jump_scenes(rehearsal, input.jump, module_bytes, clock)) {
            return fail_after_start();
        }
        if (rehearsal.paused) {
            SDL_Delay(paused_wait_ms);
        } else if (tick_frame_clock(clock, SDL_GetTicks())) {
            rehearsal.position = player::pt_position();
            update_timeline(rehearsal.position, clock.frame_time, clock.anim_advance);
            // The frame clock counts ticks from the song's first row.
            end_requested = (!song.reaches_end && song.end_ticks >= 0 && clock.frame_time >= song.end_ticks) ||
                            end_requested;
        }
        // Escape, a click or the last scene: this picture is the last one.
        if (options.rehearse) {
            show_rehearsal_title(rehearsal);
        }
        if (!present(surface, shown_picture())) {
            return fail_after_start();
        }
        if (options.start_given && !ahead.positions.empty()) {
            // SDL_GetTicks counts from the media library's start.
            std::fprintf(stderr, "molvaren: started at %s after %lld scene updates run ahead in %u ms; first frame "
                                 "%u ms after the media library started\n",
                         reach_text(ahead.positions[static_cast<std::size_t>(ahead.tick)]).c_str(),
                         static_cast<long long>(ahead.updates), ahead_ms, SDL_GetTicks());
            ahead.positions = {};
        }
        if (end_requested || timeline.end_requested) {
            break;
        }
    }
    audio::pt_stop();
    SDL_Quit();
    return 0;
}

}  // namespace show
