#pragma once
// The show's start, written once for every front-end: the desktop, the web
// page, the capture and a rehearsal jump all begin the music and the scenes
// through start_show.
#include "assets/blocks.hpp"

namespace show {

// Puts the show where a fresh start leaves it and loads the song, with no
// sound thread running the player: the random sequence, the player, the
// voices, the mixer and its clock, the scenes' running state, the screens and
// the timeline back to their start-up values (the sound output keeps its
// rate and the driver installed in player::sound_driver, the timeline its
// palette switch routine; the ramp goes back to the plain one, which it does
// not call), the tables built, the voices prepared through that driver and
// `module` loaded in place. Returns pt_load's result: 0 for a refused module,
// the reason in player::state.last_error.
int start_show(assets::DataBlock& module);

}  // namespace show
