#pragma once
// Every file a command writes goes through here, so that a run leaves either
// its whole output or nothing at all:
//   - each file is written under a temporary name beside its destination
//     (".NAME.part-PID" in the same folder) and renamed into place by
//     keep_outputs, once the whole output of the run is complete;
//   - the first write that fails (a full disk, an I/O error, a file-size
//     limit, a folder that cannot be written) says "COMMAND: cannot write
//     PATH: reason" with the system's reason and marks the run failed; the
//     command stops and calls drop_outputs;
//   - drop_outputs removes every file of this run, and the folders the run
//     made (a folder that was there before stays).
// The command's loop asks output_failed() and interrupted() (interrupt.hpp)
// as it goes. Standard output ("-") is written as it comes; nothing of it can
// be taken back. Files may be opened, written and closed from a second thread
// (capture's recorder); each Output is used by one thread at a time.
#include <cstddef>
#include <cstdio>
#include <string>

namespace tool {

struct Output {
    std::FILE* file = nullptr;
    std::string path;       // the destination, as the user named it; "-" for standard output
    std::string temporary;  // where it is written until keep_outputs
};

// Starts a run for `command` (the prefix of its messages): forgets any
// earlier run, makes a write past a file-size limit fail with EFBIG instead
// of ending the process, and catches Ctrl+C and SIGTERM (interrupt.hpp):
// after one, every write fails quietly and the command ends with
// abandon_outputs.
void begin_outputs(const char* command);

// Makes `folder` and any missing parents, remembering which ones this run
// made. False, with the reason said, when it cannot.
bool make_output_folder(const std::string& folder);

// Opens `path` ("-": standard output) for writing under its temporary name.
// False, with the reason said, when it cannot.
bool open_output(Output& output, const std::string& path);

// Appends `size` bytes. False once any write of the run has failed.
bool write_output(Output& output, const void* bytes, std::size_t size);

// Appends formatted text, as fprintf.
[[gnu::format(printf, 2, 3)]] bool print_output(Output& output, const char* format, ...);

// Rewrites `size` bytes at `offset` from the start (a header completed at the
// end). Not for standard output.
bool rewrite_output(Output& output, long offset, const void* bytes, std::size_t size);

// Closes the file; its temporary name waits for keep_outputs. False when
// anything of it failed to reach the disk.
bool close_output(Output& output);

// Whole file at once: open, write, close.
bool write_whole_output(const std::string& path, const void* bytes, std::size_t size);

// Takes `path` into the run for a file that another program writes (ffmpeg):
// returns the temporary name it must write to.
std::string claim_output(const std::string& path);

// Says "COMMAND: cannot write PATH: reason" (the first failure of a run
// only) and marks the run failed; `error` is an errno value.
void report_output_error(const std::string& path, int error);

// True once a write, an open or a close of this run has failed, or an
// interruption has come.
bool output_failed();

// Marks the run failed for a reason the command says itself (damaged input, a
// failed encoder), so that nothing of it is kept.
void fail_outputs();

// Renames every file of the run into place. Call it with every Output
// closed. False (and everything dropped) when the run has failed or a rename
// fails.
bool keep_outputs();

// Closes what is still open and removes every file of the run and the
// folders it made. Returns how many files it removed; says which ones it
// could not remove.
int drop_outputs();

// drop_outputs for a command that gives up: after Ctrl+C says
// "COMMAND: interrupted; removed ..." and returns 130, else returns 1 (the
// failure itself was said where it happened).
int abandon_outputs();

// The temporary name of `path` in the same folder.
std::string temporary_name(const std::string& path);

}  // namespace tool
