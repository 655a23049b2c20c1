/*
 * Records what the player asks of a voice in the request bank, always on the voice chosen by the
 * last select_voice, so that call comes first. A sample travels by value from register_sample into
 * a slot and from there through voice_sample into the voice, so registering a slot again leaves
 * voices already attached to it unchanged. sync_voice carries the request into the mix bank and
 * uses the pending flags to decide whether position and step are replaced or run on. voice_period
 * divides by the rate reset_voices stored, so a new rate affects only periods set after it.
 */
#include "audio/voices.hpp"

#include <cmath>

namespace audio {

namespace {

// The index is used unchecked: selected_voice must lie in 0..voice_slots - 1.
Voice& selected() { return voices.request_bank[static_cast<std::size_t>(voices.selected_voice)]; }

}  // namespace

int register_sample(int slot, const std::int8_t* data, std::uint32_t length, std::uint32_t loop_start,
                    std::uint32_t loop_end, int looping) {
    voices.slots[static_cast<std::size_t>(slot)] = {data, length, loop_start, loop_end, looping};
    return 1;
}

void select_voice(int voice) { voices.selected_voice = voice; }

void voice_sample(int slot) {
    const SampleSlot& sample = voices.slots[static_cast<std::size_t>(slot)];
    Voice& voice = selected();
    voice.sample_number = slot;
    voice.data = sample.data;
    voice.length = sample.length;
    voice.loop_start = sample.loop_start;
    voice.loop_end = sample.loop_end;
    voice.looping = sample.looping;
}

void voice_period(int period) {
    Voice& voice = selected();
    if (period <= 0) {
        voice.step_int = 0;
        voice.step_frac = 0;
    } else {
        // The integer part by integer division; the fraction from the double
        // quotient, kept to 24 bits and placed in the top of the word.
        const auto rate = static_cast<unsigned>(voices.mixing_rate);
        // Dividing by the period and then by the rate truncates to the same whole number as one
        // division by their product. At 44,100 Hz, period 80 gives 44335 / 44100 = 1 and q of
        // about 1.0053; period 428 gives 8287 / 44100 = 0 and q of about 0.188.
        voice.step_int = (static_cast<unsigned>(period_clock) / static_cast<unsigned>(period)) / rate;
        const double q = period_clock / (static_cast<double>(period) * static_cast<double>(voices.mixing_rate));
        double whole = 0.0;
        const double fraction = std::modf(q, &whole);
        // The fraction is below 1, so the product stays under 2^24 and the shift by 8 cannot
        // overflow the word.
        voice.step_frac = static_cast<std::uint32_t>(fraction * (1 << step_fraction_bits)) << 8;
    }
    // Flagged for a zero step too; otherwise sync_voice would keep the mix voice's old step and
    // the voice would run on.
    voice.step_pending = 1;
}

void voice_volume(int volume) { selected().volume = volume; }

void voice_panning(int panning) { selected().panning = panning; }

void voice_offset(std::uint32_t offset) {
    Voice& voice = selected();
    // Both tests use the sample attached at this moment, so voice_sample comes before
    // voice_offset. An offset equal to loop_end keeps the loop; once switched off, looping returns
    // with the next voice_sample.
    if (offset > voice.loop_end) {
        voice.looping = 0;
    }
    // With length 0 no offset passes, so a voice without a sample never gets a new position.
    if (offset < voice.length) {
        voice.pos_int = offset;
        voice.pos_frac = 0;
        voice.pos_pending = 1;
    }
}

void set_master_volume(int volume) {
    voices.master_volume = volume > highest_master_volume ? highest_master_volume : volume;
}

void set_voice_count(int count) { voices.voice_count = count; }

void reset_voices(int rate) {
    voices.mixing_rate = rate;
    // Voices and slots share one count, so a single loop clears all three arrays. The selected
    // voice, master volume and voice count keep their values.
    for (std::size_t i = 0; i < voice_slots; ++i) {
        for (Voice* voice : {&voices.request_bank[i], &voices.mix_bank[i]}) {
            voice->data = nullptr;
            voice->sample_number = 0;
            voice->volume = 0;
            voice->pos_frac = 0;
            voice->pos_int = 0;
            voice->step_frac = 0;
            voice->step_int = 0;
            voice->loop_start = 0;
            voice->loop_end = 0;
            voice->looping = 0;
            voice->length = 0;  // with no data left, nothing may be mixed
            voice->panning = reset_panning;
            voice->step_pending = 1;
            voice->pos_pending = 1;
        }
        SampleSlot& slot = voices.slots[i];
        slot.data = nullptr;
        slot.length = 0;
        slot.loop_start = 0;
        slot.loop_end = 0;
        slot.looping = 0;
    }
}

void sync_voice(Voice& mix, Voice& request) {
    const std::uint32_t pos_frac = mix.pos_frac;
    const std::uint32_t pos_int = mix.pos_int;
    const std::uint32_t step_frac = mix.step_frac;
    const std::uint32_t step_int = mix.step_int;
    // The copy overwrites position and step, hence the four words saved above. After
    // voice_offset(1000) the next sync puts the mix voice at 1000 and clears the request's flag;
    // the sync after that restores wherever the mixer has advanced to, not 1000 again.
    mix = request;
    if (request.pos_pending != 0) {
        request.pos_pending = 0;
    } else {
        mix.pos_frac = pos_frac;
        mix.pos_int = pos_int;
    }
    if (request.step_pending != 0) {
        request.step_pending = 0;
    } else {
        mix.step_frac = step_frac;
        mix.step_int = step_int;
    }
}

}  // namespace audio
