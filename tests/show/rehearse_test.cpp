// A rehearsal jump starts the show afresh and runs it ahead: after a whole
// show has left every part of it (the random sequence, the player, the
// mixer, the scenes, the trail, the palette) somewhere else, each jump must
// still give, update for update and sample for sample, what the show gives
// there when run from its start in a fresh process. The scene ranges the
// jumps aim at are the score's, as `molvaren-tool scenes` prints them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/output.hpp"
#include "player/player.hpp"
#include "show/data.hpp"
#include "show/present.hpp"
#include "show/rehearse.hpp"
#include "show/run_ahead.hpp"
#include "show/tables.hpp"
#include "show/timeline.hpp"

namespace {

namespace fs = std::filesystem;

// What one update showed: the picture's visible pixels and the ramp.
struct Shown {
    std::uint64_t hash;
    int gain, offset;
    std::int32_t position;
    bool operator==(const Shown&) const = default;
};

// A show played on from a run ahead's pending update.
struct Played {
    std::vector<std::int32_t> positions;  // after each tick
    std::int64_t tick = 0;
    show::FrameClock clock{};
    std::int64_t first_update = 0;  // the index of shown[0] in the whole show
    std::vector<Shown> shown;
    std::int64_t first_sample = 0;  // where sound[0] lies in the whole show's sound
    std::vector<std::int16_t> sound;
};

Played* logged = nullptr;
void log_tick() { logged->positions.push_back(player::pt_position()); }

std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t hash = 1469598103934665603u;
    for (std::size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211u;
    }
    return hash;
}

void draw(Played& run) {
    const std::int32_t position = run.positions[static_cast<std::size_t>(run.tick)];
    show::update_timeline(position, run.clock.frame_time, run.clock.anim_advance);
    run.shown.push_back({fnv1a(show::shown_picture().data(), gfx::visible_bytes), show::timeline.palette_gain,
                         show::timeline.palette_offset, position});
}

// Draws the run ahead's pending update and up to `count` - 1 more, as the
// offline capture does: an update every two 20 ms periods of simulated time,
// each seeing the position of the tick that began at or before it.
Played play_on(const show::RunAhead& ahead, std::int64_t count) {
    Played run;
    run.positions = ahead.positions;
    run.tick = ahead.tick;
    run.clock = ahead.clock;
    run.first_update = ahead.updates;
    run.first_sample = ahead.samples - audio::buffer_samples;
    run.sound.assign(ahead.last_buffer.begin(), ahead.last_buffer.end());
    logged = &run;
    audio::output.tick_observer = log_tick;
    audio::output.tick_rate = player::ticks_per_second;
    draw(run);
    while (static_cast<std::int64_t>(run.shown.size()) < count && !show::timeline.end_requested) {
        do {
            ++run.tick;
        } while (!show::tick_frame_clock(run.clock, static_cast<std::uint32_t>(run.tick * player::tick_ms)));
        while (static_cast<std::int64_t>(run.positions.size()) <= run.tick) {
            std::array<std::int16_t, audio::buffer_samples> buffer{};
            audio::fill_buffer(buffer);
            run.sound.insert(run.sound.end(), buffer.begin(), buffer.end());
        }
        draw(run);
    }
    audio::output.tick_observer = nullptr;
    logged = nullptr;
    return run;
}

TEST(Rehearsal, EveryJumpGivesTheWholeShowsUpdatesAndSoundFromThere) {
    const fs::path work = fs::temp_directory_path() / ("molvaren_rehearse_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string make = std::string("\"") + MOLVAREN_BINARY_DIR + "/molvaren-tool\" make-data \"" +
                             (work / "data").string() + "\" >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_EQ(show::load_all_data((work / "data").string()), 0);
    show::build_tables();
    const std::vector<std::uint8_t> as_read = show::module_as_read(show::data.module_image);

    // The whole show, as a fresh process starts it (the reference).
    audio::install_mixer_driver(audio::output_rate_default);
    audio::prepare_voices();
    ASSERT_EQ(player::pt_load(show::data.module_image.bytes), 1);
    show::RunAhead from_top;
    ASSERT_TRUE(show::run_ahead(from_top, {0, 0}));
    const Played whole = play_on(from_top, 1'000'000);
    ASSERT_TRUE(show::timeline.end_requested);
    ASSERT_GE(whole.shown.back().position, show::end_position);

    // Jumps in an order that leaves the state of later scenes behind for
    // earlier ones; each to the first update of a scene range.
    const std::int32_t jumps[] = {2000, 1200, 800, 348, 1600, 2400};
    for (const std::int32_t target : jumps) {
        SCOPED_TRACE("jump to position " + std::to_string(target));
        const show::StartPoint start = show::scene_jump(target, 0);
        ASSERT_EQ(start.order * 100 + start.row, target);
        ASSERT_EQ(show::restart_show(show::data.module_image, as_read), 1);
        show::RunAhead ahead;
        ASSERT_TRUE(show::run_ahead(ahead, start));
        const Played jumped = play_on(ahead, 150);
        ASSERT_GE(jumped.shown.front().position, target);
        ASSERT_LE(jumped.first_update + static_cast<std::int64_t>(jumped.shown.size()),
                  static_cast<std::int64_t>(whole.shown.size()));
        for (std::size_t i = 0; i < jumped.shown.size(); ++i) {
            const Shown& a = jumped.shown[i];
            const Shown& b = whole.shown[static_cast<std::size_t>(jumped.first_update) + i];
            ASSERT_TRUE(a == b) << "update " << jumped.first_update + static_cast<std::int64_t>(i) << " at position "
                                << a.position << " (whole show: " << b.position << ")";
        }
        const auto from = static_cast<std::size_t>(jumped.first_sample - whole.first_sample);
        ASSERT_LE(from + jumped.sound.size(), whole.sound.size());
        EXPECT_TRUE(std::equal(jumped.sound.begin(), jumped.sound.end(), whole.sound.begin() + static_cast<long>(from)))
            << "the sound differs";
    }
    show::release_all_data();
    fs::remove_all(work);
}

// The scene ranges, from the score as the README's table gives them.
TEST(Rehearsal, JumpsGoToTheNextAndThePreviousSceneRange) {
    struct Case {
        std::int32_t position;
        int step;
        std::int32_t order, row;
    };
    const Case cases[] = {
        {-37, 1, 3, 48},  {0, 1, 3, 48},    {347, 1, 3, 48},   {348, 1, 4, 0},    {363, -1, 0, 0},
        {1163, 1, 12, 0}, {1200, -1, 8, 0}, {1963, 1, 20, 0},  {2400, 1, 24, 0},  {2547, -1, 20, 0},
        {2600, 0, 24, 0}, {0, -1, 0, 0},    {1500, 0, 14, 0},  {1500, 2, 20, 0},
    };
    for (const Case& c : cases) {
        const show::StartPoint start = show::scene_jump(c.position, c.step);
        EXPECT_TRUE(start.order == c.order && start.row == c.row)
            << c.position << " by " << c.step << ": " << start.order << ":" << start.row;
    }
    EXPECT_EQ(show::rehearsal_title("Show", 1604, false),
              "Show: order 16, row 4, scene 8 of 10 (the gear discs, spinning to and fro; zoom trail from 1801)");
    EXPECT_EQ(show::rehearsal_title("Show", 348, true),
              "Show: order 3, row 48, paused, scene 2 of 10 (animation 3 under a steady blur)");
}

}  // namespace
