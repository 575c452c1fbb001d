// The FFT planner starts from the wisdom made at build time: in a fresh
// process, before any set-up, every order the wisdom covers can be planned
// from wisdom alone, and an order beyond it cannot.

#include "IppPlannerWisdom.h"

#include <gtest/gtest.h>

namespace
{
using namespace Quilvane::ipp;

TEST(FftPlannerWisdom, CoversEveryOrderUpToItsLargestAndNoFurther)
{
    // Nothing in this test program plans before this test, so what the
    // planner knows here came from the stored wisdom.
    ASSERT_NE('\0', kPlannerWisdom[0]);
    for (int order = 1; order <= kWisdomMaxOrder; ++order)
        EXPECT_TRUE(PlannerHasWisdomFor(order)) << "order " << order;
    EXPECT_FALSE(PlannerHasWisdomFor(kWisdomMaxOrder + 1));
}
} // namespace
