#pragma once
// The record of the scene updates: one line per update in updates.tsv (with
// the FNV-1a hash of the shown picture) and, if asked, each picture as a PGM
// file. Hashing a picture byte by byte cannot be split up and takes about as
// long as drawing it, so a second thread does this work on copies of the
// pictures while the show goes on.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/headless_run.hpp"
#include "gfx/screen_buffer.hpp"
#include "output_files.hpp"

namespace tool {

struct UpdateRecord {
    Update update;
    std::array<std::uint8_t, gfx::visible_bytes> picture;
};

constexpr std::size_t record_slots = 32;

struct Recorder {
    Output* updates = nullptr;
    std::string frames_dir;  // empty: no frames
    std::vector<UpdateRecord> slots = std::vector<UpdateRecord>(record_slots);
    std::size_t queued = 0;    // records handed over, ever
    std::size_t recorded = 0;  // records written, ever
    bool closing = false;
    bool failed = false;  // a line or a frame could not be written (said on standard error)
    std::mutex lock;
    std::condition_variable has_work, has_room;
    std::thread worker;
};

// Writes the column line of updates.tsv and starts the writing thread.
// `frames_dir` empty: no PGM files. Every file goes through output_files.hpp;
// after a failed write the recorder writes nothing more.
void start_recorder(Recorder& recorder, Output& updates, const std::string& frames_dir);

// Hands over one update with a copy of the 192 visible rows of its picture
// `shown`; waits while every slot is still in use.
void queue_record(Recorder& recorder, const Update& update, const gfx::ScreenBuffer& shown);

// Writes what is still queued and stops the thread. False when a write failed.
bool close_recorder(Recorder& recorder);

}  // namespace tool
