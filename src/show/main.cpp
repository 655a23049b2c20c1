// The show's entry point. SDL 1.2 may rename main to wrap it; run_show does
// all the work. The show takes no options: --help and --version print a
// short text and exit, and every other argument is ignored.
#include <cstdio>
#include <cstring>
#include <string>

#include "show/show.hpp"

#ifndef MOLVAREN_VERSION
#define MOLVAREN_VERSION "unknown"
#endif

namespace {

// The companion tool, built beside the show: "build/molvaren-tool" for a show
// started as "build/molvaren".
std::string tool_path(const char* program) {
    const char* slash = program != nullptr ? std::strrchr(program, '/') : nullptr;
    const std::string directory = slash != nullptr ? std::string(program, slash + 1) : std::string();
    return directory + "molvaren-tool";
}

void print_help(const char* program) {
    const std::string tool = tool_path(program);
    std::printf(
        "usage: molvaren [--help | --version]\n"
        "\n"
        "Molvaren, a self-running audiovisual show: one tracker module through its own\n"
        "player and mixer, and greyscale effects locked to the song position, in a\n"
        "640 x 480 window. It takes no options; other arguments are ignored.\n"
        "\n"
        "It reads its eleven files from data/ under the working directory (the module\n"
        "data/tehas2.mod and ten pictures and animations). A missing or short file is\n"
        "named on standard error and the show exits with status 1.\n"
        "\n"
        "Keys: Escape or any mouse button ends the show, as does Ctrl+C in the\n"
        "terminal; it also ends by itself after its last scene (order 25, row 48).\n"
        "\n"
        "The companion tool, %s, makes the data set (make-data DIR),\n"
        "tells whether a module fits the show (info MODULE), plays and renders it\n"
        "(play, render-audio) and captures the show to files or a video (capture);\n"
        "'%s --help' lists its commands.\n",
        tool.c_str(), tool.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_help(argv[0]);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("molvaren %s\n", MOLVAREN_VERSION);
            return 0;
        }
    }
    return show::run_show();
}
