// Snapshots of a drawable's look: they keep the effective values of the
// moment (inherited ones and the render scale included) while the live tree
// changes, and a painting thread reads only them.

#include "DrawablesTestSupport.h"

#include "graphics/DrawableImage.h"
#include "graphics/DrawableSnapshot.h"

#include <atomic>
#include <thread>

namespace
{
using namespace drawablestest;

TEST(DrawableSnapshot, KeepsTheEffectiveLookOfTheMoment)
{
    ui::QuilvaneContext context;
    context.mRenderScale = 2.0f;
    ADrawable parent;
    parent.SetBackgroundColour(kRed);
    parent.GetBorder().SetColour(kBlue);
    parent.SetBorderVisible(true);
    parent.SetContext(&context);
    ADrawable drawable;
    drawable.SetParent(&parent);
    drawable.SetArea({0, 0, 40, 30});
    // 2 pixels at scale 2: 1 design unit.
    drawable.GetBorder().SetThickness(2.0f);
    drawable.SetText("X");
    drawable.SetTextColour(juce::Colours::white);
    const auto before = Render(drawable, 40, 30);
    const auto snapshot = drawable.Snapshot();

    parent.SetBackgroundColour(kGreen);
    context.mRenderScale = 4.0f;
    drawable.SetText("");
    EXPECT_EQ(Render(drawable, 40, 30).getPixelAt(5, 5), kGreen);

    EXPECT_EQ(snapshot->GetParent(), nullptr);
    EXPECT_EQ(snapshot->GetContext(), nullptr);
    const auto after = Render(*snapshot, 40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(after.getPixelAt(x, y), before.getPixelAt(x, y)) << x << "," << y;
}

TEST(DrawableSnapshot, ADrawableImageKeepsItsImage)
{
    DrawableImage image("picture");
    image.SetArea({0, 0, 10, 10});
    image.SetBackgroundColour(kRed);
    const auto snapshot = image.Snapshot();
    ASSERT_NE(dynamic_cast<DrawableImage*>(snapshot.get()), nullptr);
    EXPECT_EQ(Render(*snapshot, 10, 10).getPixelAt(5, 5), kRed);
}

TEST(DrawableSnapshot, APainterThreadSeesWholeLooksOnly)
{
    ADrawable drawable;
    drawable.SetArea({0, 0, 8, 8});
    drawable.SetBackgroundColour(kRed);
    DrawableSnapshot published;
    published.Publish(drawable);
    std::atomic<bool> done{false};
    int mixed = 0;
    std::thread painter([&] {
        while (!done.load())
        {
            const auto look = published.Acquire();
            const auto image = Render(*look, 8, 8);
            const auto first = image.getPixelAt(0, 0);
            if ((first != kRed && first != kBlue) || CountNear(image, {0, 0, 8, 8}, first, 0) != 64)
                ++mixed;
        }
    });
    for (int i = 0; i < 300; ++i)
    {
        drawable.SetBackgroundColour(i % 2 == 0 ? kBlue : kRed);
        published.Publish(drawable);
    }
    done = true;
    painter.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(Render(*published.Acquire(), 8, 8).getPixelAt(4, 4), kRed);
}
} // namespace
