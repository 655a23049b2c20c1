#include "show/data.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/player.hpp"
#include "scenes/animation.hpp"

namespace show {

namespace {

struct FileEntry {
    const char* name;
    assets::DataBlock assets::Data::*block;  // for the module and the three pictures
    int animation;                           // animation number, or -1
    std::size_t needed;                      // bytes the readers reach; 0 for the module
};

// Load order. The animation readers stop 320 bytes before the end of the
// last frame: its rows 192-199 are never shown.
constexpr std::size_t frames_needed(std::size_t frames) { return frames * assets::animation_frame_bytes - 320; }

constexpr FileEntry animation_entry(int n) {
    return {assets::animation_files[n], nullptr, n, frames_needed(static_cast<std::size_t>(scenes::frame_count[n]))};
}

constexpr std::array<FileEntry, data_file_count> files = {{
    {assets::module_file, &assets::Data::module_image, -1, 0},
    animation_entry(0),
    animation_entry(2),
    animation_entry(3),
    animation_entry(1),
    animation_entry(4),
    animation_entry(5),
    animation_entry(6),
    {assets::disc_texture_file, &assets::Data::disc_texture, -1, assets::disc_texture_bytes},
    {assets::strip_picture_file, &assets::Data::strip_picture, -1, assets::strip_picture_bytes},
    {assets::final_picture_file, &assets::Data::final_picture, -1, assets::final_picture_bytes},
}};

// The largest module the layout allows is about 6 MiB (256 patterns of 32
// channels and 31 samples of 128 KiB); the pictures are smaller still. A file
// longer than this is a wrong one (or a sparse one), refused before anything
// is allocated for it.
constexpr std::size_t largest_data_file = std::size_t{64} << 20;

void report(const char* path, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", path, why.c_str());
}

assets::DataBlock& block_of(const FileEntry& entry) {
    return entry.animation >= 0 ? data.animation[static_cast<std::size_t>(entry.animation)] : data.*entry.block;
}

}  // namespace

const char* data_file_name(int index) {
    return index >= 0 && index < data_file_count ? files[static_cast<std::size_t>(index)].name : nullptr;
}

int load_file(const char* path, assets::DataBlock& block) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        report(path, errno == ENOENT ? "missing" : std::string("cannot be opened: ") + std::strerror(errno));
        return 1;
    }
    // A directory opens like a file on Linux, and what seeking to its end
    // gives depends on the file system (up to the largest long).
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        report(path, S_ISDIR(info.st_mode) ? "is a directory, not a file" : "is not a regular file");
        std::fclose(file);
        return 1;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        report(path, "unreadable (cannot find its length)");
        std::fclose(file);
        return 1;
    }
    const auto size = static_cast<std::size_t>(length);
    if (size > largest_data_file) {
        report(path, "too large (" + std::to_string(size) + " bytes; no data file of the show is above " +
                         std::to_string(largest_data_file) + ")");
        std::fclose(file);
        return 1;
    }
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size + 1));
    if (bytes == nullptr) {
        report(path, "too large to hold in memory (" + std::to_string(size) + " bytes)");
        std::fclose(file);
        return 1;
    }
    const std::size_t got = std::fread(bytes, 1, size, file);
    std::fclose(file);
    if (got != size) {
        report(path, "unreadable (read " + std::to_string(got) + " of " + std::to_string(size) + " bytes)");
        std::free(bytes);
        return 1;
    }
    bytes[size] = 0;  // the readable byte after the data
    block = {bytes, size};
    return 0;
}

int load_all_data(std::string_view directory, std::string_view module_path) {
    int failures = 0;
    for (const FileEntry& entry : files) {
        const bool replaced = entry.needed == 0 && !module_path.empty();
        const std::string path = replaced ? std::string(module_path) : std::string(directory) + "/" + entry.name;
        assets::DataBlock& target = block_of(entry);
        assets::DataBlock block{};
        if (load_file(path.c_str(), block) != 0) {
            ++failures;
            continue;
        }
        std::string reason;
        if (entry.needed == 0) {
            if (!player::check_module({block.bytes, block.size}, reason)) {
                report(path.c_str(), reason);
                std::free(block.bytes);
                ++failures;
                continue;
            }
        } else if (block.size < entry.needed) {
            report(path.c_str(), std::to_string(block.size) + " bytes where " + std::to_string(entry.needed) +
                                     " are needed");
            std::free(block.bytes);
            ++failures;
            continue;
        }
        target = block;
    }
    return failures;
}

void release_all_data() {
    for (const FileEntry& entry : files) {
        std::free(block_of(entry).bytes);
    }
    data = {};
}

}  // namespace show
