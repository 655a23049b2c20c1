/*
 * Makes the music one buffer at a time and works out from the buffers' play times which tick a
 * listener hears. web_audio_fill stores each buffer's start time and stream index, remember_tick
 * stores the song position of each tick, and heard_tick turns a moment into a sample, the sample
 * into a tick and the tick into a position. Buffers and ticks are counted without wrapping and
 * reduced to a ring index only on access. web_audio_open comes first, then web_audio_start;
 * joining, going on and pausing adjust the shared web_audio state afterwards.
 */
#include "audio/web_audio.hpp"

#include <algorithm>
#include <cmath>

#include "player/player.hpp"
#include "player/sound_driver.hpp"

namespace audio {

namespace {

// Stores before counting, so tick k lands in slot k % 128: tick 130 replaces tick 2.
void remember_tick() {
    web_audio.tick_positions[static_cast<std::size_t>(web_audio.ticks_run % heard_ticks_kept)] = player::pt_position();
    ++web_audio.ticks_run;
}

// Valid only for the latest 32 buffers made; an older n would return a newer buffer's entry.
const PlayedBuffer& played_buffer(std::int64_t n) {
    return web_audio.buffers[static_cast<std::size_t>(n % heard_buffers_kept)];
}

// The tick a start or a jump left, while nothing of its stream is heard yet.
HeardTick tick_held() {
    if (web_audio.held_tick < 0) {
        return {-1, web_audio.position_before_start};
    }
    return {web_audio.held_tick,
            web_audio.tick_positions[static_cast<std::size_t>(web_audio.held_tick % heard_ticks_kept)]};
}

}  // namespace

void web_audio_open() {
    web_audio = {};
    install_mixer_driver(output_rate_default);
    player::sound_driver.driver_name = "web audio";
    prepare_voices();
}

// The buffer, tick and sample counters carry on from their present values; web_audio_open is what
// zeroes them.
void web_audio_start(int rate, bool device, double now) {
    web_audio.device = device;
    web_audio.position_before_start = player::pt_position();
    web_audio.timer_next = now;
    output.tick_observer = remember_tick;
    output.tick_rate = rate;
    web_audio.playing = true;
}

std::int64_t web_audio_join(double timer_now, double context_now) {
    if (web_audio.device || !web_audio.playing) {
        return -1;
    }
    // Buffers due by now are made first, while device is still false, because the pump does
    // nothing once it is set. The held tick is then read before the start times move, since they
    // still match timer_now.
    web_audio_pump(timer_now);
    web_audio.held_tick = heard_tick(timer_now).tick;
    // With timer_now 12.0 and context_now 0.5 the offset is -11.5, so a buffer heard at 11.98 on
    // the timer becomes 0.48 on the context's clock.
    const double offset = context_now - timer_now;
    for (std::int64_t n = std::max<std::int64_t>(0, web_audio.buffers_made - heard_buffers_kept);
         n < web_audio.buffers_made; ++n) {
        web_audio.buffers[static_cast<std::size_t>(n % heard_buffers_kept)].start += offset;
    }
    web_audio.reports_from = web_audio.buffers_made;
    web_audio.device = true;
    return web_audio.next_sample;
}

void web_audio_stop() { web_audio.playing = false; }

void web_audio_go_on(std::span<const std::int16_t> pending, std::int64_t first_sample,
                     std::span<const std::int32_t> positions, std::int64_t tick, double now) {
    // Sound beyond one buffer is dropped, as the pending array holds no more.
    const std::size_t count = std::min(pending.size(), web_audio.pending.size());
    std::copy_n(pending.begin(), count, web_audio.pending.begin());
    web_audio.pending_samples = static_cast<int>(count);
    web_audio.next_sample = first_sample;
    // With stream_begins equal to buffers_made, heard_tick answers from the held tick until the
    // next buffer is made.
    web_audio.stream_begins = web_audio.buffers_made;
    web_audio.reports_from = web_audio.buffers_made;
    web_audio.held_tick = tick;
    web_audio.ticks_run = static_cast<std::int64_t>(positions.size());
    // Only the latest 128 positions fit. Of 300, numbers 172 to 299 are copied, each into the slot
    // its tick number gives, so remember_tick goes on at tick 300.
    const std::size_t kept = std::min(positions.size(), static_cast<std::size_t>(heard_ticks_kept));
    for (std::size_t k = positions.size() - kept; k < positions.size(); ++k) {
        web_audio.tick_positions[k % heard_ticks_kept] = positions[k];
    }
    web_audio.timer_next = now;
}

void web_audio_pause(double heard_now) {
    web_audio.paused = true;
    web_audio.paused_heard = heard_now;
}

void web_audio_go_on_after_pause(double heard_now) {
    if (!web_audio.paused) {
        return;
    }
    web_audio.paused = false;
    if (web_audio.device) {
        return;  // the context's clock stood still with it
    }
    // Without this shift the pump would take the pause for lost time and heard_tick would count it
    // as sound heard. A pause from 10.0 to 13.0 moves a buffer due at 10.02 to 13.02.
    const double paused_for = heard_now - web_audio.paused_heard;
    web_audio.timer_next += paused_for;
    // Starts no earlier than stream_begins, as heard_tick reads no report from before it.
    for (std::int64_t n = std::max(web_audio.stream_begins, web_audio.buffers_made - heard_buffers_kept);
         n < web_audio.buffers_made; ++n) {
        web_audio.buffers[static_cast<std::size_t>(n % heard_buffers_kept)].start += paused_for;
    }
}

std::span<const std::int16_t> web_audio_fill(double start) {
    if (!web_audio.playing || web_audio.paused) {
        web_audio.buffer.fill(0);
        return web_audio.buffer;
    }
    const std::span<std::int16_t> out(web_audio.buffer);
    const auto pending = static_cast<std::size_t>(web_audio.pending_samples);
    // Sound made ahead is used once and fill_buffer makes the rest: 500 pending samples leave
    // 1,548 to fill.
    std::copy_n(web_audio.pending.begin(), pending, out.begin());
    web_audio.pending_samples = 0;
    fill_buffer(out.subspan(pending));
    // Recorded before next_sample advances, so the entry holds the index of this buffer's own
    // first sample.
    web_audio.buffers[static_cast<std::size_t>(web_audio.buffers_made % heard_buffers_kept)] = {
        start, web_audio.next_sample};
    ++web_audio.buffers_made;
    web_audio.next_sample += buffer_samples;
    return web_audio.buffer;
}

void web_audio_pump(double now) {
    if (web_audio.device || !web_audio.playing || web_audio.paused) {
        return;
    }
    if (now - web_audio.timer_next > timer_catch_up_seconds) {
        web_audio.timer_next = now;
    }
    while (web_audio.timer_next <= now) {
        // The due time is passed, not `now`, so start times stay evenly spaced when several
        // buffers are made at once; 0.1 s behind makes three.
        web_audio_fill(web_audio.timer_next);
        web_audio.timer_next += buffer_seconds;
    }
}

HeardTick heard_tick(double now) {
    const std::int64_t made = web_audio.buffers_made;
    if (made == web_audio.stream_begins) {
        return tick_held();  // nothing of this stream made yet
    }
    // When the stream's first sample is heard, by the earliest report among
    // the buffers kept.
    // After a join, the context's own reports once it has made a buffer.
    const std::int64_t first = made > web_audio.reports_from ? web_audio.reports_from : web_audio.stream_begins;
    // Only a first upper bound: the last buffer's start less its place in the stream is never
    // later than this.
    double stream_start = played_buffer(made - 1).start;
    for (std::int64_t n = std::max<std::int64_t>(first, made - heard_buffers_kept); n < made; ++n) {
        const PlayedBuffer& buffer = played_buffer(n);
        // A buffer whose first sample is 20,480, heard at 5.0 s, puts the stream's start at about
        // 4.536 s.
        stream_start = std::min(stream_start, buffer.start - static_cast<double>(buffer.first_sample) / output.output_rate);
    }
    const double sample = std::floor((now - stream_start) * output.output_rate);
    if (sample < 0 && web_audio.held_tick < 0) {
        return {-1, web_audio.position_before_start};
    }
    // Held at the last sample made; every tick up to the one begun last is
    // known, and those still kept are the latest.
    const std::int64_t tick_length = output.output_rate / output.tick_rate;
    const auto last_sample = static_cast<double>(web_audio.next_sample - 1);
    const auto heard = static_cast<std::int64_t>(std::min(sample, last_sample));
    // At 50 ticks a second a tick is 882 samples, so sample 2000 lies in tick 2. The second term
    // keeps the index within the ticks still stored; the third also covers a negative sample after
    // a join or a jump.
    const std::int64_t tick =
        std::max({heard / tick_length, web_audio.ticks_run - heard_ticks_kept, web_audio.held_tick});
    return {tick, web_audio.tick_positions[static_cast<std::size_t>(tick % heard_ticks_kept)]};
}

// The pointer leads into web_audio.buffer, which the next call overwrites.
extern "C" const std::int16_t* molvaren_audio_fill(double start) { return web_audio_fill(start).data(); }

}  // namespace audio
