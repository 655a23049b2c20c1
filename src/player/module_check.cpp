// The checks a module image passes before the loader converts anything.
#include <algorithm>
#include <string>

#include "player/module_layout.hpp"
#include "player/player.hpp"
#include "player/tags.hpp"

namespace player {

// Works out from the header alone how long the image must be and compares that with its real size.
// The tag gives the channel count, the order list the number of patterns and the sample headers
// the sample data. The first test that fails writes `reason`; on success `reason` keeps its old
// content.
bool check_module(std::span<const std::uint8_t> image, std::string& reason) {
    // Must come first: the reads below all lie within these 1084 bytes and have no bounds check of
    // their own.
    if (image.size() < header_bytes) {
        reason = std::to_string(image.size()) + " bytes where a module header needs " +
                 std::to_string(header_bytes);
        return false;
    }
    const std::uint32_t channels = channels_for_tag(image.data() + tag_offset);
    if (channels == 0) {
        std::string tag;
        for (std::size_t i = 0; i < tag_bytes; ++i) {
            const char c = static_cast<char>(image[tag_offset + i]);
            // Other bytes become '?', so the reason stays one printable line.
            tag += (c >= 32 && c < 127) ? c : '?';
        }
        reason = "unknown module type: tag \"" + tag + "\" at byte " + std::to_string(tag_offset) +
                 " is not a known format tag";
        return false;
    }
    std::uint32_t highest = 0;
    // Scans all 128 entries, not just those within the song length, so a pattern named only in the
    // unused tail must be present too.
    for (std::size_t i = 0; i < order_list_bytes; ++i) {
        highest = std::max<std::uint32_t>(highest, image[order_list_offset + i]);
    }
    std::size_t sample_bytes = 0;
    for (std::size_t k = 1; k <= static_cast<std::size_t>(sample_slots); ++k) {
        // Lengths count words, hence the doubling: a stored 500 adds 1000 bytes.
        sample_bytes += 2 * std::size_t{word_at(&image[sample_header_at(k) + sample_length_at])};
    }
    // Patterns count from 0, hence the + 1: highest entry 3 with 4 channels gives 4 * 4 * 64 * 4 =
    // 4096 bytes. The largest case, 256 patterns of 32 channels, is 2,097,152 and fits 32 bits.
    const std::size_t pattern_bytes = (highest + 1) * channels * rows_per_pattern * cell_bytes;
    const std::size_t needed = header_bytes + pattern_bytes + sample_bytes;
    // Extra bytes after the samples are accepted.
    if (image.size() < needed) {
        reason = std::to_string(image.size()) + " bytes where " + std::to_string(needed) +
                 " are needed: header " + std::to_string(header_bytes) + " + " +
                 std::to_string(highest + 1) + (highest == 0 ? " pattern" : " patterns") + " of " +
                 std::to_string(channels) + " channels (" + std::to_string(pattern_bytes) + " bytes, up to the " +
                 "highest order-list entry " + std::to_string(highest) + ") + " + std::to_string(sample_bytes) +
                 " bytes of sample data; the file is cut short";
        return false;
    }
    return true;
}

}  // namespace player
