/*
 * Places a 16-bit recording within the song it should contain, and measures how far two grey
 * pictures differ. The alignment moves forward through both sound buffers at once: it finds a
 * probe of the recording in the song, widens the match both ways, then resumes behind it. The
 * resulting segments are what the dropout list and the position lookup work from, and both rely on
 * their recording order. The picture functions are independent of this and keep no state.
 */
#include "desktop/recording.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace desktop {

namespace {

std::size_t sounding_in(std::span<const std::int16_t> samples) {
    const auto sounding = [](std::int16_t s) { return s != 0; };
    return static_cast<std::size_t>(std::count_if(samples.begin(), samples.end(), sounding));
}

// First place at or after `from` where `probe` stands in `song`; song.size()
// when it stands nowhere.
std::size_t find_in_song(std::span<const std::int16_t> song, std::size_t from, std::span<const std::int16_t> probe) {
    // `from` may equal song.size(), which searches an empty range and so reports nothing found.
    const auto searcher = std::boyer_moore_horspool_searcher(probe.begin(), probe.end());
    const auto found = std::search(song.begin() + static_cast<std::ptrdiff_t>(from), song.end(), searcher);
    return static_cast<std::size_t>(found - song.begin());
}

}  // namespace

Alignment align_recording(std::span<const std::int16_t> recording, std::span<const std::int16_t> song) {
    Alignment result{};
    std::size_t next = 0;       // first recording sample not yet placed
    std::size_t song_next = 0;  // song sample after the last segment
    while (true) {
        std::size_t anchor = next;
        // Zeros are skipped uncounted. In a silent remainder `anchor` reaches recording.size(),
        // the probe length becomes 0 and the loop ends below.
        while (anchor < recording.size() && recording[anchor] == 0) {
            ++anchor;
        }
        // Near its end the recording is placed by what is left of it.
        const std::size_t probe_length = std::min(probe_samples, recording.size() - anchor);
        if (probe_length < shortest_probe) {
            // Too little left to place: whatever sounds there is unmatched.
            const std::size_t rest = sounding_in(recording.subspan(anchor));
            // Tested before the count grows, since a count of 0 is what marks the first unmatched
            // sample.
            if (rest > 0 && result.unmatched_samples == 0) {
                result.first_unmatched = anchor;
            }
            result.unmatched_samples += rest;
            break;
        }
        const std::size_t found = find_in_song(song, song_next, recording.subspan(anchor, probe_length));
        if (found == song.size()) {
            if (result.unmatched_samples == 0) {
                result.first_unmatched = anchor;
            }
            ++result.unmatched_samples;
            if (result.unmatched_samples >= unmatched_limit) {
                result.gave_up = true;
                break;
            }
            // Moving `next` past the failed sample also keeps a later match from growing backwards
            // over it, so no sample is both unmatched and in a segment.
            next = anchor + 1;
            continue;
        }
        // Grow the match backwards over samples that are equal too (silence
        // in the song heard as silence), then forwards as far as it goes.
        std::size_t start = anchor;
        std::size_t song_start = found;
        // The bounds keep segments from overlapping in either buffer. If 1,500 zeros precede song
        // sample 12500 and the song is silent from 12000 to 13000, the probe matches at 13000 and
        // the start moves back to 12000.
        while (start > next && song_start > song_next && recording[start - 1] == song[song_start - 1]) {
            --start;
            --song_start;
        }
        std::size_t end = anchor + probe_length;
        std::size_t song_end = found + probe_length;
        while (end < recording.size() && song_end < song.size() && recording[end] == song[song_end]) {
            ++end;
            ++song_end;
        }
        result.segments.push_back({start, song_start, end - start});
        next = end;
        song_next = song_end;
    }
    // Without segments the whole song counts as missing head, and the tail stays 0 so that nothing
    // is counted twice.
    if (result.segments.empty()) {
        result.song_head_missing = sounding_in(song);
    } else {
        result.song_head_missing = sounding_in(song.first(result.segments.front().song_start));
        result.song_tail_missing = sounding_in(song.subspan(result.segments.back().song_end()));
    }
    return result;
}

std::int16_t through_float(std::int16_t sample) {
    // Single precision throughout, as the library computes it.
    const float scaled = static_cast<float>(sample) * (1.0f / 32768.0f);
    // The factors differ, so full scale shrinks: -32768 becomes -1.0 and then -32767. The result
    // always fits 16 bits.
    const float back = scaled * 32767.0f;
    return static_cast<std::int16_t>(std::lrint(back));
}

std::vector<std::int16_t> through_float(std::span<const std::int16_t> samples) {
    std::vector<std::int16_t> out(samples.size());
    // The lambda picks the single-sample overload; the bare name would be ambiguous here.
    std::transform(samples.begin(), samples.end(), out.begin(), [](std::int16_t s) { return through_float(s); });
    return out;
}

std::vector<Dropout> dropouts_of(const Alignment& alignment) {
    std::vector<Dropout> dropouts;
    for (std::size_t k = 1; k < alignment.segments.size(); ++k) {
        const Segment& before = alignment.segments[k - 1];
        const Segment& after = alignment.segments[k];
        // Converted before subtracting, as unsigned sizes would wrap instead of going negative.
        // Segments ending at song sample 8000 and resuming at 9000 give 1000.
        const std::int64_t skip =
            static_cast<std::int64_t>(after.song_start) - static_cast<std::int64_t>(before.song_end());
        dropouts.push_back({before.recording_end(), after.recording_start - before.recording_end(), skip});
    }
    return dropouts;
}

std::int64_t song_sample_at(const Alignment& alignment, std::size_t recording_index) {
    const std::vector<Segment>& segments = alignment.segments;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const Segment& segment = segments[k];
        if (recording_index < segment.recording_start) {
            // Earlier segments are already ruled out, so the index lies in the gap just before
            // this one, or before the first segment.
            return k == 0 ? -1 : static_cast<std::int64_t>(segment.song_start);
        }
        if (recording_index < segment.recording_end()) {
            return static_cast<std::int64_t>(segment.song_start + (recording_index - segment.recording_start));
        }
    }
    return -1;
}

Thumbnail thumbnail_of(std::span<const std::uint8_t> levels) {
    Thumbnail thumbnail{};
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            // Pixel (57, 184) falls in block 23 * 40 + 7 = 927. A block sums to at most 64 * 255 =
            // 16,320, which fits its 16 bits.
            thumbnail[static_cast<std::size_t>(y / block * thumbnail_width + x / block)] +=
                levels[static_cast<std::size_t>(y * picture_width + x)];
        }
    }
    return thumbnail;
}

// Opposite differences within a block cancel out in its sum, so this never exceeds the
// pixel-by-pixel distance of the same two pictures.
std::uint32_t thumbnail_distance(const Thumbnail& a, const Thumbnail& b) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += static_cast<std::uint32_t>(std::abs(int{a[i]} - int{b[i]}));
    }
    return sum;
}

std::uint32_t picture_distance(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::uint32_t sum = 0;
    // Stops at the shorter picture; levels beyond it add nothing to the distance.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        sum += static_cast<std::uint32_t>(std::abs(int{a[i]} - int{b[i]}));
    }
    return sum;
}

}  // namespace desktop
