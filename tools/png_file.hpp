#pragma once
// Writing an 8-bit grey picture as a PNG file, for the tools that make
// pictures for a person to look at. The file goes through output_files.hpp.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "output_files.hpp"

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
    // Encoded in memory first: the size it needs, then the bytes.
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> encoded;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), width, nullptr) != 0) {
        encoded.resize(size);
        png_image_write_to_memory(&image, encoded.data(), &size, 0, grey.data(), width, nullptr);
    }
    if (PNG_IMAGE_FAILED(image) || encoded.empty()) {
        std::fprintf(stderr, "%s: %s: cannot make the PNG: %s\n", command, path.c_str(), image.message);
        fail_outputs();
        return false;
    }
    return write_whole_output(path.string(), encoded.data(), size);
}

}  // namespace tool
