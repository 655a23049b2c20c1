#pragma once
// The operations through which the player drives sound, the voices behind
// them and the sample slots. The player never touches the mixer directly:
// every call goes through the one `sound_driver` table, filled by the driver's
// open routine (or by a test that records the calls).
#include <array>
#include <cstdint>

namespace audio {

constexpr int voice_slots = 32;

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

struct SoundDriver {
    int (*register_sample)(int slot, const std::int8_t* data, std::uint32_t length,
                           std::uint32_t loop_start, std::uint32_t loop_end, int looping);
    void (*select_voice)(int voice);
    void (*voice_sample)(int slot);
    void (*voice_period)(int period);
    void (*voice_volume)(int volume);
    void (*voice_panning)(int panning);
    void (*voice_offset)(std::uint32_t offset);
    void (*set_master_volume)(int volume);
    void (*set_voice_count)(int count);
    void (*reset_voices)();
    void (*start_output)();
    void (*stop_output)();
    void (*close_output)();
    const char* driver_name = "";
    const char* driver_error = "";
};

// Empty until a driver's open routine fills it.
inline SoundDriver sound_driver{};

}  // namespace audio
