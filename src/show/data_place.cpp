// The desktop show's default data folder. The running executable is found
// through /proc/self/exe, which names the real file after every symbolic
// link, so a link in bin/ to a copy elsewhere still finds that copy's data.
#include "show/data_place.hpp"

#include <filesystem>
#include <system_error>

namespace show {

namespace {

constexpr char working_data_dir[] = "data";

bool is_folder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::string installed_data_dir(std::string_view executable) {
    const std::filesystem::path program(executable);
    if (!program.has_parent_path()) {
        return {};
    }
    return (program.parent_path() / ".." / "share" / "molvaren" / "data").lexically_normal().string();
}

std::string default_data_dir() {
    if (is_folder(working_data_dir)) {
        return working_data_dir;
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::string installed = installed_data_dir(executable.string());
        if (!installed.empty() && is_folder(installed)) {
            return installed;
        }
    }
    return working_data_dir;
}

}  // namespace show
