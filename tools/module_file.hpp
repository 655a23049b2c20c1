#pragma once
// Reading a module for the music commands: the whole file, checked the way
// the show checks its module before anything is converted.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "player/player.hpp"

namespace tool {

// Reads `path` whole into `image`, followed by one zero byte (a sample that
// loops up to its last byte makes the mixer read the byte after it), and
// checks the module's layout. On failure prints one line naming the command,
// the file and the reason on standard error and returns false.
inline bool read_module(const char* command, const std::string& path, std::vector<std::uint8_t>& image) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "molvaren-tool %s: cannot open module %s: %s\n", command, path.c_str(),
                     std::strerror(errno));
        return false;
    }
    image.clear();
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        image.insert(image.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "molvaren-tool %s: cannot read module %s\n", command, path.c_str());
        return false;
    }
    std::string reason;
    if (!player::check_module(image, reason)) {
        std::fprintf(stderr, "molvaren-tool %s: %s is not a playable module: %s\n", command, path.c_str(),
                     reason.c_str());
        return false;
    }
    image.push_back(0);
    return true;
}

}  // namespace tool
