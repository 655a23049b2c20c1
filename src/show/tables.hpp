#pragma once
// The lookup tables of the frame toolkit and the scenes, built once at
// start-up before the window opens.

namespace show {

// Builds, in this order: the blend tables, the divide table, the plasma
// table, the tile shades, the warp map with 40-pixel tiles and the disc mask.
void build_tables();

}  // namespace show
