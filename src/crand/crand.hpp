#pragma once
// The C library's random numbers as the show has always drawn them: the
// sequence of the GNU C library's rand(), an additive feedback generator over
// 31 words (its default "TYPE_3" state), never seeded, which is the state
// srand(1) gives. The show carries it so that every build draws the same
// numbers whatever C library it runs on; the player's random waveform, the
// mosaic and the strip scroller share its draws.
#include <array>
#include <cstdint>

namespace crand {

constexpr int max = 2147483647;  // the largest draw, RAND_MAX of that library
constexpr int table_words = 31;  // words of feedback state
constexpr int word_gap = 3;      // the word added to lies this far ahead of the one read

namespace detail {

struct Words {
    std::array<std::uint32_t, table_words> table;
    int front;  // the word that takes the sum and gives the draw
    int rear;   // the word added to it
};

// One draw: the front word takes the rear word's value added to it (modulo
// 2^32); the draw is that sum without its lowest bit. Both indices then move
// on one word, wrapping at the end of the table.
constexpr std::int32_t step(Words& w) {
    const std::uint32_t sum = w.table[static_cast<std::size_t>(w.front)] += w.table[static_cast<std::size_t>(w.rear)];
    w.front = (w.front + 1) % table_words;
    w.rear = (w.rear + 1) % table_words;
    return static_cast<std::int32_t>(sum >> 1);
}

// The words after srand(seed): the seed, then 30 steps of the minimal
// standard generator x -> 16807 x mod (2^31 - 1) (computed with Schrage's
// split so nothing overflows), then ten rounds of the table's draws thrown
// away. A seed of 0 counts as 1.
constexpr Words seed_words(std::uint32_t seed) {
    Words w{};
    std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
    w.table[0] = static_cast<std::uint32_t>(word);
    for (std::size_t i = 1; i < w.table.size(); ++i) {
        const std::int64_t hi = word / 127773;
        const std::int64_t lo = word % 127773;
        std::int64_t next = 16807 * lo - 2836 * hi;
        if (next < 0) {
            next += 2147483647;
        }
        word = static_cast<std::int32_t>(next);
        w.table[i] = static_cast<std::uint32_t>(word);
    }
    w.front = word_gap;
    w.rear = 0;
    for (int i = 0; i < 10 * table_words; ++i) {
        step(w);
    }
    return w;
}

constexpr Words unseeded = seed_words(1);

}  // namespace detail

// Default-constructed, the state of a program that never called srand:
// `state = {}` starts the sequence again.
struct State {
    detail::Words words = detail::unseeded;
};

inline State state{};

// The next number of the sequence, 0..max.
inline int rand() { return detail::step(state.words); }

// Starts the sequence that srand(seed) starts.
inline void srand(std::uint32_t seed) { state.words = detail::seed_words(seed); }

}  // namespace crand
