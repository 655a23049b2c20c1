#pragma once
// Writing an 8-bit grey picture as a PNG file, for the tools that make
// pictures for a person to look at.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace tool {

// `grey` holds `width` × `height` levels, row by row. On failure says why on
// standard error, prefixed with `command`, and returns false.
inline bool write_grey_png(const char* command, const std::filesystem::path& path, int width, int height,
                           const std::vector<std::uint8_t>& grey) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_GRAY;
    if (png_image_write_to_file(&image, path.c_str(), 0, grey.data(), width, nullptr) == 0) {
        std::fprintf(stderr, "%s: %s: cannot write the PNG: %s\n", command, path.c_str(), image.message);
        return false;
    }
    return true;
}

}  // namespace tool
