// Resizable corners built from GUI XML, dragged as the toolkit reports a
// drag: the parent follows within its limits, "horizontal" keeps its height,
// "uniform" keeps the aspect ratio of the press, and the grip stays in the
// parent's corner.

#include "ParamFixture.h"

#include "widgets/frame/CornerResizers.h"

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::ResizableCornerComponent;
using Quilvane::JuceQuilvaneLib::ResizeLimits;

class CornerResizerTest : public WidgetFixture
{
protected:
    CornerResizerTest() { EXPECT_TRUE(Build("corner.xml")) << mBuilder->GetBuildError(); }

    /** Presses the corner, drags it by (dx, dy) and releases it. */
    void Drag(ResizableCornerComponent& corner, float dx, float dy)
    {
        const juce::Point<float> start(5.0f, 5.0f);
        const auto event = [&corner, start](juce::Point<float> at) {
            const juce::Time now = juce::Time::getCurrentTime();
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                    juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &corner,
                                    &corner, now, start, now, 1, true);
        };
        corner.mouseDown(event(start));
        corner.mouseDrag(event(start + juce::Point<float>(dx, dy)));
        corner.mouseUp(event(start + juce::Point<float>(dx, dy)));
    }
};

TEST_F(CornerResizerTest, TheParentFollowsTheDragWithinItsLimits)
{
    auto& corner = BuiltAs<ResizableCornerComponent>("FreeCorner");
    auto& parent = BuiltAs<ui::SmartComponent>("Free");
    Drag(corner, 30.0f, 20.0f);
    EXPECT_EQ(parent.getBounds(), juce::Rectangle<int>(0, 0, 130, 70));
    // The grip moves with the corner.
    EXPECT_EQ(corner.getPosition(), juce::Point<int>(120, 60));
    Drag(corner, -200.0f, 500.0f);
    EXPECT_EQ(parent.getWidth(), 40);
    EXPECT_EQ(parent.getHeight(), 120);
}

TEST_F(CornerResizerTest, AHorizontalCornerKeepsTheHeight)
{
    auto& parent = BuiltAs<ui::SmartComponent>("Across");
    Drag(BuiltAs<ResizableCornerComponent>("AcrossCorner"), 25.0f, 40.0f);
    EXPECT_EQ(parent.getBounds(), juce::Rectangle<int>(0, 100, 125, 50));
}

TEST_F(CornerResizerTest, AUniformCornerKeepsTheAspectRatioOfThePress)
{
    auto& parent = BuiltAs<ui::SmartComponent>("Uniform");
    Drag(BuiltAs<ResizableCornerComponent>("UniformCorner"), 100.0f, 10.0f);
    // The wider target leads: the height follows the width.
    EXPECT_EQ(parent.getBounds(), juce::Rectangle<int>(200, 0, 200, 100));
}

TEST(ResizeLimitsTest, AnAspectRatioBringsTheTargetToIt)
{
    ResizeLimits limits;
    limits.mAspectRatio = 2.0;
    // The parent is wider than the target: the width follows the height.
    EXPECT_EQ(limits.Apply({0, 0, 100, 100}, 300, 100), juce::Rectangle<int>(0, 0, 200, 100));
    // Otherwise the height follows the width.
    EXPECT_EQ(limits.Apply({0, 0, 100, 100}, 100, 100), juce::Rectangle<int>(0, 0, 100, 50));
    limits.mMaxWidth = 150;
    EXPECT_EQ(limits.Apply({0, 0, 100, 100}, 300, 100), juce::Rectangle<int>(0, 0, 150, 75));
}
} // namespace

namespace
{
using Quilvane::JuceQuilvaneLib::ScaleCornerComponent;

TEST(ScaleCornerChoiceTest, TheNearestResolutionWinsAndTheFirstOnATie)
{
    const std::vector<int> widths = {1200, 1500, 1800};
    // 1400 / 1200 = 1.1667 is nearer to 1.25 than to 1.0.
    EXPECT_EQ(ScaleCornerComponent::ChooseResolution(widths, 1200.0f, 1400.0f / 1200.0f), 1);
    EXPECT_EQ(ScaleCornerComponent::ChooseResolution(widths, 1200.0f, 1.125f), 0);
    EXPECT_EQ(ScaleCornerComponent::ChooseResolution(widths, 1200.0f, 3.0f), 2);
    EXPECT_EQ(ScaleCornerComponent::ChooseResolution({}, 1200.0f, 1.0f), -1);
}
} // namespace

namespace
{
class ScaleCornerTest : public WidgetFixture
{
};

TEST_F(ScaleCornerTest, AReleaseSnapsTheRootToTheNearestResolution)
{
    ASSERT_TRUE(Build("scalecorner.xml")) << mBuilder->GetBuildError();
    auto& corner = BuiltAs<ScaleCornerComponent>("Grip");
    ASSERT_EQ(corner.GetReferenceWidth(), 400.0f);
    const juce::Point<float> start(5.0f, 5.0f);
    const auto event = [&corner, start](juce::Point<float> at) {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &corner, &corner,
                                now, start, now, 1, true);
    };
    corner.mouseDown(event(start));
    // At render scale 1 the corner can shrink the view, never enlarge it past the press.
    EXPECT_EQ(corner.GetLimits().mMaxHeight, 300);
    corner.mouseDrag(event(start + juce::Point<float>(-90.0f, -90.0f)));
    // The aspect ratio of the press: 310 wide, 310 / (4 / 3) truncated high.
    EXPECT_EQ(mRoot->getBounds(), juce::Rectangle<int>(0, 0, 310, 232));
    corner.mouseUp(event(start + juce::Point<float>(-90.0f, -90.0f)));
    EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), "small");
}
} // namespace
