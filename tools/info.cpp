// molvaren-tool info: what a musician needs to know of a module before it
// replaces the show's: its title, tag and channels, its order list and
// patterns, the samples that hold sound, the song's length by the rule of
// song.hpp, whether and when the song reaches the show's end position, and
// what the show's player does otherwise than a tracker for this song.
// Exit status 0 for a usable module (with a warning when the song would
// never end the show), 1 when a module is refused.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.hpp"
#include "commands.hpp"
#include "module_file.hpp"
#include "player/module_layout.hpp"
#include "player/player.hpp"
#include "player/tags.hpp"
#include "progress.hpp"
#include "show/timeline.hpp"
#include "song.hpp"

namespace tool {

namespace {

constexpr char command_name[] = "molvaren-tool info";

// A name field as text: up to its first NUL (what follows is padding,
// sometimes not zero), anything but printable ASCII shown as '.', trailing
// spaces dropped.
std::string name_text(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) {
        text += bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '.';
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// "12,345": the digits in groups of three, written from the left.
std::string grouped(long long value) {
    const auto magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text = value < 0 ? "-" : "";
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    text.append(digits, 0, first);
    for (std::size_t at = first; at < digits.size(); at += 3) {
        text += ',';
        text.append(digits, at, 3);
    }
    return text;
}

// "1 entry", "29 entries"
std::string count_text(std::size_t count, const char* one, const char* several) {
    return std::to_string(count) + " " + (count == 1 ? one : several);
}

void print_samples(const std::vector<std::uint8_t>& image) {
    int used = 0;
    for (int k = 1; k <= player::sample_slots; ++k) {
        used += player::word_at(&image[player::sample_header_at(static_cast<std::size_t>(k)) +
                                       player::sample_length_at]) != 0;
    }
    std::printf("samples   %d of %d hold sound\n", used, player::sample_slots);
    for (int k = 1; k <= player::sample_slots; ++k) {
        const std::uint8_t* header = &image[player::sample_header_at(static_cast<std::size_t>(k))];
        const long long length = 2LL * player::word_at(header + player::sample_length_at);
        if (length == 0) {
            continue;
        }
        const unsigned finetune = header[player::sample_finetune_at] & 0x0F;
        const unsigned volume = std::min<unsigned>(header[player::sample_volume_at], player::highest_volume);
        const long long loop_start = 2LL * player::word_at(header + player::sample_loop_start_at);
        const long long loop_length = 2LL * player::word_at(header + player::sample_loop_length_at);
        std::string loop = "no loop";
        if (loop_length > 2) {
            loop = "loop " + grouped(loop_start) + "-" + grouped(std::min(loop_start + loop_length, length));
        }
        // Built by appending: gcc 12 at -O3 warns of an overlap in the
        // operator+ chain that would read the same.
        std::string name = "\"";
        name += name_text(header, player::sample_name_bytes);
        name += '"';
        std::printf("  %2d  %-22s %9s bytes  volume %2u  finetune %2u  %s\n", k, name.c_str(),
                    grouped(length).c_str(), volume, finetune, loop.c_str());
    }
}

// Prints what the song does; false when it never gets to the show's end.
bool print_song(const SongWatch& song) {
    std::printf("length    %s (%s ticks): the song %s\n", clock_text(tick_seconds(song.end_tick), 2).c_str(),
                grouped(song.end_tick).c_str(), ending_text(song).c_str());
    const std::string end = "position " + std::to_string(show::end_position) + " (" +
                            position_text(show::end_position) + ")";
    if (song.show_end_tick >= 0) {
        std::printf("show      reaches the show's end, %s, at %s%s\n", end.c_str(),
                    clock_text(tick_seconds(song.show_end_tick), 2).c_str(),
                    song.show_end_tick >= song.end_tick ? ", after the song's end, as the show plays on" : "");
        return true;
    }
    std::string why;
    if (song.stall_tick >= 0) {
        why = "the song stalls at position " + std::to_string(song.stall_position) + " (" +
              position_text(song.stall_position) + ") at " + clock_text(tick_seconds(song.stall_tick), 2);
    } else {
        why = "played on as the show plays it for " + clock_text(tick_seconds(song.ticks), 0) +
              ", the song gets no further than position " + std::to_string(song.furthest_position);
    }
    std::printf("show      never reaches the show's end, %s: %s\n", end.c_str(), why.c_str());
    std::fprintf(stderr, "%s: warning: the song never reaches %s, where the show ends: %s; the show would not end "
                         "by itself\n",
                 command_name, end.c_str(), why.c_str());
    return false;
}

void print_info(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::size_t highest = 0;
    for (std::size_t i = 0; i < player::order_list_bytes; ++i) {
        highest = std::max<std::size_t>(highest, image[player::order_list_offset + i]);
    }
    const SongWatch song = walk_song(image, 0, 0, true);
    const std::uint32_t channels = player::channels_for_tag(&image[player::tag_offset]);
    std::printf("module    %s\n", path.c_str());
    std::printf("title     \"%s\"\n", name_text(image.data(), player::title_bytes).c_str());
    std::printf("format    \"%s\", %u channels\n", name_text(&image[player::tag_offset], player::tag_bytes).c_str(),
                channels);
    std::printf("orders    %s (after the last the player goes on at entry %u), %s\n",
                count_text(song.song_entries, "entry", "entries").c_str(), player::state.restart_order,
                count_text(highest + 1, "pattern", "patterns").c_str());
    print_samples(image);
    print_song(song);
    const std::vector<std::string> differences = difference_lines(song.differences, image, song.tempo_seconds);
    if (differences.empty()) {
        std::printf("differs   nothing: the show's player plays this song as a tracker does, but for its "
                    "nearest-sample mono mix\n");
    }
    for (std::size_t i = 0; i < differences.size(); ++i) {
        std::printf("%s%s\n", i == 0 ? "differs   " : "          ", differences[i].c_str());
    }
}

}  // namespace

int run_info(const InfoOptions& options) {
    const std::vector<std::string>& paths = options.modules;
    int status = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::vector<std::uint8_t> image;
        if (i > 0) {
            std::printf("\n");
        }
        if (!read_module("info", paths[i], image)) {
            status = exit_failure;
            continue;
        }
        print_info(paths[i], image);
        std::fflush(stdout);
    }
    return status;
}

}  // namespace tool
