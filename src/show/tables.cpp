/*
 * Fills the lookup tables before any drawing, calling each module's own builder and fixing the
 * warp's block size for the whole show.
 */
#include "show/tables.hpp"

#include "gfx/blur.hpp"
#include "gfx/feedback.hpp"
#include "gfx/warp.hpp"
#include "scenes/gears.hpp"
#include "scenes/mosaic.hpp"
#include "scenes/plasma.hpp"

namespace show {

constexpr int warp_block_size = 40;  // pixels

void build_tables() {
    gfx::build_blend_tables();
    gfx::build_divide_table();
    scenes::build_plasma_table();
    scenes::build_tile_shades();
    gfx::build_warp_map(warp_block_size);
    scenes::build_disc_mask();
}

}  // namespace show
