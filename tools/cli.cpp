// The subcommands' arguments and options, parsed with CLI11 in this one
// file: each NAME_main builds the command's parser, fills its plain options
// struct (options.hpp) and hands it to the command's run function, or returns
// the status of --help, --version or a usage error. The run function comes
// from the caller (molvaren-tool's table of commands, or the web build's
// capture program), so this file names no command's code and links into a
// program that holds only some of the commands.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli.hpp"
#include "commands.hpp"

namespace tool {

namespace {

// A parse error in words a person reads: CLI11's own texts ("MODULE is
// required", "--seconds: ..."), except for these three.
std::string readable(const CLI::ParseError& error) {
    const std::string what = error.what();
    const std::size_t colon = what.find(": ");
    // The name before the first colon is kept: a text that starts with "--gain:" and speaks of
    // something missing becomes "--gain needs a value".
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && what.find("missing") != std::string::npos) {
        return what.substr(0, what.find(':')) + " needs a value";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && colon != std::string::npos) {
        // CLI11 words one leftover and several differently, and the plural wording decides between
        // the two texts. substr(colon) keeps the colon and the list of arguments after it.
        const bool several = what.find("arguments were") != std::string::npos;
        return (several ? "unexpected arguments" : "unexpected argument") + what.substr(colon);
    }
    if (const std::size_t excludes = what.find(" excludes "); dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr &&
                                                             excludes != std::string::npos) {
        // 10 is the length of " excludes ", so "--loop excludes --seconds" becomes "--loop cannot
        // be used with --seconds".
        return what.substr(0, excludes) + " cannot be used with " + what.substr(excludes + 10);
    }
    return what;
}

// The first unknown option among the arguments CLI11 left over, or "".
std::string unknown_option(const CLI::App& app) {
    for (const std::string& arg : app.remaining()) {
        // A lone "-" is a value, not an option: render-audio takes it as OUT for standard output.
        // The size test keeps it from being reported as unknown.
        if (arg.size() > 1 && arg.front() == '-') {
            return arg;
        }
    }
    return {};
}

// Parses a subcommand's arguments into `app`, which also gets --version and
// fills `options`, and runs the command with them when they are usable;
// otherwise returns the status of what was done instead (help or version
// printed: 0; a usage error reported: 2).
template <typename Options>
int parse_then_run(CLI::App& app, int argc, char** argv, Run<Options> run, const Options& options) {
    app.set_version_flag("--version", std::string("molvaren-tool ") + version());
    // `argv` already begins after the command's name, so no element is skipped. `options` must be
    // the same struct that the caller bound to `app`: parsing writes through those bindings, and
    // `run` then reads the results through this reference.
    std::vector<std::string> args(argv, argv + argc);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        // CallForHelp and CallForVersion are themselves kinds of ParseError, so their handlers
        // must stand before the general one; otherwise --help would end as a usage error with
        // status 2.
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
        // Only these two errors can be the after-effect of a mistyped option. For "play --foo"
        // CLI11 complains that MODULE is required, while "--foo" sits among the leftovers, so the
        // message becomes "unknown option --foo". Other errors, such as a value out of range, keep
        // their own text even if an unknown option is present.
        const bool leftover = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr ||
                              dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
        return usage_error(app.get_name().c_str(),
                           leftover && !option.empty() ? "unknown option " + option : readable(error));
    }
    return run(options);
}

// A check for an option that takes a number between `low` and `high`
// (inclusive; `above_low` excludes `low`), with the messages in words:
// "--seconds: "abc" is not a number", "--gain: 40 is above 30".
CLI::Validator number_between(double low, double high, bool above_low = false) {
    // CLI11 takes an empty string as a pass and any other as the message, which it puts after the
    // option's name. The limits are captured by value because the lambda runs during parsing, long
    // after this function has returned. The empty description at the end adds nothing to the help.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            // strtod reports overflow only through errno, which it never clears, so an old ERANGE
            // would condemn a good number.
            errno = 0;
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // The whole text has to be one finite number: "12x" leaves `end` before the
            // terminator, "abc" leaves it at the start, "inf" and "nan" are read but not finite,
            // and "1e999" sets ERANGE.
            if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value) || errno == ERANGE) {
                return "\"" + text + "\" is not a number";
            }
            // With `above_low` the limit itself is refused as well: --seconds 0 gives "0 is not
            // above 0", whereas --gain -60, exactly at its lowest value, passes.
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
CLI::Validator whole_number_between(long low, long high) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            errno = 0;
            char* end = nullptr;
            // Base 10 stops at the first character that is not a digit, so "12.5" and "0x10" leave
            // a rest and are refused as not whole. A number that is read but lies outside gives,
            // for 0 to 127, "300 is not in 0 to 127".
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


// --start, --seconds, --loop and --gain of play and render-audio.
void add_playback_options(CLI::App& app, PlaybackOptions& options) {
    // The options are bound by reference, so `options` has to live until parsing is over; both
    // callers pass a member of their own local struct. The check knows nothing of the module: an
    // order entry beyond the end of its song still passes here.
    app.add_option("--start", options.start, "the order entry to begin at (default 0); the entries before it count "
                                             "as played, so a return to one of them ends the song")
        ->type_name("ORDER")
        ->check(whole_number_between(0, 127));
    // Kept as a pointer because --loop below has to name it. CLI11 makes an exclusion mutual, so
    // --seconds together with --loop is a usage error in either order.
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

// A --video name ffmpeg is asked for: FILE.mp4 or FILE.webm.
std::string check_video_name(std::string& path) {
    // The same test as in prepare_video, made during parsing so that a wrong name ends with status
    // 2 before any work starts. The comparison is exact: "show.mkv" and "show.MP4" are both
    // refused. The parameter is a non-const reference only because CLI11's validators have that
    // form; the text is not changed.
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension == ".mp4" || extension == ".webm" ? std::string()
                                                       : path + ": the file name must end in .mp4 or .webm";
}

}  // namespace

int info_main(int argc, char** argv, Run<InfoOptions> run) {
    CLI::App app{"Tell what a module holds and how its song plays through the show's player: its length by the "
                 "song-end rule of play and render-audio, and whether and when it reaches the show's end (order 25, "
                 "row 48), and what the show's player does otherwise than a tracker for this song, with where. Exit status 0 for a usable module (with a warning on standard error when its song would "
                 "never end the show), 1 for a refused one.",
                 "molvaren-tool info"};
    // The pattern of the commands below: the struct starts with its defaults, add_option ties its
    // fields to names, and parse_then_run fills them and calls `run`. The app's second argument is
    // the full command name, which usage errors carry as their prefix.
    InfoOptions options;
    app.add_option("MODULE", options.modules, "the module or modules to look at")->required();
    return parse_then_run(app, argc, argv, run, options);
}

int play_main(int argc, char** argv, Run<PlayOptions> run) {
    CLI::App app{"Play a module through the sound device with the show's player and mixer. It ends with the song "
                 "(where it first comes back to a row it has played, pattern loops apart, or where F00 stalls it), after "
                 "--seconds, or on Ctrl+C.",
                 "molvaren-tool play"};
    PlayOptions options;
    app.add_option("MODULE", options.module, "the module to play")->required();
    // The playback options go into a struct inside PlayOptions, so play and render-audio share
    // their names, limits and help texts; a change there reaches both commands.
    add_playback_options(app, options.playback);
    return parse_then_run(app, argc, argv, run, options);
}

int render_audio_main(int argc, char** argv, Run<RenderAudioOptions> run) {
    CLI::App app{"Render a module through the show's player and mixer to a 44,100 Hz 16-bit mono WAV file. Without "
                 "--seconds the sound ends with the song: where it first comes back to a row it has played (pattern loops apart), "
                 "or where F00 stalls it.",
                 "molvaren-tool render-audio"};
    RenderAudioOptions options;
    // Positional arguments are filled in the order they are added, so MODULE has to come before
    // OUT.
    app.add_option("MODULE", options.module, "the module to play")->required();
    app.add_option("OUT", options.wav, "the WAV file to write, or - for standard output")->required();
    add_playback_options(app, options.playback);
    app.add_option("--ticks", options.ticks, "also write one line per tick: tick number, tab, song position")
        ->type_name("TICKS.tsv");
    return parse_then_run(app, argc, argv, run, options);
}

int scenes_main(int argc, char** argv, Run<ScenesOptions> run) {
    CLI::App app{"Print where the show's scenes fall in the song, from the show's own score: a Markdown table of "
                 "order entries and rows (ORDER:ROW) and song positions (order x 100 + row) to scenes",
                 "molvaren-tool scenes"};
    // There is nothing to bind, so a temporary will do; it lives until parse_then_run has
    // returned, and so through the whole run. --help, --version and the refusal of stray arguments
    // work as for the other commands.
    return parse_then_run(app, argc, argv, run, ScenesOptions{});
}

int capture_main(int argc, char** argv, Run<CaptureOptions> run) {
    CLI::App app{"Run the whole show without a window on a simulated clock and record every scene update, the "
                 "sound and, if asked, the pictures and a video",
                 "molvaren-tool capture"};
    CaptureOptions options;
    app.add_option("DATA_DIR", options.data_dir, "the directory with the eleven data files")->required();
    app.add_option("OUTDIR", options.out_dir, "where updates.tsv, audio.wav and frames/ go (made if missing)")
        ->required();
    app.add_flag("--frames", options.frames, "also write every update's shown screen as OUTDIR/frames/NNNNN.pgm");
    // The pointer is needed twice below: --scale requires this option and --start rules it out.
    CLI::Option* video_option =
        app.add_option("--video", options.video,
                       "also record the presented picture with the sound through ffmpeg: FILE.mp4 (H.264 and AAC) or "
                       "FILE.webm (VP9 and Opus), 640 x 480")
            ->type_name("FILE")
            ->check(CLI::Validator(check_video_name, "FILE"));
    // needs() makes --scale without --video a usage error instead of a setting that silently does
    // nothing. The upper limit comes from largest_video_scale, while the help text spells out 4,
    // so the two have to be changed together.
    app.add_option("--scale", options.scale,
                   "with --video: enlarge the picture N times (1 to 4), every pixel an N x N block, the 4:3 picture "
                   "kept: 2 gives 1280 x 960, 4 gives 2560 x 1920")
        ->type_name("N")
        ->check(whole_number_between(1, largest_video_scale))
        ->needs(video_option);
    // The --start of play takes a bare order entry; this one may carry a row, and "25:48" would
    // fail the whole-number check at the colon. So no check is attached, and the form and range of
    // the value are not examined in this parser. Together with --video it is refused, whichever
    // comes first.
    app.add_option("--start", options.start,
                   "start at order entry ORDER (row ROW): the show is run ahead without writing anything to the first "
                   "update that reaches it, and recorded from there, each update with its index, position and time "
                   "in the whole show; audio.wav begins at that update's time")
        ->type_name("ORDER[:ROW]")
        ->excludes(video_option);
    return parse_then_run(app, argc, argv, run, options);
}

int make_data_main(int argc, char** argv, Run<MakeDataOptions> run) {
    CLI::App app{"Make the show's eleven data files from the score and the picture generators",
                 "molvaren-tool make-data"};
    MakeDataOptions options;
    app.add_option("DIR", options.dir, "directory to write (created if missing)")->required();
    // The default is not worked out here: without the option, options.score reaches `run` with its
    // initial value.
    app.add_option("--score", options.score,
                   "the music's score text (by default the score of the source tree the tool was built from, or "
                   "else the one installed with it)");
    // capture_default_str copies the field's present value into the help, so the struct must
    // already hold its default when this line runs.
    app.add_option("--font", options.font, "TrueType font for the title picture")->capture_default_str();
    return parse_then_run(app, argc, argv, run, options);
}

int preview_main(int argc, char** argv, Run<PreviewOptions> run) {
    CLI::App app{"Write PNG sheets of a data directory: animations, pictures and the music", "molvaren-tool preview"};
    PreviewOptions options;
    // Both directories are only taken as text here; no check is attached, so a missing one is not
    // a usage error of the parser.
    app.add_option("DIR", options.data_dir, "the data directory (as make-data writes it)")->required();
    app.add_option("OUT", options.out_dir, "directory for the PNG files (created if missing)")->required();
    return parse_then_run(app, argc, argv, run, options);
}

int review_main(int argc, char** argv, Run<ReviewOptions> run) {
    CLI::App app{"Sheets of presented frames per scene and figures of the pictures and the sound, from a capture",
                 "molvaren-tool review"};
    ReviewOptions options;
    // The parser cannot tell whether the capture was made with --frames, so a directory without
    // pictures gets past this point.
    app.add_option("CAPTURE", options.capture_dir,
                   "a directory written by `molvaren-tool capture DATA CAPTURE --frames`")
        ->required();
    app.add_option("OUT", options.out_dir, "directory for the sheets (created if missing)")->required();
    return parse_then_run(app, argc, argv, run, options);
}

int glyphs_main(int argc, char** argv, Run<GlyphsOptions> run) {
    CLI::App app{"Write the glyph strip compiled into the program as a 256 x 24 grey PNG", "molvaren-tool glyphs"};
    GlyphsOptions options;
    app.add_option("OUT", options.out, "the PNG file to write")->required();
    return parse_then_run(app, argc, argv, run, options);
}

int make_glyphs_main(int argc, char** argv, Run<MakeGlyphsOptions> run) {
    CLI::App app{"Render the glyph strip's eight letters and write its C++ source file", "molvaren-tool make-glyphs"};
    MakeGlyphsOptions options;
    // Standing before OUT does not matter for an option with a name: only positional arguments
    // depend on the order of these calls.
    app.add_option("--font", options.font, "TrueType font to render from")->capture_default_str();
    app.add_option("OUT", options.out, "C++ source file to write (src/scenes/glyph_strip.cpp)")->required();
    return parse_then_run(app, argc, argv, run, options);
}

int icon_main(int argc, char** argv, Run<IconOptions> run) {
    CLI::App app{"Write the program's 256 x 256 grey PNG icon from the closing picture of a data set",
                 "molvaren-tool icon"};
    IconOptions options;
    // The argument is the directory of the data set, not the picture file inside it that the help
    // names.
    app.add_option("DATA_DIR", options.data_dir, "the data set (its molvaren.raw)")->required();
    app.add_option("OUT", options.out, "the PNG file to write")->required();
    return parse_then_run(app, argc, argv, run, options);
}

}  // namespace tool
