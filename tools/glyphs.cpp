// glyphs: writes the glyph strip compiled into the program as a 256 x 24
// grey PNG, one byte per pixel (the first of its three).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.hpp"
#include "output_files.hpp"
#include "png_file.hpp"
#include "scenes/glyph_strip.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool glyphs";

}  // namespace

int run_glyphs(const GlyphsOptions& options) {
    std::vector<std::uint8_t> grey(scenes::glyph_strip_width * scenes::glyph_height);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        grey[i] = scenes::glyph_strip[i * scenes::glyph_pixel_bytes];
    }
    begin_outputs(command_name);
    if (!write_grey_png(command_name, options.out, scenes::glyph_strip_width, scenes::glyph_height, grey) ||
        !keep_outputs()) {
        return abandon_outputs();
    }
    return 0;
}

}  // namespace tool
