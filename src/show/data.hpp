#pragma once
// The eleven data files: one module and ten raw pictures and animations, read
// whole at start-up from a data directory and kept for the whole run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace show {

// One file held in memory. Every block has one zero byte after its `size`
// bytes, so a loop end that equals a sample's length stays inside it.
struct DataBlock {
    std::uint8_t* bytes;
    std::size_t size;
};

constexpr int animation_count = 7;
constexpr std::size_t animation_frame_bytes = 8000;  // 200 rows of 40 bytes
constexpr std::size_t disc_texture_bytes = 256 * 256;
constexpr std::size_t strip_picture_bytes = 448 * 47;
constexpr std::size_t final_picture_bytes = 320 * 192;

struct Data {
    DataBlock module_image;
    std::array<DataBlock, animation_count> animation;  // by animation number, not load order
    DataBlock disc_texture;
    DataBlock strip_picture;
    DataBlock final_picture;
};

inline Data data{};

// Reads `path` whole into a new block. 0 on success; 1 when the file is
// missing, not a regular file (a directory, say), unreadable, above 64 MiB or
// cannot be held, with `block` left as it was and one line naming the file and
// the reason on standard error.
int load_file(const char* path, DataBlock& block);

// Loads the eleven files from `directory` in their fixed order, trying every
// one, and checks each against the size its layout needs (the module against
// its own layout). Returns the number of files that failed (0..11); each
// failure is reported on standard error.
int load_all_data(std::string_view directory = "data");

}  // namespace show
