// molvaren-tool: the show's companion for people who make music and pictures
// for it, and for the tests. One binary, one subcommand per job.
#include <cstdio>
#include <cstring>

#include "cli.hpp"
#include "commands.hpp"

namespace {

// Picks the subcommand named by the first argument out of a fixed table and returns its result as
// the program's exit status. Each row pairs a name and its help text with a function; for every
// row but help that function is an instance of the command template, which hands a parser the work
// to run. The help listing reads the same table, so a new row is both listed and dispatched. This
// declaration comes first because the table needs the address of help_main, whose definition in
// turn needs the table through print_help.
int help_main(int argc, char** argv);

// A command's parser handed its work.
template <auto parse, auto run>
int command(int argc, char** argv) {
    // Both functions are template arguments, so each pair becomes its own plain function of the
    // type the table stores.
    return parse(argc, argv, run);
}

// Add a line here for each new subcommand (declared in commands.hpp).
constexpr tool::Command commands[] = {
    {"help", "", "this list", help_main},
    {"info", "MODULE...",
     "what a module holds, how long its song plays and whether it reaches the show's end (order 25, row 48)",
     command<tool::info_main, tool::run_info>},
    {"play", "MODULE [--start ORDER] [--seconds S] [--loop N] [--gain DB]",
     "play a module through the sound device with the show's player and mixer, to the song's end",
     command<tool::play_main, tool::run_play>},
    {"render-audio", "MODULE OUT.wav|- [--start ORDER] [--seconds S] [--loop N] [--gain DB] [--ticks TICKS.tsv]",
     "the same sound into a 44,100 Hz 16-bit mono WAV file, or to standard output",
     command<tool::render_audio_main, tool::run_render_audio>},
    {"scenes", "", "where the show's scenes fall in a song: order entries and rows to scenes, from the score",
     command<tool::scenes_main, tool::run_scenes>},
    {"capture", "DATA_DIR OUTDIR [--start ORDER[:ROW]] [--frames] [--video FILE [--scale N]]",
     "run the whole show without a window on a simulated clock: updates.tsv, audio.wav, frames, a video",
     command<tool::capture_main, tool::run_capture>},
    {"make-data", "DIR [--score FILE] [--font FONT]", "write the show's eleven data files into DIR",
     command<tool::make_data_main, tool::run_make_data>},
    {"preview", "DIR OUT", "write PNG sheets of the data in DIR (animations, pictures, music) into OUT",
     command<tool::preview_main, tool::run_preview>},
    {"review", "CAPTURE OUT",
     "sheets of presented frames per scene, and figures of the pictures and the sound, from a capture made with "
     "--frames",
     command<tool::review_main, tool::run_review>},
    {"glyphs", "OUT.png", "write the compiled-in glyph strip as a 256 x 24 grey PNG",
     command<tool::glyphs_main, tool::run_glyphs>},
    {"make-glyphs", "[--font FONT] OUT.cpp", "render the glyph strip's letters and write its source file",
     command<tool::make_glyphs_main, tool::run_make_glyphs>},
    {"icon", "DATA_DIR OUT.png", "write the program's 256 x 256 icon, made from the data set's closing picture",
     command<tool::icon_main, tool::run_icon>},
};

void print_help(std::FILE* out) {
    std::fprintf(out,
                 "usage: molvaren-tool COMMAND [ARGS]\n"
                 "       molvaren-tool COMMAND --help    the command's arguments and options\n"
                 "       molvaren-tool --version\n\ncommands:\n");
    for (const tool::Command& command : commands) {
        // An empty usage text, as in the help row, just leaves a space after the name.
        std::fprintf(out, "  %s %s\n      %s\n", command.name, command.usage, command.summary);
    }
}

// Extra words are ignored: "help play" prints the same full list.
int help_main(int, char**) {
    print_help(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Also keeps argv[1] below from being used when there is none. A missing command is a usage
    // error, so the list goes to standard error; a list that was asked for goes to standard output
    // with status 0.
    if (argc < 2) {
        print_help(stderr);
        return tool::exit_usage;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        print_help(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("molvaren-tool %s\n", tool::version());
        return 0;
    }
    for (const tool::Command& command : commands) {
        // Only the exact, case-sensitive name matches; "cap" is an unknown command.
        if (std::strcmp(argv[1], command.name) == 0) {
            // Drops the program and command names: "molvaren-tool play a.mod --loop 2" has argc 5,
            // and the parser gets 3 arguments starting at a.mod.
            return command.run(argc - 2, argv + 2);
        }
    }
    std::fprintf(stderr, "molvaren-tool: unknown command '%s'\nRun 'molvaren-tool --help' to see the commands.\n",
                 argv[1]);
    return tool::exit_usage;
}
