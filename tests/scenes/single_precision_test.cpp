#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "scenes/single_precision.hpp"

namespace {

TEST(RoundToSingle, StatedValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double float_max = 3.4028234663852886e38;  // (2 - 2^-23) x 2^127
    struct {
        double x, rounded;
        const char* what;
    } cases[] = {
        {0.1, 0.100000001490116119384765625, "0.1"},
        {1.1, 1.10000002384185791015625, "1.1"},
        {-1.1, -1.10000002384185791015625, "negative"},
        {218.0, 218.0, "already single"},
        {1 + 0x1p-24, 1.0, "tie, to the even neighbour below"},
        {1 + 3 * 0x1p-24, 1 + 0x1p-22, "tie, to the even neighbour above"},
        {1 + 0x1p-24 + 0x1p-52, 1 + 0x1p-23, "just above a tie"},
        {0x1p24 - 0.5, 0x1p24, "carry into the exponent"},
        {float_max, float_max, "largest float"},
        {0x1p128 - 0x1p103, inf, "halfway to 2^128 rounds to infinity"},
        {0x1p128 - 0x1p103 - 0x1p75, float_max, "just below that"},
        {-1e39, -inf, "beyond the range"},
        {0x1p-149, 0x1p-149, "smallest subnormal float"},
        {0x1p-150, 0.0, "half of it, tie to zero"},
        {3 * 0x1p-150, 0x1p-148, "subnormal tie to even"},
        {1e-40, 9.99994610111476e-41, "subnormal float"},
        {1e-320, 0.0, "subnormal double"},
        {0.0, 0.0, "zero"},
        {inf, inf, "infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scenes::round_to_single(c.x), c.rounded) << c.what << ": " << c.x;
    }
    EXPECT_TRUE(std::signbit(scenes::round_to_single(-0.0)));
    EXPECT_TRUE(std::signbit(scenes::round_to_single(-1e-50)));
    EXPECT_TRUE(std::isnan(scenes::round_to_single(std::nan(""))));
}

// The conversion a float store makes; a volatile store cannot be folded away.
double through_float(double x) {
    volatile float stored = static_cast<float>(x);
    return stored;
}

TEST(RoundToSingle, AgreesWithAFloatStoreOnEveryKindOfDouble) {
    // Random bit patterns from a 64-bit linear congruential generator: every
    // exponent, both signs, and mantissas with the bits below single
    // precision forced to ties and near-ties a quarter of the time.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 2'000'000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        std::uint64_t bits = state;
        switch (i % 8) {
        case 0: bits = (bits & ~0x1FFFFFFFu) | 0x10000000u; break;  // a tie in the normal range
        case 1: bits = (bits & ~0x1FFFFFFFu) | 0x0FFFFFFFu; break;  // just below a tie
        case 2: bits = (bits & 0x800FFFFFFFFFFFFFu) | (static_cast<std::uint64_t>(880 + (i >> 3) % 280) << 52); break;  // float range
        default: break;
        }
        double x = 0;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isnan(x)) {
            continue;
        }
        ASSERT_EQ(scenes::round_to_single(x), through_float(x)) << "x = " << x << " (bits " << std::hex << bits << ")";
    }
}

}  // namespace
