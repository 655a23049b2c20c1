#pragma once
// Argument parsing shared by the subcommands.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace tool {

// Parses a subcommand's arguments into `app`. True to go on; false when the
// command is already done (help printed, or an error reported), with the exit
// status in `status`.
inline bool parse_arguments(CLI::App& app, int argc, char** argv, int& status) {
    std::vector<std::string> args(argv, argv + argc);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& error) {
        status = app.exit(error);
        return false;
    }
    return true;
}

}  // namespace tool
