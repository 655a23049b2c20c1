// glyphs: writes the glyph strip compiled into the program as a 256 x 24
// grey PNG, one byte per pixel (the first of its three).
#include <array>
#include <cstdint>
#include <cstdio>

#include <png.h>

#include "commands.hpp"
#include "scenes/glyph_strip.hpp"

namespace tool {

int glyphs_main(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: molvaren-tool glyphs OUT.png\n");
        return 2;
    }
    const char* path = argv[0];
    std::array<std::uint8_t, scenes::glyph_strip_width * scenes::glyph_height> grey{};
    for (std::size_t i = 0; i < grey.size(); ++i) {
        grey[i] = scenes::glyph_strip[i * scenes::glyph_pixel_bytes];
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = scenes::glyph_strip_width;
    image.height = scenes::glyph_height;
    image.format = PNG_FORMAT_GRAY;
    if (png_image_write_to_file(&image, path, 0, grey.data(), scenes::glyph_strip_width, nullptr) == 0) {
        std::fprintf(stderr, "glyphs: %s: cannot write the PNG: %s\n", path, image.message);
        return 1;
    }
    return 0;
}

}  // namespace tool
