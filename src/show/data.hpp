#pragma once
// Loading the eleven data files at start-up from a data directory into the
// blocks of assets/blocks.hpp, where they stay for the whole run.
#include <string_view>

#include "assets/blocks.hpp"

namespace show {

// The blocks as loaded, for the whole run.
inline assets::Data data{};

// Reads `path` whole into a new block. 0 on success; 1 when the file is
// missing, not a regular file (a directory, say), unreadable, above 64 MiB or
// cannot be held, with `block` left as it was and one line naming the file and
// the reason on standard error.
int load_file(const char* path, assets::DataBlock& block);

// Loads the eleven files from `directory` in their fixed order, trying every
// one, and checks each against the size its layout needs (the module against
// its own layout). Returns the number of files that failed (0..11); each
// failure is reported on standard error. With a `module_path`, the module
// is read from there instead of from the directory.
int load_all_data(std::string_view directory = "data", std::string_view module_path = {});

// Frees every block load_all_data filled and empties `data`, for a program
// that loads a second data set (the web page) or a test that loads many.
void release_all_data();

// The eleven files' names in that order; nullptr outside 0..data_file_count-1.
constexpr int data_file_count = 11;
const char* data_file_name(int index);

}  // namespace show
