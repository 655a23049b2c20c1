/*
 * Keeps one process-wide record of the files and folders a run has made, plus a flag that says the
 * run has failed. begin_outputs resets the record, and opening or claiming a file adds its
 * destination and temporary name to it. At the end either keep_outputs renames all of them into
 * place or drop_outputs removes them, and both leave the lists empty. The flag is checked before
 * each open and write, so one failure stops the rest of the run's output on whichever thread it is
 * written.
 */
#include "output_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "cli.hpp"
#include "interrupt.hpp"

namespace tool {

namespace {

// A destination and the name its bytes are written under; placed tells drop_outputs which of the
// two to remove.
struct File {
    std::string path, temporary;
    bool placed = false;  // renamed into place
};

// The files and folders of the current run.
struct OutputRun {
    const char* command = "molvaren-tool";
    std::mutex lock;  // guards the two lists: capture opens frames on its second thread
    std::vector<File> files;
    std::vector<std::string> made_folders;  // in the order made
    // Atomic, so it can be tested without the lock. Once set, only begin_outputs clears it.
    std::atomic<bool> failed{false};
};

OutputRun run;

// Takes the lock itself, and the mutex is not recursive, so a caller must not already hold it.
void add_file(const std::string& path, const std::string& temporary) {
    std::lock_guard<std::mutex> hold(run.lock);
    run.files.push_back({path, temporary});
}

}  // namespace

void begin_outputs(const char* command) {
    std::lock_guard<std::mutex> hold(run.lock);
    // Only the pointer is kept: the text must outlive the run.
    run.command = command;
    run.files.clear();
    run.made_folders.clear();
    run.failed.store(false);
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the file-size limit fails with EFBIG
#endif
    catch_interrupts();
}

void report_output_error(const std::string& path, int error) {
    // exchange returns the old value, so if two threads fail together only one prints. It comes
    // before the interruption test, so an interrupted run is marked failed too, without a message.
    if (!run.failed.exchange(true) && !interrupted()) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", run.command, path.c_str(), std::strerror(error));
    }
}

// For process 4217, "out/audio.wav" becomes "out/.audio.wav.part-4217". Staying in the same folder
// keeps the later rename within one file system.
std::string temporary_name(const std::string& path) {
    const std::filesystem::path destination(path);
    // Built by appending: gcc 12 at -O3 warns of an overlap in the operator+
    // chain that would read the same.
    std::string name = ".";
    name += destination.filename().string();
    name += ".part-";
    name += std::to_string(getpid());
    return (destination.parent_path() / name).string();
}

bool make_output_folder(const std::string& folder) {
    std::filesystem::path so_far;
    // Works from the top down: "a/b/c" tries a, then a/b, then a/b/c.
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        so_far /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") {
            continue;
        }
        // Trying mkdir first, instead of looking first, shows which folders are this run's own;
        // only those are recorded for removal.
        if (mkdir(so_far.c_str(), 0777) == 0) {
            std::lock_guard<std::mutex> hold(run.lock);
            run.made_folders.push_back(so_far.string());
            continue;
        }
        // Saved now because stat below may change errno.
        const int error = errno;
        struct stat found {};
        // stat follows links, so a symbolic link to a folder is accepted.
        if (error == EEXIST && stat(so_far.c_str(), &found) == 0 && S_ISDIR(found.st_mode)) {
            continue;
        }
        if (!run.failed.exchange(true)) {
            // EEXIST here means that something other than a usable folder has the name, so the
            // message gives "not a directory" instead of "file exists".
            std::fprintf(stderr, "%s: cannot make the folder %s: %s\n", run.command, so_far.c_str(),
                         std::strerror(error == EEXIST ? ENOTDIR : error));
        }
        return false;
    }
    return true;
}

bool open_output(Output& output, const std::string& path) {
    output = {};
    output.path = path;
    if (output_failed()) {
        return false;
    }
    // Standard output is not recorded, so it is neither renamed nor removed.
    if (path == "-") {
        output.file = stdout;
        return true;
    }
    output.temporary = temporary_name(path);
    output.file = std::fopen(output.temporary.c_str(), "wb");
    if (output.file == nullptr) {
        report_output_error(path, errno);
        return false;
    }
    // Recorded only once the open has succeeded, so a failed open leaves no entry to rename.
    add_file(path, output.temporary);
    return true;
}

bool write_output(Output& output, const void* bytes, std::size_t size) {
    if (output_failed() || output.file == nullptr) {
        return false;
    }
    if (std::fwrite(bytes, 1, size, output.file) != size) {
        report_output_error(output.path == "-" ? "standard output" : output.path, errno);
        return false;
    }
    return true;
}

bool print_output(Output& output, const char* format, ...) {
    if (output_failed() || output.file == nullptr) {
        return false;
    }
    std::va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(output.file, format, arguments);
    va_end(arguments);
    if (written < 0) {
        report_output_error(output.path == "-" ? "standard output" : output.path, errno);
        return false;
    }
    return true;
}

// The position ends just past the rewritten bytes, so a following write_output would go on from
// there and not from the end of the file.
bool rewrite_output(Output& output, long offset, const void* bytes, std::size_t size) {
    if (output_failed() || output.file == nullptr) {
        return false;
    }
    if (std::fseek(output.file, offset, SEEK_SET) != 0) {
        report_output_error(output.path, errno);
        return false;
    }
    return write_output(output, bytes, size);
}

bool close_output(Output& output) {
    if (output.file == nullptr) {
        return false;
    }
    // Bytes still buffered reach the system here, so a full disk may first show at this call.
    // Standard output is only flushed, which leaves it usable afterwards.
    const bool closed = (output.file == stdout ? std::fflush(output.file) : std::fclose(output.file)) == 0;
    const int error = errno;
    // Cleared even on failure, since fclose ends the stream either way; a second close_output just
    // returns false.
    output.file = nullptr;
    if (!closed) {
        report_output_error(output.path == "-" ? "standard output" : output.path, error);
    }
    return closed && !output_failed();
}

bool write_whole_output(const std::string& path, const void* bytes, std::size_t size) {
    Output output;
    if (!open_output(output, path)) {
        return false;
    }
    const bool written = write_output(output, bytes, size);
    // close_output stands first in the condition so that the file is closed even when the write
    // failed.
    return close_output(output) && written;
}

std::string claim_output(const std::string& path) {
    const std::string temporary = temporary_name(path);
    // Recorded before the other program has created the file; if it never does, drop_outputs
    // passes over it silently.
    add_file(path, temporary);
    return temporary;
}

bool output_failed() { return run.failed.load() || interrupted(); }

void fail_outputs() { run.failed.store(true); }

bool keep_outputs() {
    if (output_failed()) {
        drop_outputs();
        return false;
    }
    {
        // The lock is held only in this block, because drop_outputs below takes the same mutex and
        // would deadlock.
        std::lock_guard<std::mutex> hold(run.lock);
        for (File& file : run.files) {
            if (std::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
                const int error = errno;
                run.failed.store(true);
                std::fprintf(stderr, "%s: cannot put %s in place: %s\n", run.command, file.path.c_str(),
                             std::strerror(error));
                break;
            }
            // If the third of five renames fails, the first two files are removed under their
            // final names and the other three under their temporary ones.
            file.placed = true;
        }
    }
    if (run.failed.load()) {
        drop_outputs();
        return false;
    }
    std::lock_guard<std::mutex> hold(run.lock);
    // Forgets the kept files, so that a later drop_outputs cannot delete them.
    run.files.clear();
    run.made_folders.clear();
    return true;
}

int abandon_outputs() {
    const int removed = drop_outputs();
    if (!interrupted()) {
        return exit_failure;
    }
    std::fprintf(stderr, "%s: interrupted; removed what this run had written (%d %s)\n", run.command, removed,
                 removed == 1 ? "file" : "files");
    return exit_interrupted;
}

int drop_outputs() {
    std::lock_guard<std::mutex> hold(run.lock);
    // Set here too, so that a thread still writing is refused at its next call.
    run.failed.store(true);
    int removed = 0;
    for (const File& file : run.files) {
        const std::string& name = file.placed ? file.path : file.temporary;
        if (std::remove(name.c_str()) == 0) {
            ++removed;
        } else if (errno != ENOENT) {
            std::fprintf(stderr, "%s: could not remove %s: %s\n", run.command, name.c_str(), std::strerror(errno));
        }
    }
    run.files.clear();
    // The deepest first; a folder that holds something else stays.
    for (auto folder = run.made_folders.rbegin(); folder != run.made_folders.rend(); ++folder) {
        rmdir(folder->c_str());
    }
    run.made_folders.clear();
    return removed;
}

}  // namespace tool
