#pragma once
// The web page's sound driver. The page's audio context asks for the sound
// one 2,048-sample buffer at a time, on the page's own thread, and says when
// that buffer will be heard; the driver fills it with the show's fill routine
// and remembers when each buffer plays and which song position each tick
// left. The show's pass then asks which tick is being heard and draws that
// tick's position, so the picture follows the sound as heard rather than the
// sound made ahead of it. Without an audio context a timer clock, pumped by
// the show's pass, makes the buffers in real time and nobody hears them.
//
// No browser header: the page reaches it through molvaren_audio_fill.
#include <array>
#include <cstdint>
#include <span>

#include "audio/output.hpp"

namespace audio {

constexpr int heard_buffers_kept = 32;  // play times of the latest buffers, 1.5 s of sound
constexpr int heard_ticks_kept = 128;   // song positions of the latest ticks, 2.56 s
// One buffer of sound in seconds, 46.4 ms.
constexpr double buffer_seconds = static_cast<double>(buffer_samples) / output_rate_default;
// The timer clock makes up at most this much lost time (a page the browser
// stopped running); beyond it the music waits instead.
constexpr double timer_catch_up_seconds = 1.0;

// A buffer of the stream and when it is heard, in seconds on the page's sound
// clock (the audio context's time, or the page's own clock for the timer).
struct PlayedBuffer {
    double start;               // when its first sample is heard
    std::int64_t first_sample;  // its first sample's index in the stream
};

struct WebAudio {
    bool device = false;   // an audio context asks for the buffers; otherwise the timer makes them
    bool playing = false;  // between web_audio_start and web_audio_stop
    std::int32_t position_before_start = 0;  // the song position before the first tick
    std::int64_t buffers_made = 0;
    std::int64_t ticks_run = 0;
    std::int64_t next_sample = 0;    // the index in the stream of the next sample made
    std::int64_t stream_begins = 0;  // the first buffer of the stream now playing (see web_audio_go_on)
    double timer_next = 0;  // the timer clock: when its next buffer is due
    std::int64_t reports_from = 0;  // the first buffer whose report counts, once it is made (see web_audio_join)
    std::int64_t held_tick = -1;    // after a join, the tick heard is never earlier than this
    std::array<PlayedBuffer, heard_buffers_kept> buffers{};  // buffer n at n % heard_buffers_kept
    std::array<std::int32_t, heard_ticks_kept> tick_positions{};  // tick k at k % heard_ticks_kept
    std::array<std::int16_t, buffer_samples> buffer{};
    std::array<std::int16_t, buffer_samples> pending{};  // made ahead, to begin the next buffer with
    int pending_samples = 0;
    bool paused = false;
    double paused_heard = 0;  // the sound clock when the pause began
};

inline WebAudio web_audio{};

// The tick being heard at a moment: its index from the start of the song (-1
// before the first tick is heard) and the song position it left.
struct HeardTick {
    std::int64_t tick;
    std::int32_t position;
};

// What pt_init does for the page: forgets any earlier playing, installs the
// mixer's operations at 44,100 samples a second and prepares the voices
// (reset_voices, set_master_volume(64), start_output). Call before pt_load.
void web_audio_open();

// Starts the music at `rate` ticks a second. With `device`, the page's audio
// context asks for the buffers (web_audio_fill); without, the timer clock
// makes its first buffer due at `now` and one every 46.4 ms after it.
void web_audio_start(int rate, bool device, double now);

// Hands the stream, made so far by the timer clock, over to an audio context
// that came up after the music started: from now on the context asks for the
// buffers, which go on from the sample the timer made last, so the sound
// joins at the song position being shown. `timer_now` and `context_now` are
// the same moment on the two clocks. The timer's reports, moved onto the
// context's clock, tell what is heard until the context's first buffer is
// made; from then on only the context's reports count, and the tick heard
// never goes back before the one heard at the join. Returns the index in
// the stream of the first sample the context will ask for. Does nothing
// (and returns -1) unless the timer makes the music.
std::int64_t web_audio_join(double timer_now, double context_now);

// Stops the music: every later buffer is silence and the timer stops.
void web_audio_stop();

// The music goes on from a show run ahead (show/run_ahead.hpp), after
// web_audio_start: `pending` is the sound already made from the sample
// `first_sample` of the stream on, the next buffer begins with it and the
// fill routine goes on after it; `positions` holds the song position after
// every tick run so far, and the tick heard is never earlier than `tick`
// (the one being shown) until this stream's sound is heard. The buffers made
// before belong to a stream that is left: their reports no longer count.
// With the timer, its next buffer is due at `now`.
void web_audio_go_on(std::span<const std::int16_t> pending, std::int64_t first_sample,
                     std::span<const std::int32_t> positions, std::int64_t tick, double now);

// Space: the sound holds at `heard_now` and no buffer is made until it goes
// on. The page suspends its audio context meanwhile, whose clock stops with
// it; the timer's clock does not stop, so on going on its buffers' times
// move by the time the pause lasted, and the stream takes up where it held.
void web_audio_pause(double heard_now);
void web_audio_go_on_after_pause(double heard_now);

// Makes the next buffer of the stream, to be heard from `start` on, and
// returns it. Silence, and nothing remembered, when the music is not playing
// or is paused.
std::span<const std::int16_t> web_audio_fill(double start);

// The timer clock: makes every buffer due by `now`. More than a second behind
// (the page was not run), it drops the lost time and goes on from `now`.
// Does nothing when an audio context makes the buffers.
void web_audio_pump(double now);

// The tick heard at `now`. The sound is one unbroken stream, so each
// buffer's report of when it is heard, less its place in the stream, tells
// when the stream began; a report comes late when the page was busy as the
// buffer was asked for, never early, so the earliest among the buffers kept
// is taken. (A stream that really slipped, a buffer asked for too late to be
// played in time, is followed once the earlier reports are forgotten, 32
// buffers later.) The sample heard at `now` follows (held at the last sample
// made), and tick k begins at sample k x 882 of the stream. The stream
// counts from the song's start, a start part way or a jump included; until
// the first buffer after one is made, the tick it left is the one heard.
HeardTick heard_tick(double now);

// The page's audio context calls this for every buffer it needs: the
// buffer of web_audio_fill(start), 2,048 16-bit samples.
extern "C" const std::int16_t* molvaren_audio_fill(double start);

}  // namespace audio
