#pragma once
// The one rule for what the subcommands say when something is wrong:
//   - a usage error (an unknown option, a missing or unreadable argument, a
//     value out of range) prints "molvaren-tool SUBCOMMAND: what is wrong" and
//     a pointer to --help on standard error and exits with status 2;
//   - a failure at work (a file that cannot be read or written, a module that
//     is refused) prints the same prefix and exits with status 1;
//   - Ctrl+C (or SIGTERM) during long work exits with status 130, after
//     saying what was left behind.
// --help prints the subcommand's options on standard output, --version the
// tool's version; both exit 0. The options themselves are parsed in cli.cpp.
#include <cstdio>
#include <sstream>
#include <string>

namespace tool {

constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr int exit_interrupted = 130;  // 128 + SIGINT, as shells report it

#ifndef MOLVAREN_VERSION
#define MOLVAREN_VERSION "unknown"
#endif

// The tool's version, e.g. "0.1.0", from the build.
inline const char* version() { return MOLVAREN_VERSION; }

// Prints "NAME: message" and where to find the options on standard error
// and returns exit_usage, for usage errors found after parsing. `name` is
// the subcommand's full name, "molvaren-tool play".
inline int usage_error(const char* name, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' to see its arguments and options.\n", name, message.c_str(), name);
    return exit_usage;
}

// A number as the usage messages write it: "12.5", "1e+07" (six significant
// digits, as a stream writes it).
inline std::string number_text(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace tool
