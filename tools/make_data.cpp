// molvaren-tool make-data: writes the show's eleven data files into a
// directory: the module compiled from the text score, the seven animations,
// the disc texture, the strip picture and the title picture.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "assets/blocks.hpp"
#include "commands.hpp"
#include "content/content.hpp"
#include "output_files.hpp"
#include "show/data_place.hpp"

#ifndef MOLVAREN_SCORE_PATH
#define MOLVAREN_SCORE_PATH "tools/content/score.txt"
#endif

namespace tool {

namespace {

bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The score of the source tree this tool was built from while that is there,
// else the one installed beside the program (share/molvaren/score.txt, next
// to the installed data set).
std::string default_score_path() {
    std::error_code error;
    if (std::filesystem::is_regular_file(MOLVAREN_SCORE_PATH, error)) {
        return MOLVAREN_SCORE_PATH;
    }
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string data_dir = error ? std::string() : show::installed_data_dir(executable.string());
    if (data_dir.empty()) {
        return MOLVAREN_SCORE_PATH;
    }
    return (std::filesystem::path(data_dir).parent_path() / "score.txt").string();
}

bool write_file(const std::filesystem::path& path, const content::Bytes& bytes) {
    return write_whole_output(path.string(), bytes.data(), bytes.size());
}

}  // namespace

int run_make_data(const MakeDataOptions& options) {
    const std::string& directory = options.dir;
    const std::string score_path = options.score.empty() ? default_score_path() : options.score;
    const std::string& font_path = options.font;
    std::string score;
    if (!read_text(score_path, score)) {
        std::fprintf(stderr, "molvaren-tool make-data: cannot read the score %s\n", score_path.c_str());
        return 1;
    }
    std::string error;
    const content::Bytes module = content::compile_score(score, score_path, error);
    if (module.empty()) {
        std::fprintf(stderr, "molvaren-tool make-data: %s\n", error.c_str());
        return 1;
    }
    const content::Bytes final_picture = content::make_final_picture(font_path, error);
    if (final_picture.empty()) {
        std::fprintf(stderr, "molvaren-tool make-data: %s\n", error.c_str());
        return 1;
    }

    const std::filesystem::path dir(directory);
    begin_outputs("molvaren-tool make-data");
    if (!make_output_folder(directory)) {
        return abandon_outputs();
    }
    bool ok = write_file(dir / assets::module_file, module);
    for (int number = 0; number < assets::animation_count && ok; ++number) {
        ok = write_file(dir / assets::animation_files[static_cast<std::size_t>(number)], content::make_animation(number));
    }
    ok = ok && write_file(dir / assets::disc_texture_file, content::make_disc_texture());
    ok = ok && write_file(dir / assets::strip_picture_file, content::make_strip_picture());
    ok = ok && write_file(dir / assets::final_picture_file, final_picture);
    if (!ok || !keep_outputs()) {
        return abandon_outputs();
    }
    return 0;
}

}  // namespace tool
