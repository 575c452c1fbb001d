// The columns' scroll on a clock set by the test: a tick every 20 ms along
// the curve, exactly on the target at the first tick after the duration, a
// new target that keeps the end time, and a duration of 0 that jumps.

#include "MultiColumnBrowser/MCBScrollAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace MCBScrollAnimationTest
{
using Quilvane::JuceQuilvaneLib::MCBScrollAnimation;
namespace Easing = Quilvane::Easing;

constexpr std::int64_t kMs = 1000000;
constexpr std::int64_t kStart = 5000 * kMs;

TEST(MCBScrollAnimationTest, TheColumnsLandOnTheTargetAtTheFirstTickAfterTheDuration)
{
    MCBScrollAnimation scroll(250, Easing::InQuad);
    ASSERT_TRUE(scroll.ScrollTo(400, 100, kStart));
    int previous = 100;
    for (int tick = 1; tick <= 12; ++tick)
    {
        const auto step = scroll.Tick(kStart + tick * MCBScrollAnimation::kTickMs * kMs);
        ASSERT_TRUE(step.move) << tick;
        EXPECT_FALSE(step.finished) << tick;
        const float t = static_cast<float>(tick * 20) / 250.0f;
        EXPECT_EQ(step.offset, static_cast<int>(std::floor(t * t * 300.0f + 100.0f))) << tick;
        EXPECT_GE(step.offset, previous);
        EXPECT_LT(step.offset, 400);
        previous = step.offset;
    }
    const auto last = scroll.Tick(kStart + 260 * kMs);
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.offset, 400);
    EXPECT_FALSE(scroll.IsRunning());
    EXPECT_FALSE(scroll.Tick(kStart + 280 * kMs).move);
}

TEST(MCBScrollAnimationTest, ANewTargetKeepsTheEndTime)
{
    MCBScrollAnimation scroll(250, Easing::Linear);
    scroll.ScrollTo(600, 0, kStart);
    scroll.Tick(kStart + 100 * kMs);
    scroll.ScrollTo(200, 240, kStart + 100 * kMs);
    EXPECT_EQ(scroll.GetEndTime(), kStart + 250 * kMs);
    // Still measured from the first start: 0.8 of the way from 0 to 200.
    EXPECT_EQ(scroll.Tick(kStart + 200 * kMs).offset, 160);
    EXPECT_FALSE(scroll.Tick(kStart + 240 * kMs).finished);
    const auto last = scroll.Tick(kStart + 260 * kMs);
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.offset, 200);
}

TEST(MCBScrollAnimationTest, ADurationOfZeroJumpsAndATickBeforeTheStartWaits)
{
    MCBScrollAnimation jump(0, Easing::InQuad);
    EXPECT_FALSE(jump.ScrollTo(300, 0, kStart));
    EXPECT_FALSE(jump.IsRunning());

    MCBScrollAnimation scroll(250, Easing::InQuad);
    scroll.ScrollTo(300, 0, kStart);
    EXPECT_FALSE(scroll.Tick(kStart - kMs).move);
    EXPECT_TRUE(scroll.IsRunning());
}
} // namespace MCBScrollAnimationTest
