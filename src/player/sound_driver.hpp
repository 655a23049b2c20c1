#pragma once
// The operations through which the player drives sound. The player never
// touches the mixer directly: every call goes through the one `sound_driver`
// table, filled by a driver's open routine (the mixer's, or a test's that
// records the calls).
#include <cstdint>

namespace player {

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

}  // namespace player
