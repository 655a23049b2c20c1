#pragma once
// The subcommands of molvaren-tool. Each has two halves: NAME_main parses
// the arguments after its own name (cli.cpp) and returns the process exit
// status, running the command itself, run_NAME, with its options when they
// are usable.
#include "options.hpp"

namespace tool {

struct Command {
    const char* name;
    const char* usage;    // arguments, shown in the help
    const char* summary;  // one line
    int (*run)(int argc, char** argv);
};

// The parsing halves, in cli.cpp but for capture_main (capture/capture.cpp).
int glyphs_main(int argc, char** argv);
int make_glyphs_main(int argc, char** argv);
int render_audio_main(int argc, char** argv);
int play_main(int argc, char** argv);
int capture_main(int argc, char** argv);
int make_data_main(int argc, char** argv);
int preview_main(int argc, char** argv);
int review_main(int argc, char** argv);
int info_main(int argc, char** argv);
int scenes_main(int argc, char** argv);
int icon_main(int argc, char** argv);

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
