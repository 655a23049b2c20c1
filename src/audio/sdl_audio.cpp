#include "audio/sdl_audio.hpp"

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <thread>

#include "audio/output.hpp"
#include "player/sound_driver.hpp"

namespace audio {

namespace {

// One device buffer of sound in real time: 2,048 samples at 44,100 a second.
constexpr std::chrono::nanoseconds buffer_duration{std::int64_t{buffer_samples} * 1'000'000'000 /
                                                   output_rate_default};

struct SdlAudio {
    bool device_open = false;
    // Without a device a timer thread calls the same fill routine into this
    // buffer, which nobody hears, so the music still moves in real time.
    std::thread clock;
    std::atomic<bool> clock_running{false};
    // The hand-over to the audio thread: pt_start sets it (release) once the
    // player, the voices and the clock are ready, and the callback reads it
    // (acquire) before it touches any of them. The device's own pause flag
    // does not tell the compiler, or a race checker, that this state is
    // complete when the first callback runs.
    std::atomic<bool> started{false};
    std::array<std::int16_t, buffer_samples> discarded{};
    void (*buffer_observer)(std::span<std::int16_t>) = nullptr;
};

SdlAudio sdl_audio;

void close_device() {
    if (sdl_audio.device_open) {
        SDL_CloseAudio();
        sdl_audio.device_open = false;
    }
}

void run_clock() {
    auto next = std::chrono::steady_clock::now();
    while (sdl_audio.clock_running.load(std::memory_order_acquire)) {
        fill_buffer(sdl_audio.discarded);
        next += buffer_duration;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace

void sdl_audio_callback(void*, std::uint8_t* stream, int len) {
    if (!sdl_audio.started.load(std::memory_order_acquire)) {
        std::memset(stream, 0, static_cast<std::size_t>(len));  // silence until playback starts
        return;
    }
    const std::span<std::int16_t> buffer(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len / 2));
    fill_buffer(buffer);
    if (sdl_audio.buffer_observer != nullptr) {
        sdl_audio.buffer_observer(buffer);
    }
}

int sdl_audio_open(int rate) {
    output.output_rate = rate;
    SDL_AudioSpec desired{};
    desired.freq = rate;
    desired.format = AUDIO_S16LSB;
    desired.channels = 1;
    desired.samples = buffer_samples;
    desired.callback = sdl_audio_callback;
    desired.userdata = nullptr;
    // No record of the granted format: the library converts to the hardware.
    if (SDL_OpenAudio(&desired, nullptr) < 0) {
        player::sound_driver.driver_error = "SDL audio error";
        return 0;
    }
    sdl_audio.device_open = true;
    install_mixer_driver(rate);
    player::sound_driver.close_output = close_device;
    player::sound_driver.driver_name = "SDL audio";
    return 1;
}

int pt_init() {
    if (sdl_audio_open(output_rate_default) == 0) {
        std::fprintf(stderr, "molvaren: no audio device (%s: %s); the show plays without sound\n",
                     player::sound_driver.driver_error, SDL_GetError());
        install_mixer_driver(output_rate_default);
        player::sound_driver.driver_error = "SDL audio error";
        prepare_voices();
        return 0;
    }
    prepare_voices();
    return 1;
}

void pt_start(int rate) {
    output.tick_rate = rate;
    if (sdl_audio.device_open) {
        sdl_audio.started.store(true, std::memory_order_release);
        SDL_PauseAudio(0);
        return;
    }
    if (!sdl_audio.clock_running.exchange(true)) {
        sdl_audio.clock = std::thread(run_clock);
    }
}

void pt_pause() {
    if (sdl_audio.device_open) {
        SDL_PauseAudio(1);
        // The callback runs with the device's lock held: once the lock is
        // ours no fill is under way, and the paused device starts no other.
        SDL_LockAudio();
        SDL_UnlockAudio();
        return;
    }
    if (sdl_audio.clock_running.exchange(false) && sdl_audio.clock.joinable()) {
        sdl_audio.clock.join();
    }
}

void pt_stop() {
    close_device();
    if (sdl_audio.clock_running.exchange(false) && sdl_audio.clock.joinable()) {
        sdl_audio.clock.join();
    }
}

bool sdl_audio_start_library(const char* who) {
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        std::fprintf(stderr, "%s: cannot start the media library's audio: %s\n", who, SDL_GetError());
        return false;
    }
    return true;
}

const char* sdl_audio_error() { return SDL_GetError(); }

void sdl_audio_set_buffer_observer(void (*observer)(std::span<std::int16_t> buffer)) {
    sdl_audio.buffer_observer = observer;
}

void sdl_audio_stop_library() {
    pt_stop();
    SDL_Quit();
}

}  // namespace audio
