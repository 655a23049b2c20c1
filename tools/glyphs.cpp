// glyphs: writes the glyph strip compiled into the program as a 256 x 24
// grey PNG, one byte per pixel (the first of its three).
#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.hpp"
#include "commands.hpp"
#include "output_files.hpp"
#include "png_file.hpp"
#include "scenes/glyph_strip.hpp"

namespace tool {

int glyphs_main(int argc, char** argv) {
    CLI::App app{"Write the glyph strip compiled into the program as a 256 x 24 grey PNG", "molvaren-tool glyphs"};
    std::string path;
    app.add_option("OUT", path, "the PNG file to write")->required();
    if (int status = 0; !parse_arguments(app, argc, argv, status)) {
        return status;
    }
    std::vector<std::uint8_t> grey(scenes::glyph_strip_width * scenes::glyph_height);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        grey[i] = scenes::glyph_strip[i * scenes::glyph_pixel_bytes];
    }
    begin_outputs(app.get_name().c_str());
    if (!write_grey_png(app.get_name().c_str(), path, scenes::glyph_strip_width, scenes::glyph_height, grey) ||
        !keep_outputs()) {
        return abandon_outputs();
    }
    return 0;
}

}  // namespace tool
