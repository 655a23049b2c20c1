/*
 * Writes a tab-separated line for each scene update, with a hash of its picture, and on request
 * the picture as a PGM file. With a worker thread, queue_record copies the update into a ring of
 * slots and run_recorder writes them out in order, so a slow disk holds up the show only once the
 * ring is full. The counts queued and recorded, changed under the lock, decide which side may
 * touch a slot. The updates output must stay open until close_recorder has returned.
 */
#include "capture/recorder.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "capture/fnv1a.hpp"
#include "interrupt.hpp"
#include "output_files.hpp"

namespace tool {

namespace {

// A WebAssembly build without threads (the capture run under node) has no
// second thread to hand the records to: it writes each one as it comes.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool writing_thread = false;
#else
constexpr bool writing_thread = true;
#endif

bool write_pgm(const std::string& path, const std::array<std::uint8_t, gfx::visible_bytes>& picture) {
    char header[32];
    const int header_bytes = std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", gfx::screen_width,
                                           gfx::visible_rows);
    Output file;
    if (!open_output(file, path)) {
        return false;
    }
    const bool written = write_output(file, header, static_cast<std::size_t>(header_bytes)) &&
                         write_output(file, picture.data(), picture.size());
    // Closing comes first in the test, so the file is closed even after a failed write.
    return close_output(file) && written;
}

void write_record(Recorder& recorder, const UpdateRecord& record) {
    const Update& r = record.update;
    bool ok = print_output(*recorder.updates, "%lld\t%d\t%d\t%d\t%s\t%d\t%d\t%016llx\n",
                           static_cast<long long>(r.index), r.position, r.frame_time, r.anim_advance,
                           r.aux ? "aux" : "main", r.gain, r.offset,
                           static_cast<unsigned long long>(fnv1a(record.picture.data(), record.picture.size())));
    if (ok && !recorder.frames_dir.empty()) {
        char name[32];
        // Update 7 becomes /00007.pgm; the slash joins the name to the folder.
        std::snprintf(name, sizeof name, "/%05lld.pgm", static_cast<long long>(r.index));
        ok = write_pgm(recorder.frames_dir + name, record.picture);
    }
    // A failure is only ever set, never cleared, so close_recorder still reports it when later
    // records succeed.
    if (!ok) {
        std::lock_guard<std::mutex> hold(recorder.lock);
        recorder.failed = true;
    }
}

void run_recorder(Recorder& recorder) {
    while (true) {
        std::unique_lock<std::mutex> hold(recorder.lock);
        recorder.has_work.wait(hold, [&] { return recorder.recorded < recorder.queued || recorder.closing; });
        if (recorder.recorded == recorder.queued) {
            return;  // closing, and everything written
        }
        // The slot can be read without the lock: queue_record cannot reuse it until recorded goes
        // up below.
        const UpdateRecord& record = recorder.slots[recorder.recorded % record_slots];
        hold.unlock();
        write_record(recorder, record);
        hold.lock();
        ++recorder.recorded;
        recorder.has_room.notify_one();
    }
}

}  // namespace

void start_recorder(Recorder& recorder, Output& updates, const std::string& frames_dir) {
    recorder.updates = &updates;
    recorder.frames_dir = frames_dir;
    print_output(updates, "index\tposition\tframe_time\tanim_advance\tshown\tpalette_gain\tpalette_offset\thash\n");
    if (writing_thread) {
        // Ctrl+C goes to the thread that runs the show, which stops and cleans up.
        without_interrupts([&] { recorder.worker = std::thread(run_recorder, std::ref(recorder)); });
    }
}

void queue_record(Recorder& recorder, const Update& update, const gfx::ScreenBuffer& shown) {
    // Without a worker both counts rise together and the first slot serves every update.
    if (!writing_thread) {
        UpdateRecord& r = recorder.slots.front();
        r.update = update;
        std::copy_n(shown.begin(), gfx::visible_bytes, r.picture.begin());
        write_record(recorder, r);
        ++recorder.queued;
        ++recorder.recorded;
        return;
    }
    std::unique_lock<std::mutex> hold(recorder.lock);
    recorder.has_room.wait(hold, [&] { return recorder.queued - recorder.recorded < record_slots; });
    UpdateRecord& r = recorder.slots[recorder.queued % record_slots];
    hold.unlock();
    r.update = update;
    std::copy_n(shown.begin(), gfx::visible_bytes, r.picture.begin());
    hold.lock();
    // Counting the slot only after the copy keeps the worker from reading a half-filled record.
    // Copying unlocked relies on a single thread queueing.
    ++recorder.queued;
    recorder.has_work.notify_one();
}

bool close_recorder(Recorder& recorder) {
    {
        std::lock_guard<std::mutex> hold(recorder.lock);
        recorder.closing = true;
    }
    recorder.has_work.notify_one();
    if (recorder.worker.joinable()) {
        // The worker empties the ring before it returns, so after the join failed is final and
        // needs no lock.
        recorder.worker.join();
    }
    return !recorder.failed;
}

}  // namespace tool
