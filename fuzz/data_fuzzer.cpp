// Fuzzes the data loader: the input becomes a data directory of eleven
// entries, and load_all_data must count exactly the entries a reader could
// not use (missing, not a file, shorter than its layout, or a module that
// fails its checks), load every other file byte for byte, and leave a module
// that the player loads.
//
// Input layout: eleven headers of five bytes, one per file in load order: a
// kind byte (0 file, 1 missing, 2 a directory in its place; taken mod 3) and
// the file's length as a 32-bit little-endian number, taken mod 2^20 + 1. The
// files' contents follow, in load order, each as long as its length; a file
// the input runs out for is padded with zero bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "audio/output.hpp"
#include "audio/voices.hpp"
#include "player/player.hpp"
#include "show/data.hpp"

namespace {

constexpr std::size_t file_count = 11;
constexpr std::size_t header_bytes = 5;
constexpr std::uint32_t longest_file = (1u << 20) + 1;  // above every layout's size
constexpr std::size_t no_check = 0;

enum Kind { regular_file = 0, missing = 1, directory = 2 };

struct Entry {
    const char* name;
    std::size_t needed;  // bytes its reader reaches; no_check for the module
    int animation;       // animation number, or -1
};

// Load order, with the sizes the readers need (the last 320 bytes of an
// animation's last frame are never read).
constexpr std::array<Entry, file_count> entries = {{
    {"tehas2.mod", no_check, -1},
    {"dd.raw", 80 * 8000 - 320, 0},
    {"na_eka.raw", 40 * 8000 - 320, 2},
    {"na_toka.raw", 40 * 8000 - 320, 3},
    {"onnettomuus.raw", 80 * 8000 - 320, 1},
    {"paa.raw", 40 * 8000 - 320, 4},
    {"siunaus.raw", 40 * 8000 - 320, 5},
    {"ukko.raw", 40 * 8000 - 320, 6},
    {"ratas.raw", 256 * 256, -1},
    {"kooste.raw", 448 * 47, -1},
    {"molvaren.raw", 320 * 192, -1},
}};

struct Fuzz {
    std::string directory;  // made once, emptied after every input
};

Fuzz fuzz;

void fail(const std::string& what) {
    std::fprintf(stderr, "data fuzzer: %s\n", what.c_str());
    std::abort();
}

std::string path_of(const Entry& entry) { return fuzz.directory + "/" + entry.name; }

void write_file(const std::string& path, const std::uint8_t* bytes, std::size_t present, std::size_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        fail("cannot write " + path);
    }
    for (std::size_t done = 0; done < present;) {
        const ssize_t n = ::write(fd, bytes + done, present - done);
        if (n <= 0) {
            fail("cannot write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    // The zero padding as a hole: quick to make, read back as zeros.
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        fail("cannot size " + path);
    }
    ::close(fd);
}

assets::DataBlock& block_of(const Entry& entry, std::size_t index) {
    if (entry.animation >= 0) {
        return show::data.animation[static_cast<std::size_t>(entry.animation)];
    }
    switch (index) {
        case 0: return show::data.module_image;
        case 8: return show::data.disc_texture;
        case 9: return show::data.strip_picture;
        default: return show::data.final_picture;
    }
}

void remove_entries() {
    for (const Entry& entry : entries) {
        const std::string path = path_of(entry);
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
    }
}

void remove_directory() {
    remove_entries();
    ::rmdir(fuzz.directory.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")) +
                          "/molvaren-fuzz-data-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail("cannot make a temporary directory from " + pattern);
    }
    fuzz.directory = pattern;
    std::atexit(remove_directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < file_count * header_bytes) {
        return 0;
    }
    std::array<Kind, file_count> kinds{};
    std::array<std::size_t, file_count> lengths{};
    std::array<const std::uint8_t*, file_count> contents{};
    std::array<std::size_t, file_count> present{};
    std::size_t cursor = file_count * header_bytes;
    for (std::size_t i = 0; i < file_count; ++i) {
        const std::uint8_t* header = bytes + i * header_bytes;
        kinds[i] = static_cast<Kind>(header[0] % 3);
        std::uint32_t length = 0;
        std::memcpy(&length, header + 1, sizeof length);
        lengths[i] = length % longest_file;
        contents[i] = bytes + cursor;
        present[i] = kinds[i] == regular_file ? std::min(lengths[i], size - cursor) : 0;
        cursor += present[i];
    }

    int expected = 0;
    for (std::size_t i = 0; i < file_count; ++i) {
        const std::string path = path_of(entries[i]);
        if (kinds[i] == missing) {
            ++expected;
        } else if (kinds[i] == directory) {
            ::mkdir(path.c_str(), 0755);
            ++expected;
        } else {
            write_file(path, contents[i], present[i], lengths[i]);
            if (entries[i].needed == no_check) {
                // The module's checks see the whole file, padding included.
                std::vector<std::uint8_t> file(contents[i], contents[i] + present[i]);
                file.resize(lengths[i], 0);
                std::string reason;
                expected += player::check_module({file.data(), file.size()}, reason) ? 0 : 1;
            } else if (lengths[i] < entries[i].needed) {
                ++expected;
            }
        }
    }

    show::data = {};
    const int failures = show::load_all_data(fuzz.directory);
    if (failures != expected) {
        fail("load_all_data counted " + std::to_string(failures) + " failures where " + std::to_string(expected) +
             " files are unusable");
    }

    for (std::size_t i = 0; i < file_count; ++i) {
        const assets::DataBlock& block = block_of(entries[i], i);
        if (block.bytes == nullptr) {
            continue;
        }
        if (kinds[i] != regular_file || block.size != lengths[i] || block.size < entries[i].needed) {
            fail(std::string(entries[i].name) + " loaded as " + std::to_string(block.size) + " bytes");
        }
        const bool same = std::memcmp(block.bytes, contents[i], present[i]) == 0 &&
                          std::all_of(block.bytes + present[i], block.bytes + block.size + 1,
                                      [](std::uint8_t b) { return b == 0; });
        if (!same) {
            fail(std::string(entries[i].name) + " does not hold the file's bytes");
        }
    }

    // A module that passed the loader's checks must also load in the player
    // and play its first ticks.
    if (show::data.module_image.bytes != nullptr) {
        player::state = {};
        audio::voices = {};
        audio::output = {};
        audio::install_mixer_driver(audio::output_rate_default);
        audio::prepare_voices();
        if (player::pt_load(show::data.module_image.bytes) != 1) {
            fail("the checked module failed to load");
        }
        audio::output.tick_rate = 50;
        std::array<std::int16_t, audio::buffer_samples> out{};
        audio::fill_buffer(out);
    }

    for (std::size_t i = 0; i < file_count; ++i) {
        std::free(block_of(entries[i], i).bytes);
    }
    show::data = {};
    remove_entries();
    return 0;
}
