#pragma once
// The show's data blocks: the eleven files read whole at start-up (one
// module and ten raw pictures and animations), their names and the sizes
// their layouts imply. The show driver loads them (show/data.hpp) and hands
// each scene the block it draws from. Nothing here reads a file.
#include <array>
#include <cstddef>
#include <cstdint>

namespace assets {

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

// The files' names, by what they hold.
constexpr const char* module_file = "tehas2.mod";
// By animation number, which does not follow the load order.
constexpr std::array<const char*, animation_count> animation_files = {
    "dd.raw", "onnettomuus.raw", "na_eka.raw", "na_toka.raw", "paa.raw", "siunaus.raw", "ukko.raw"};
constexpr const char* disc_texture_file = "ratas.raw";
constexpr const char* strip_picture_file = "kooste.raw";
constexpr const char* final_picture_file = "molvaren.raw";

}  // namespace assets
