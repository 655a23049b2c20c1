// The show's entry point. SDL 1.2 may rename main to wrap it; run_show does
// all the work. The show takes no options: --help and --version print a
// short text and exit, --start ORDER[:ROW] starts the show part way,
// --rehearse adds the rehearsal keys, --data DIR names the data folder (else
// data/ or the installed data set, see data_place.hpp), an argument without a
// dash the song to play,
// and every other option is ignored.
#include <cstdio>
#include <cstring>
#include <string>

#include "show/data_place.hpp"
#include "show/show.hpp"

#ifndef MOLVAREN_VERSION
// Stands in when the build passes no version. A build that does define it must give a string
// literal, because --version hands it to a %s.
#define MOLVAREN_VERSION "unknown"
#endif

namespace {

// The companion tool, built beside the show: "build/molvaren-tool" for a show
// started as "build/molvaren".
std::string tool_path(const char* program) {
    // argv[0] may be null or, for a show started through PATH, hold no slash. Both give the bare
    // name "molvaren-tool", with no folder in front.
    const char* slash = program != nullptr ? std::strrchr(program, '/') : nullptr;
    // The range ends one past the slash, so the slash stays: "build/molvaren" gives "build/".
    const std::string directory = slash != nullptr ? std::string(program, slash + 1) : std::string();
    return directory + "molvaren-tool";
}

void print_help(const char* program) {
    const std::string tool = tool_path(program);
    // The text is a printf format: its three %s take the data folder and then the tool twice, in
    // that order, and a literal percent sign in it must be doubled. The temporary string from
    // default_data_dir lives until the call returns, so its c_str() stays valid.
    std::printf(
        "usage: molvaren [--data DIR] [--start ORDER[:ROW]] [--rehearse] [SONG.mod] | --help | --version\n"
        "\n"
        "Molvaren, a self-running audiovisual show: one tracker module through its own\n"
        "player and mixer, and greyscale effects locked to the song position, in a\n"
        "640 x 480 window. Other options are ignored.\n"
        "\n"
        "  --start ORDER[:ROW]  start at that order entry (and row) of the song: the\n"
        "                       show is run ahead, silent and unseen, to the first\n"
        "                       scene update there, and goes on from it exactly as the\n"
        "                       whole show would; status 2 if it never gets there\n"
        "  --rehearse           rehearsal keys: Space pauses and resumes picture and\n"
        "                       sound, Right and Left jump to the start of the next\n"
        "                       and the previous scene (run ahead from the show's\n"
        "                       start, as --start does); the window's title shows\n"
        "                       the order entry, row and scene\n"
        "  --data DIR           read the eleven files from DIR instead (see below)\n"
        "  SONG.mod             play this module instead of the data set's; one the\n"
        "                       player cannot use is refused with the reason (status 1)\n"
        "\n"
        "It reads its eleven files (the module tehas2.mod and ten pictures and\n"
        "animations) from data/ under the working directory when there is one, else\n"
        "from the data set installed beside the program (../share/molvaren/data from\n"
        "its folder). A missing or short file is named on standard error and the\n"
        "show exits with status 1.\n"
        "Data folder here and now: %s\n"
        "\n"
        "Keys: Escape or any mouse button ends the show, as does Ctrl+C in the\n"
        "terminal; it also ends by itself after its last scene (order 25, row 48).\n"
        "Without --rehearse every other key is ignored.\n"
        "\n"
        "The companion tool, %s, makes the data set (make-data DIR),\n"
        "tells whether a module fits the show (info MODULE), plays and renders it\n"
        "(play, render-audio) and captures the show to files or a video (capture);\n"
        "'%s --help' lists its commands.\n",
        show::default_data_dir().c_str(), tool.c_str(), tool.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    show::ShowOptions options;
    bool data_given = false;
    // Arguments are handled strictly left to right, and the first error or information option ends
    // the program. "--help --start" prints the help and returns 0, while "--start" as the last
    // argument returns 2.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // rfind from position 0 can match only at the very start, which makes it a prefix test.
        // "--starting" matches neither form and ends up ignored.
        if (argument == "--start" || argument.rfind("--start=", 0) == 0) {
            const bool joined = argument != "--start";
            // This must come before argv[++i] below, which would otherwise fetch the null pointer
            // that ends argv and build a string from it.
            if (!joined && i + 1 == argc) {
                std::fprintf(stderr, "molvaren: --start needs an order entry: --start ORDER or --start ORDER:ROW\n");
                return 2;
            }
            // The increment consumes the value, so the loop doesn't take it for a song. The next
            // argument is used even when it begins with a dash: "--start --rehearse" tries to
            // parse "--rehearse" as the start point.
            const std::string value = joined ? argument.substr(std::strlen("--start=")) : argv[++i];
            std::string problem;
            if (!show::parse_start_point(value, options.start, problem)) {
                std::fprintf(stderr, "molvaren: --start %s\n", problem.c_str());
                return 2;
            }
            options.start_given = true;
            continue;
        }
        if (argument == "--rehearse") {
            options.rehearse = true;
            continue;
        }
        if (argument == "--data" || argument.rfind("--data=", 0) == 0) {
            const bool joined = argument != "--data";
            if (!joined && i + 1 == argc) {
                std::fprintf(stderr, "molvaren: --data needs the folder of the data set: --data DIR\n");
                return 2;
            }
            options.data_dir = joined ? argument.substr(std::strlen("--data=")) : argv[++i];
            data_given = true;
            // Catches both "--data=" and a separate empty argument, which the check for a missing
            // value lets through. A repeated --data replaces the earlier folder.
            if (options.data_dir.empty()) {
                std::fprintf(stderr, "molvaren: --data needs the folder of the data set: --data DIR\n");
                return 2;
            }
            continue;
        }
        // The empty test matters because argument[0] of an empty string is the null character,
        // which would pass as "not a dash". The value of an ignored option isn't skipped: in
        // "--other x", x becomes the song.
        if (!argument.empty() && argument[0] != '-') {
            if (!options.song.empty()) {
                std::fprintf(stderr, "molvaren: one song at a time: %s and %s\n", options.song.c_str(),
                             argument.c_str());
                return 2;
            }
            options.song = argument;
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_help(argv[0]);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("molvaren %s\n", MOLVAREN_VERSION);
            return 0;
        }
    }
    // The default folder is looked up only after the loop, so a given --data avoids the file
    // system checks.
    if (!data_given) {
        options.data_dir = show::default_data_dir();
    }
    return show::run_show(options);
}
