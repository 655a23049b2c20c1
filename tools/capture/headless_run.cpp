#include "capture/headless_run.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "player/player.hpp"
#include "show/data.hpp"
#include "show/start.hpp"
#include "show/timeline.hpp"

namespace tool {

namespace {

constexpr double buffer_budget_ms = 1000.0 * audio::buffer_samples / audio::output_rate_default;  // 46.4 ms

// The run whose ticks the fill routine's tick observer logs.
HeadlessRun* logged_run = nullptr;

void log_tick() { logged_run->positions.push_back(player::pt_position()); }

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

// One device buffer through the show's fill routine, timed, and into the WAV.
// The time is taken twice: on the wall clock, and as this thread's processor
// time, which leaves out the time other programs held the processor.
void fill_next_buffer(HeadlessRun& run) {
    std::array<std::int16_t, audio::buffer_samples> buffer{};
    const double cpu_start = thread_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    audio::fill_buffer(buffer);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const double cpu_took = thread_cpu_ms() - cpu_start;
    run.wall_ms.push_back(took.count());
    run.cpu_ms.push_back(cpu_took);
    write_wav(run.sound, buffer);
}

// Runs the fill routine until tick `tick` has begun.
void run_until_tick(HeadlessRun& run, std::int64_t tick) {
    while (static_cast<std::int64_t>(run.positions.size()) <= tick) {
        fill_next_buffer(run);
    }
}

}  // namespace

namespace {

// The show's start-up to the start of the music: the data, the tables, the
// module, the per-tick log.
bool load_headless(HeadlessRun& run, const std::string& data_dir, const char* command) {
    const int failures = show::load_all_data(data_dir);
    if (failures != 0) {
        std::fprintf(stderr, "%s: %d of the 11 data files in %s could not be loaded (reasons above)\n", command,
                     failures, data_dir.c_str());
        return false;
    }
    // The sound without a device, as the show makes it when it finds none.
    audio::install_mixer_driver(audio::output_rate_default);
    if (show::start_show(show::data.module_image) == 0) {
        std::fprintf(stderr, "%s: %s/%s: %s\n", command, data_dir.c_str(), assets::module_file,
                     player::state.last_error);
        return false;
    }
    audio::output.tick_rate = player::ticks_per_second;
    logged_run = &run;
    audio::output.tick_observer = log_tick;
    run.positions.reserve(static_cast<std::size_t>(player::longest_song_ticks) + 8);
    run.wall_ms.reserve(static_cast<std::size_t>(player::longest_song_ticks));
    run.cpu_ms.reserve(static_cast<std::size_t>(player::longest_song_ticks));
    return true;
}

}  // namespace

bool start_headless_at(HeadlessRun& run, const std::string& data_dir, const char* command, show::StartPoint start,
                       bool& reached, std::vector<std::int16_t>& pending_sound, std::int32_t& furthest) {
    if (!load_headless(run, data_dir, command)) {
        return false;
    }
    show::RunAhead ahead;
    reached = show::run_ahead(ahead, start);
    furthest = ahead.furthest;
    if (reached) {
        run.tick = ahead.tick;
        run.clock = ahead.clock;
        run.updates = ahead.updates;
        run.positions = std::move(ahead.positions);
        const std::int64_t first = ahead.samples - audio::buffer_samples;
        const auto from = static_cast<std::size_t>(update_sample(run) - first);
        pending_sound.assign(ahead.last_buffer.begin() + static_cast<std::ptrdiff_t>(from), ahead.last_buffer.end());
    }
    return true;
}

bool start_headless(HeadlessRun& run, const std::string& data_dir, const char* command) {
    if (!load_headless(run, data_dir, command)) {
        return false;
    }
    // The start-up wait: the clock starts at the tick that begins the first row.
    for (std::int64_t k = 0; k < player::longest_song_ticks; ++k) {
        run_until_tick(run, k);
        const auto waited_ms = static_cast<std::uint32_t>(k * player::tick_ms);
        if (show::start_wait_over(run.positions[static_cast<std::size_t>(k)], waited_ms)) {
            run.tick = k;
            run.clock = {static_cast<std::uint32_t>(k * player::tick_ms), 0, 0, 0};
            return true;
        }
    }
    std::fprintf(stderr, "%s: the song never started its first row\n", command);
    return false;
}

bool next_update(HeadlessRun& run, const char* command) {
    if (show::timeline.end_requested) {
        return false;
    }
    do {
        ++run.tick;
        if (run.tick >= player::longest_song_ticks) {
            std::fprintf(stderr, "\n%s: the song did not reach position %d within 30 minutes (last position %d)\n",
                         command, show::end_position, run.position);
            return false;
        }
    } while (!show::tick_frame_clock(run.clock, static_cast<std::uint32_t>(run.tick * player::tick_ms)));
    run_until_tick(run, run.tick);
    return true;
}

Update draw_update(HeadlessRun& run) {
    run.position = run.positions[static_cast<std::size_t>(run.tick)];
    show::update_timeline(run.position, run.clock.frame_time, run.clock.anim_advance);
    const bool aux = &show::shown_picture() == &show::screens.aux_screen;
    return {run.updates++, run.position, run.clock.frame_time, run.clock.anim_advance, aux,
            show::timeline.palette_gain, show::timeline.palette_offset};
}

bool show_ended() { return show::timeline.end_requested; }

// On a busy machine the wall clock also counts the time other programs held
// the processor, and the processor-time clock of a virtual machine can run
// ahead of the wall clock; the lesser of the two is the closer to the work
// done, and its worst over the whole song is the figure that matters.
void report_fill_times(const HeadlessRun& run, const char* command) {
    const std::size_t calls = run.cpu_ms.size();
    if (calls == 0) {
        return;
    }
    std::vector<double> least(calls);
    for (std::size_t i = 0; i < calls; ++i) {
        least[i] = std::min(run.wall_ms[i], run.cpu_ms[i]);
    }
    const auto worst = std::max_element(least.begin(), least.end());
    const double worst_ms = *worst;
    const std::ptrdiff_t worst_call = worst - least.begin();
    std::sort(least.begin(), least.end());
    std::fprintf(stderr,
                 "%s: audio fill over %zu buffers: worst %.3f ms (buffer %td), %.2f %% of the %.1f ms a buffer "
                 "lasts; 99.9th percentile %.3f ms, median %.4f ms; worst on the wall clock alone %.3f ms, in "
                 "processor time alone %.3f ms\n",
                 command, calls, worst_ms, worst_call, 100.0 * worst_ms / buffer_budget_ms, buffer_budget_ms,
                 least[calls * 999 / 1000], least[calls / 2],
                 *std::max_element(run.wall_ms.begin(), run.wall_ms.end()),
                 *std::max_element(run.cpu_ms.begin(), run.cpu_ms.end()));
}

}  // namespace tool
