#pragma once
// Where the desktop show finds its data set when no --data is given: data/
// under the working directory when there is one, otherwise the data set
// installed beside the program, share/molvaren/data one level above the
// folder of the running executable (so bin/molvaren finds
// share/molvaren/data under any prefix, or wherever a copy was unpacked).
#include <string>
#include <string_view>

namespace show {

// The installed data set's folder for the executable at `executable`
// ("/usr/bin/molvaren" gives "/usr/share/molvaren/data"); empty when the
// path names no folder.
std::string installed_data_dir(std::string_view executable);

// The folder to read: "data" when that is a folder of the working directory,
// else the installed data set beside the running executable when that is a
// folder, else "data" (whose absence the loader then reports).
std::string default_data_dir();

}  // namespace show
