// The subcommands' arguments and options, parsed with CLI11 in this one
// file: each NAME_main builds the command's parser, fills its plain options
// struct (options.hpp) and hands it to run_NAME, or returns the status of
// --help, --version or a usage error. capture alone parses its own
// (capture/capture.cpp): the web build compiles it into a program of its own.
#include <string>

#include "commands.hpp"
#include "parse_options.hpp"

namespace tool {

namespace {

// --start, --seconds, --loop and --gain of play and render-audio.
void add_playback_options(CLI::App& app, PlaybackOptions& options) {
    app.add_option("--start", options.start, "the order entry to begin at (default 0); the entries before it count "
                                             "as played, so a return to one of them ends the song")
        ->type_name("ORDER")
        ->check(whole_number_between(0, 127));
    CLI::Option* seconds =
        app.add_option("--seconds", options.seconds,
                       "play exactly S seconds, cutting the song or going on past its end as the show's player would "
                       "(default: the song's own length)")
            ->type_name("S")
            ->check(number_between(0.0, most_seconds, true));
    app.add_option("--loop", options.loops, "repeat the song N more times (0 to 100; default 0)")
        ->type_name("N")
        ->check(whole_number_between(0, most_loops))
        ->excludes(seconds);
    app.add_option("--gain", options.gain_db,
                   "change the level by DB decibels after the mixer (-60 to 30; default 0); samples beyond 16 bits "
                   "are held at the limit and counted")
        ->type_name("DB")
        ->check(number_between(lowest_gain_db, highest_gain_db));
}

}  // namespace

int info_main(int argc, char** argv) {
    CLI::App app{"Tell what a module holds and how its song plays through the show's player: its length by the "
                 "song-end rule of play and render-audio, and whether and when it reaches the show's end (order 25, "
                 "row 48), and what the show's player does otherwise than a tracker for this song, with where. Exit status 0 for a usable module (with a warning on standard error when its song would "
                 "never end the show), 1 for a refused one.",
                 "molvaren-tool info"};
    InfoOptions options;
    app.add_option("MODULE", options.modules, "the module or modules to look at")->required();
    return parse_then_run(app, argc, argv, [&] { return run_info(options); });
}

int play_main(int argc, char** argv) {
    CLI::App app{"Play a module through the sound device with the show's player and mixer. It ends with the song "
                 "(where it first comes back to a row it has played, pattern loops apart, or where F00 stalls it), after "
                 "--seconds, or on Ctrl+C.",
                 "molvaren-tool play"};
    PlayOptions options;
    app.add_option("MODULE", options.module, "the module to play")->required();
    add_playback_options(app, options.playback);
    return parse_then_run(app, argc, argv, [&] { return run_play(options); });
}

int render_audio_main(int argc, char** argv) {
    CLI::App app{"Render a module through the show's player and mixer to a 44,100 Hz 16-bit mono WAV file. Without "
                 "--seconds the sound ends with the song: where it first comes back to a row it has played (pattern loops apart), "
                 "or where F00 stalls it.",
                 "molvaren-tool render-audio"};
    RenderAudioOptions options;
    app.add_option("MODULE", options.module, "the module to play")->required();
    app.add_option("OUT", options.wav, "the WAV file to write, or - for standard output")->required();
    add_playback_options(app, options.playback);
    app.add_option("--ticks", options.ticks, "also write one line per tick: tick number, tab, song position")
        ->type_name("TICKS.tsv");
    return parse_then_run(app, argc, argv, [&] { return run_render_audio(options); });
}

int scenes_main(int argc, char** argv) {
    CLI::App app{"Print where the show's scenes fall in the song, from the show's own score: a Markdown table of "
                 "order entries and rows (ORDER:ROW) and song positions (order x 100 + row) to scenes",
                 "molvaren-tool scenes"};
    return parse_then_run(app, argc, argv, [] { return run_scenes({}); });
}

int make_data_main(int argc, char** argv) {
    CLI::App app{"Make the show's eleven data files from the score and the picture generators",
                 "molvaren-tool make-data"};
    MakeDataOptions options;
    app.add_option("DIR", options.dir, "directory to write (created if missing)")->required();
    app.add_option("--score", options.score,
                   "the music's score text (by default the score of the source tree the tool was built from, or "
                   "else the one installed with it)");
    app.add_option("--font", options.font, "TrueType font for the title picture")->capture_default_str();
    return parse_then_run(app, argc, argv, [&] { return run_make_data(options); });
}

int preview_main(int argc, char** argv) {
    CLI::App app{"Write PNG sheets of a data directory: animations, pictures and the music", "molvaren-tool preview"};
    PreviewOptions options;
    app.add_option("DIR", options.data_dir, "the data directory (as make-data writes it)")->required();
    app.add_option("OUT", options.out_dir, "directory for the PNG files (created if missing)")->required();
    return parse_then_run(app, argc, argv, [&] { return run_preview(options); });
}

int review_main(int argc, char** argv) {
    CLI::App app{"Sheets of presented frames per scene and figures of the pictures and the sound, from a capture",
                 "molvaren-tool review"};
    ReviewOptions options;
    app.add_option("CAPTURE", options.capture_dir,
                   "a directory written by `molvaren-tool capture DATA CAPTURE --frames`")
        ->required();
    app.add_option("OUT", options.out_dir, "directory for the sheets (created if missing)")->required();
    return parse_then_run(app, argc, argv, [&] { return run_review(options); });
}

int glyphs_main(int argc, char** argv) {
    CLI::App app{"Write the glyph strip compiled into the program as a 256 x 24 grey PNG", "molvaren-tool glyphs"};
    GlyphsOptions options;
    app.add_option("OUT", options.out, "the PNG file to write")->required();
    return parse_then_run(app, argc, argv, [&] { return run_glyphs(options); });
}

int make_glyphs_main(int argc, char** argv) {
    CLI::App app{"Render the glyph strip's eight letters and write its C++ source file", "molvaren-tool make-glyphs"};
    MakeGlyphsOptions options;
    app.add_option("--font", options.font, "TrueType font to render from")->capture_default_str();
    app.add_option("OUT", options.out, "C++ source file to write (src/scenes/glyph_strip.cpp)")->required();
    return parse_then_run(app, argc, argv, [&] { return run_make_glyphs(options); });
}

int icon_main(int argc, char** argv) {
    CLI::App app{"Write the program's 256 x 256 grey PNG icon from the closing picture of a data set",
                 "molvaren-tool icon"};
    IconOptions options;
    app.add_option("DATA_DIR", options.data_dir, "the data set (its molvaren.raw)")->required();
    app.add_option("OUT", options.out, "the PNG file to write")->required();
    return parse_then_run(app, argc, argv, [&] { return run_icon(options); });
}

}  // namespace tool
