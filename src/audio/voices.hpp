#pragma once
// The voices and sample slots behind the SoundDriver operations. Voices live
// in two banks: the operations write only the request bank, the mixer reads
// and advances only the mix bank, and sync_voice carries requested changes
// across at the start of every mixed block.
#include <array>
#include <cstdint>

#include "audio/output.hpp"
#include "player/player.hpp"

namespace audio {

constexpr int voice_slots = player::max_channels;  // one voice per channel

// One registered sample; `data` points into the module image (not owned).
struct SampleSlot {
    const std::int8_t* data;
    std::uint32_t length;      // bytes; 0 means no sample
    std::uint32_t loop_start;  // bytes
    std::uint32_t loop_end;    // bytes; the mixer wraps once the position passes it
    std::int32_t looping;
};

// One playing voice. Position and step are unsigned 32.32 fixed point, each a
// fraction word followed by an integer word.
struct Voice {
    const std::int8_t* data;
    std::int32_t sample_number;
    std::int32_t volume;
    std::uint32_t pos_frac;
    std::uint32_t pos_int;
    std::uint32_t step_frac;   // low 8 bits always 0
    std::uint32_t step_int;
    std::uint32_t loop_start;
    std::uint32_t loop_end;
    std::int32_t looping;
    std::uint32_t length;      // 0: the mixer skips the voice
    std::int32_t panning;      // stored and synced, not used by the mono mix
    std::int32_t step_pending;
    std::int32_t pos_pending;
};

constexpr double period_clock = 3546836.0;         // Hz; a period divides it into a playback rate
constexpr int highest_master_volume = 252;
constexpr std::int32_t reset_panning = 127;
constexpr int step_fraction_bits = 24;             // significant bits of a step's fraction

struct Voices {
    std::array<Voice, voice_slots> request_bank{};
    std::array<Voice, voice_slots> mix_bank{};
    std::array<SampleSlot, voice_slots> slots{};
    int selected_voice = 0;  // request-bank voice the voice_* operations act on
    int master_volume = 63;
    int voice_count = 4;
    int mixing_rate = output_rate_default;
};

inline Voices voices{};

// The operations the audio driver installs in the SoundDriver. None checks
// its argument beyond what is stated.
int register_sample(int slot, const std::int8_t* data, std::uint32_t length, std::uint32_t loop_start,
                    std::uint32_t loop_end, int looping);  // always 1
void select_voice(int voice);
// Attaches a slot's sample, loop and length; position, step, volume and
// panning stay, so the voice is not restarted.
void voice_sample(int slot);
// Sets the step for an Amiga period and flags it pending. A period of 0 or
// below gives step 0, so the voice holds its position.
void voice_period(int period);
void voice_volume(int volume);
void voice_panning(int panning);
// An offset past loop_end switches looping off; an offset below the length
// becomes the new position (pending), a larger one leaves the position.
void voice_offset(std::uint32_t offset);
void set_master_volume(int volume);  // above 252 stores 252
void set_voice_count(int count);
// Resets both banks and all slots and takes `rate` as the mixing rate.
void reset_voices(int rate);

// Refreshes mix voice `mix` from request voice `request`: every field comes
// from the request, except that the mix voice keeps its running position and
// step unless a new one was requested since the last sync.
void sync_voice(Voice& mix, Voice& request);

}  // namespace audio
