// icon: the program's 256 x 256 icon from the data set's closing picture
// (molvaren.raw, 320 x 192 grey levels), scaled by 4/5 to 256 x 153 and
// centred between black bars, as the show centres its picture in the window.
// Each icon pixel is the mean of the 5 x 5 quarter-pixels it covers (the
// picture seen at four times its size), rounded to nearest.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/blocks.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "output_files.hpp"
#include "png_file.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool icon";
constexpr int picture_width = 320;
constexpr int picture_height = 192;
static_assert(assets::final_picture_bytes == picture_width * picture_height);
constexpr int icon_size = 256;
constexpr int quarters = 4;  // the picture is seen at 4 x its size ...
constexpr int span = 5;      // ... and each icon pixel covers 5 x 5 of those
constexpr int icon_rows = picture_height * quarters / span;  // 153, the last 3/4 row dropped
constexpr int top = (icon_size - icon_rows) / 2;
static_assert(picture_width * quarters / span == icon_size);

// Reads the whole picture; false (said on standard error) when it cannot be
// read or is not exactly the picture's size.
bool read_picture(const std::string& path, std::vector<std::uint8_t>& picture) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "molvaren-tool icon: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    picture.assign(assets::final_picture_bytes + 1, 0);
    const std::size_t got = std::fread(picture.data(), 1, picture.size(), file);
    const bool read_error = std::ferror(file) != 0;
    const int saved = errno;
    std::fclose(file);
    if (read_error) {
        std::fprintf(stderr, "molvaren-tool icon: cannot read %s: %s\n", path.c_str(), std::strerror(saved));
        return false;
    }
    if (got != assets::final_picture_bytes) {
        std::fprintf(stderr, "molvaren-tool icon: %s is %s than a closing picture's %zu bytes (%d x %d grey levels)\n",
                     path.c_str(), got > assets::final_picture_bytes ? "longer" : "shorter",
                     assets::final_picture_bytes, picture_width, picture_height);
        return false;
    }
    picture.resize(assets::final_picture_bytes);
    return true;
}

std::vector<std::uint8_t> scale_to_icon(const std::vector<std::uint8_t>& picture) {
    std::vector<std::uint8_t> icon(icon_size * icon_size, 0);
    for (int y = 0; y < icon_rows; ++y) {
        for (int x = 0; x < icon_size; ++x) {
            int sum = 0;
            for (int qy = y * span; qy < (y + 1) * span; ++qy) {
                for (int qx = x * span; qx < (x + 1) * span; ++qx) {
                    sum += picture[(qy / quarters) * picture_width + qx / quarters];
                }
            }
            icon[(top + y) * icon_size + x] = static_cast<std::uint8_t>((sum + span * span / 2) / (span * span));
        }
    }
    return icon;
}

}  // namespace

int run_icon(const IconOptions& options) {
    std::vector<std::uint8_t> picture;
    if (!read_picture(options.data_dir + "/" + assets::final_picture_file, picture)) {
        return exit_failure;
    }
    begin_outputs(command_name);
    if (!write_grey_png(command_name, options.out, icon_size, icon_size, scale_to_icon(picture)) ||
        !keep_outputs()) {
        return abandon_outputs();
    }
    return 0;
}

}  // namespace tool
