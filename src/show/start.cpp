/*
 * Returns the show's global state to its defaults by assigning empty objects, then builds the
 * tables and loads the song last, into the cleared player.
 */
#include "show/start.hpp"

#include "audio/mixer.hpp"
#include "audio/output.hpp"
#include "audio/voices.hpp"
#include "crand/crand.hpp"
#include "gfx/feedback.hpp"
#include "player/player.hpp"
#include "scenes/animation.hpp"
#include "scenes/mosaic.hpp"
#include "scenes/strips.hpp"
#include "show/tables.hpp"
#include "show/timeline.hpp"

namespace show {

int start_show(assets::DataBlock& module) {
    crand::state = {};
    player::state = {};
    audio::voices = {};
    audio::mixer = {};
    // Assigning a whole empty object would lose the rate, so it is carried across, as the palette
    // routine is below.
    const int output_rate = audio::output.output_rate;
    audio::output = {};
    audio::output.output_rate = output_rate;
    audio::prepare_voices();

    scenes::animation = {};
    scenes::strips = {};
    scenes::cell_grid = {};
    gfx::feedback = {};
    screens = {};
    void (*const set_grey_palette)(int, int) = timeline.set_grey_palette;
    timeline = {};
    timeline.set_grey_palette = set_grey_palette;
    build_tables();
    return player::pt_load(module.bytes);
}

}  // namespace show
