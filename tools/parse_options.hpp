#pragma once
// The parsing machinery that every subcommand's parser shares: the messages
// of cli.hpp's rule for CLI11's errors, --help and --version, and checks of
// numbers in words. Included only where options are parsed: cli.cpp, and
// capture/capture.cpp, whose parser the web build's capture program
// compiles without the tool's other commands.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.hpp"

namespace tool {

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

// Parses a subcommand's arguments into `app`, which also gets --version, and
// runs the command when they are usable; otherwise returns the status of
// what was done instead (help or version printed: 0; a usage error
// reported: 2).
template <typename Run>
int parse_then_run(CLI::App& app, int argc, char** argv, Run run) {
    app.set_version_flag("--version", std::string("molvaren-tool ") + version());
    std::vector<std::string> args(argv, argv + argc);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& call) {
        std::printf("%s\n", call.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        // A mistyped option leaves an argument missing too: name the option.
        const std::string option = unknown_option(app);
        const bool leftover = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr ||
                              dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
        return usage_error(app.get_name().c_str(),
                           leftover && !option.empty() ? "unknown option " + option : readable(error));
    }
    return run();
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
                return text + (above_low ? " is not above " : " is below ") + number_text(low);
            }
            if (value > high) {
                return text + " is above " + number_text(high);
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
