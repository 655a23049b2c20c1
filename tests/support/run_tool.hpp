#pragma once
// Running the built programs from the tests: a command line through the
// shell, its status and what it wrote; scratch folders and files.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tool_test {

namespace fs = std::filesystem;

inline const std::string tool = MOLVAREN_BINARY_DIR "/molvaren-tool";
inline const std::string show = MOLVAREN_BINARY_DIR "/molvaren";
inline const fs::path corpus = MOLVAREN_CORPUS_DIR;

struct Outcome {
    int status;  // the exit status; -1 when killed by a signal
    std::string out, err;
};

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    const std::string text = read_text(path);
    return {text.begin(), text.end()};
}

inline void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Built by appending: gcc 12 at -O3 warns of an overlap in the operator+
// chain that would read the same.
inline std::string quoted(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

// A directory of this test process's own (CTest runs the tests as parallel
// processes), empty.
inline fs::path fresh_dir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("molvaren_tool_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs `command` through the shell in `dir`, standard output and error kept
// in files there.
inline Outcome run(const std::string& command, const fs::path& dir) {
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    const std::string line = "cd " + quoted(dir) + " && " + command + " >" + quoted(out) + " 2>" + quoted(err);
    const int raw = std::system(line.c_str());
    Outcome outcome{raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(out), read_text(err)};
    fs::remove(out);
    fs::remove(err);
    return outcome;
}

}  // namespace tool_test
