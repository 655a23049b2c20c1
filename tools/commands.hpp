#pragma once
// The subcommands of molvaren-tool. Each takes the arguments after its own
// name and returns the process exit status.

namespace tool {

struct Command {
    const char* name;
    const char* usage;    // arguments, shown in the help
    const char* summary;  // one line
    int (*run)(int argc, char** argv);
};

int glyphs_main(int argc, char** argv);       // glyphs.cpp
int make_glyphs_main(int argc, char** argv);  // make_glyphs.cpp
int render_audio_main(int argc, char** argv);  // render_audio.cpp
int play_main(int argc, char** argv);          // play.cpp
int capture_main(int argc, char** argv);       // capture/capture.cpp
int make_data_main(int argc, char** argv);    // make_data.cpp
int preview_main(int argc, char** argv);      // preview.cpp
int review_main(int argc, char** argv);       // review.cpp
int info_main(int argc, char** argv);         // info.cpp
int scenes_main(int argc, char** argv);       // scenes.cpp
int icon_main(int argc, char** argv);         // icon.cpp

}  // namespace tool
