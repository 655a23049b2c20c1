// The show's own random sequence against the GNU C library's rand(): the
// published first draws of an unseeded program, and, where the tests run on
// that library, its own rand() after the same seeds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "crand/crand.hpp"

namespace {

TEST(Crand, UnseededStartsWithTheLibrarysFirstDraws) {
    // The first draws of a glibc program that never calls srand.
    constexpr std::array<int, 5> first = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
    crand::state = {};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(crand::rand(), first[i]) << "draw " << i;
    }
    // Resetting the state, and seeds 1 and 0, start the same sequence again.
    for (const std::uint32_t seed : {1u, 0u}) {
        crand::srand(seed);
        EXPECT_EQ(crand::rand(), first[0]) << "seed " << seed;
        EXPECT_EQ(crand::rand(), first[1]) << "seed " << seed;
    }
    crand::state = {};
    EXPECT_EQ(crand::rand(), first[0]);
    crand::state = {};
}

#ifdef __GLIBC__
TEST(Crand, FollowsTheLibrarysRandForEverySeed) {
    // Seeds past 2^31 become negative words inside the library's seeding.
    for (const std::uint32_t seed : {0u, 1u, 7u, 12345u, 2147483647u, 2147483648u, 3000000000u, 4294967295u}) {
        std::srand(seed);
        crand::srand(seed);
        for (int i = 0; i < 100000; ++i) {
            const int expected = std::rand();
            const int drawn = crand::rand();
            ASSERT_EQ(drawn, expected) << "seed " << seed << ", draw " << i;
            ASSERT_LE(drawn, crand::max);
        }
    }
    crand::state = {};
}
#endif

}  // namespace
