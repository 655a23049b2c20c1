#pragma once
// Argument parsing shared by the subcommands, and the one rule for what they
// say when something is wrong:
//   - a usage error (an unknown option, a missing or unreadable argument, a
//     value out of range) prints "molvaren-tool SUBCOMMAND: what is wrong" and
//     a pointer to --help on standard error and exits with status 2;
//   - a failure at work (a file that cannot be read or written, a module that
//     is refused) prints the same prefix and exits with status 1;
//   - Ctrl+C (or SIGTERM) during long work exits with status 130, after
//     saying what was left behind.
// --help prints the subcommand's options on standard output, --version the
// tool's version; both exit 0.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
// and returns exit_usage, for usage errors found after parsing.
inline int usage_error(const CLI::App& app, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' to see its arguments and options.\n", app.get_name().c_str(),
                 message.c_str(), app.get_name().c_str());
    return exit_usage;
}

// A parse error in words a person reads: CLI11's own texts ("MODULE is
// required", "--seconds: ..."), except for these three.
inline std::string readable(const CLI::ParseError& error) {
    const std::string what = error.what();
    const std::size_t colon = what.find(": ");
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && what.find("missing") != std::string::npos) {
        return what.substr(0, what.find(':')) + " needs a value";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && colon != std::string::npos) {
        const bool several = what.find("arguments were") != std::string::npos;
        return (several ? "unexpected arguments" : "unexpected argument") + what.substr(colon);
    }
    if (const std::size_t excludes = what.find(" excludes "); dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr &&
                                                             excludes != std::string::npos) {
        return what.substr(0, excludes) + " cannot be used with " + what.substr(excludes + 10);
    }
    return what;
}

// The first unknown option among the arguments CLI11 left over, or "".
inline std::string unknown_option(const CLI::App& app) {
    for (const std::string& arg : app.remaining()) {
        if (arg.size() > 1 && arg.front() == '-') {
            return arg;
        }
    }
    return {};
}

// Parses a subcommand's arguments into `app`, which also gets --version.
// True to go on; false when the command is already done (help or version
// printed: status 0; a usage error reported: status 2), with the exit status
// in `status`.
inline bool parse_arguments(CLI::App& app, int argc, char** argv, int& status) {
    app.set_version_flag("--version", std::string("molvaren-tool ") + version());
    std::vector<std::string> args(argv, argv + argc);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        status = 0;
        return false;
    } catch (const CLI::CallForVersion& call) {
        std::printf("%s\n", call.what());
        status = 0;
        return false;
    } catch (const CLI::ParseError& error) {
        // A mistyped option leaves an argument missing too: name the option.
        const std::string option = unknown_option(app);
        const bool leftover = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr ||
                              dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
        status = usage_error(app, leftover && !option.empty() ? "unknown option " + option : readable(error));
        return false;
    }
    return true;
}

// A check for an option that takes a number between `low` and `high`
// (inclusive; `above_low` excludes `low`), with the messages in words:
// "--seconds: "abc" is not a number", "--gain: 40 is above 30".
inline CLI::Validator number_between(double low, double high, bool above_low = false) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            errno = 0;
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value) || errno == ERANGE) {
                return "\"" + text + "\" is not a number";
            }
            if (value < low || (above_low && value == low)) {
                return text + (above_low ? " is not above " : " is below ") + CLI::detail::to_string(low);
            }
            if (value > high) {
                return text + " is above " + CLI::detail::to_string(high);
            }
            return {};
        },
        "");
}

// The same for a whole number.
inline CLI::Validator whole_number_between(long low, long high) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            errno = 0;
            char* end = nullptr;
            const long value = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE) {
                return "\"" + text + "\" is not a whole number";
            }
            if (value < low || value > high) {
                return text + " is not in " + std::to_string(low) + " to " + std::to_string(high);
            }
            return {};
        },
        "");
}

}  // namespace tool
