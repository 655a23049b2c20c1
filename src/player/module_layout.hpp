#pragma once
// Where the fields of a module's header lie, for everything that reads one:
// the check before loading, the loader, and the tool's info and differences.
// Words are big-endian; lengths and loop points are counted in words.
#include <cstddef>
#include <cstdint>

namespace player {

constexpr std::size_t title_bytes = 20;

// 31 sample headers follow the title, 30 bytes each.
constexpr std::size_t sample_header_offset = title_bytes;
constexpr std::size_t sample_header_bytes = 30;
constexpr int sample_slots = 31;

// The fields of one sample header, from its start.
constexpr std::size_t sample_name_bytes = 22;
constexpr std::size_t sample_length_at = 22;       // word
constexpr std::size_t sample_finetune_at = 24;     // low nibble
constexpr std::size_t sample_volume_at = 25;       // 0..64
constexpr std::size_t sample_loop_start_at = 26;   // word
constexpr std::size_t sample_loop_length_at = 28;  // word

constexpr std::size_t song_length_offset = sample_header_offset + sample_slots * sample_header_bytes;
constexpr std::size_t restart_offset = song_length_offset + 1;
constexpr std::size_t order_list_offset = restart_offset + 1;
constexpr std::size_t order_list_bytes = 128;
constexpr std::size_t tag_offset = order_list_offset + order_list_bytes;
constexpr std::size_t tag_bytes = 4;

// The patterns begin after the tag.
constexpr std::size_t header_bytes = tag_offset + tag_bytes;

static_assert(song_length_offset == 950);
static_assert(order_list_offset == 952);
static_assert(tag_offset == 1080);
static_assert(header_bytes == 1084);

// The big-endian word at `bytes`.
constexpr std::uint32_t word_at(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 8) | bytes[1];
}

// Where sample `slot` (1..31)'s header begins.
constexpr std::size_t sample_header_at(std::size_t slot) {
    return sample_header_offset + (slot - 1) * sample_header_bytes;
}

}  // namespace player
