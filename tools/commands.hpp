#pragma once
// The subcommands of molvaren-tool. Each has two halves: NAME_main parses
// the arguments after its own name (cli.cpp) and returns the process exit
// status, running the command itself, run_NAME, with its options when they
// are usable. The caller pairs the halves (molvaren_tool.cpp's table), so a
// program may hold the parsers of every command and the work of only some.
#include "options.hpp"

namespace tool {

struct Command {
    const char* name;
    const char* usage;    // arguments, shown in the help
    const char* summary;  // one line
    int (*run)(int argc, char** argv);
};

// A command's working half: runs it with its options and returns the exit
// status.
template <typename Options>
using Run = int (*)(const Options& options);

// The parsing halves, all in cli.cpp: each parses the arguments after the
// command's name and calls `run` with the options when they are usable.
int glyphs_main(int argc, char** argv, Run<GlyphsOptions> run);
int make_glyphs_main(int argc, char** argv, Run<MakeGlyphsOptions> run);
int render_audio_main(int argc, char** argv, Run<RenderAudioOptions> run);
int play_main(int argc, char** argv, Run<PlayOptions> run);
int capture_main(int argc, char** argv, Run<CaptureOptions> run);
int make_data_main(int argc, char** argv, Run<MakeDataOptions> run);
int preview_main(int argc, char** argv, Run<PreviewOptions> run);
int review_main(int argc, char** argv, Run<ReviewOptions> run);
int info_main(int argc, char** argv, Run<InfoOptions> run);
int scenes_main(int argc, char** argv, Run<ScenesOptions> run);
int icon_main(int argc, char** argv, Run<IconOptions> run);

// The commands, each in its own file.
int run_glyphs(const GlyphsOptions& options);             // glyphs.cpp
int run_make_glyphs(const MakeGlyphsOptions& options);    // make_glyphs.cpp
int run_render_audio(const RenderAudioOptions& options);  // render_audio.cpp
int run_play(const PlayOptions& options);                 // play.cpp
int run_capture(const CaptureOptions& options);           // capture/capture.cpp
int run_make_data(const MakeDataOptions& options);        // make_data.cpp
int run_preview(const PreviewOptions& options);           // preview.cpp
int run_review(const ReviewOptions& options);             // review.cpp
int run_info(const InfoOptions& options);                 // info.cpp
int run_scenes(const ScenesOptions& options);             // scenes.cpp
int run_icon(const IconOptions& options);                 // icon.cpp

}  // namespace tool
