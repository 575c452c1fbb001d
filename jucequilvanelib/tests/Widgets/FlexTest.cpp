// Flex rows and columns built from GUI XML: grow factors share the room,
// hidden children take none and showing them lays out again, margins move
// their child, a container can fit its length to its children (at once or
// animated), and an unknown wrap text stops the build.

#include "ParamFixture.h"

#include "widgets/layout/Flex.h"

#include <boost/any.hpp>
#include <boost/signals2.hpp>

#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::DeclarativeUI::Flex;
namespace Easing = Quilvane::Easing;

class FlexTest : public WidgetFixture
{
protected:
    juce::Component& Child(const std::string& name) { return BuiltAs<ui::SmartComponent>(name); }
    /** The widths the container reports after each of its layouts. */
    static void RecordWidths(Flex& flex, std::vector<int>& widths)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(flex.GetSignal("WidthChanged", info));
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&widths](int w) { widths.push_back(w); });
    }
};

TEST_F(FlexTest, ThreeGrowingChildrenShareARowEqually)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    ASSERT_EQ(BuiltAs<Flex>("Row").getWidth(), 300);
    const char* names[] = {"RowA", "RowB", "RowC"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Child(names[i]).getBounds(), juce::Rectangle<int>(i * 100, 0, 100, 40)) << names[i];
    }
}

TEST_F(FlexTest, AResizedRowLaysItsChildrenOutAgain)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    BuiltAs<Flex>("Row").setSize(150, 40);
    EXPECT_EQ(Child("RowC").getBounds(), juce::Rectangle<int>(100, 0, 50, 40));
}

TEST_F(FlexTest, HiddenChildrenTakeNoRoomUntilShown)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(Child("ColA").getBounds(), juce::Rectangle<int>(0, 0, 80, 30));
    // The hidden child is skipped; the margin moves the next one down.
    EXPECT_EQ(Child("ColC").getBounds(), juce::Rectangle<int>(0, 34, 80, 20));

    Child("ColB").setVisible(true);
    EXPECT_EQ(Child("ColB").getBounds(), juce::Rectangle<int>(0, 30, 80, 50));
    EXPECT_EQ(Child("ColC").getY(), 84);

    Child("RowB").setVisible(false);
    EXPECT_EQ(Child("RowA").getWidth(), 150);
    EXPECT_EQ(Child("RowC").getBounds(), juce::Rectangle<int>(150, 0, 150, 40));
}

TEST_F(FlexTest, AnAdaptingContainerFitsItsLengthToItsChildren)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    // The last child's right edge, its right margin and one pixel.
    EXPECT_EQ(BuiltAs<Flex>("Adapting").getWidth(), 40 + 60 + 5 + 1);
    // Reversed, the first child ends the row: it sits at the far end.
    auto& reversed = BuiltAs<Flex>("AdaptingReverse");
    EXPECT_EQ(reversed.getWidth(), Child("RevA").getRight() + 1);
    // Nothing to hold: one pixel.
    EXPECT_EQ(BuiltAs<Flex>("Empty").getWidth(), 1);

    Child("AdaptB").setVisible(false);
    EXPECT_EQ(BuiltAs<Flex>("Adapting").getWidth(), 41);
}

TEST_F(FlexTest, AnAnimatedContainerReachesItsLengthOverTime)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    auto& flex = BuiltAs<Flex>("Animated");
    EXPECT_EQ(flex.GetAnimationDuration(), 60);
    // OutCubic, the XML's default curve.
    EXPECT_EQ(flex.GetEasingType(), Easing::OutCubic);
    EXPECT_TRUE(flex.IsAnimating());
    EXPECT_LT(flex.getHeight(), 71);
    for (int i = 0; i < 100 && flex.IsAnimating(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_FALSE(flex.IsAnimating());
    EXPECT_EQ(flex.getHeight(), 30 + 40 + 1);
}

TEST_F(FlexTest, AnOvershootingCurveEndsOnTheTargetLength)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    auto& flex = BuiltAs<Flex>("Overshoot");
    EXPECT_EQ(flex.GetEasingType(), Easing::ElasticEaseOut);
    EXPECT_TRUE(flex.IsAnimating());
    for (int i = 0; i < 100 && flex.IsAnimating(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_FALSE(flex.IsAnimating());
    EXPECT_EQ(flex.getHeight(), 30 + 40 + 1);
}

TEST_F(FlexTest, ANegativeDurationOrFrameRateResizesAtOnce)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    auto& flex = BuiltAs<Flex>("NegativeDuration");
    EXPECT_FALSE(flex.IsAnimating());
    EXPECT_EQ(flex.getHeight(), 31);
}

TEST_F(FlexTest, AFlexBuiltInCodeAnimatesWithItsOwnDefaults)
{
    Flex flex("Code");
    EXPECT_EQ(flex.GetAnimationDuration(), 500);
    EXPECT_EQ(flex.GetEasingType(), Easing::OutQuad);
    // Before the GUI is loaded nothing is laid out.
    juce::Component child;
    flex.addAndMakeVisible(child);
    child.setBounds(5, 5, 10, 10);
    flex.AddChildEntry(&child);
    flex.setSize(100, 20);
    EXPECT_EQ(child.getBounds(), juce::Rectangle<int>(5, 5, 10, 10));
    flex.SetLayoutReady(true);
    // A hidden container does not lay out; showing it does.
    flex.PerformLayout();
    EXPECT_EQ(child.getPosition(), juce::Point<int>(5, 5));
    flex.setVisible(true);
    EXPECT_EQ(child.getPosition(), juce::Point<int>(0, 0));
}

TEST_F(FlexTest, EveryLayoutReportsTheSizeOnceAskedFor)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    auto& flex = BuiltAs<Flex>("Adapting");
    std::vector<int> widths;
    RecordWidths(flex, widths);
    ASSERT_FALSE(HasFatalFailure());
    Child("AdaptB").setVisible(false);
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.back(), 41);
}

TEST_F(FlexTest, ChildrenChangedUnderAHoldAreLaidOutOnceWhenItGoes)
{
    ASSERT_TRUE(Build("flex.xml")) << mBuilder->GetBuildError();
    auto& flex = BuiltAs<Flex>("Adapting");
    std::vector<int> widths;
    RecordWidths(flex, widths);
    ASSERT_FALSE(HasFatalFailure());
    {
        Flex::LayoutHold hold(flex);
        {
            Flex::LayoutHold inner(flex);
            Child("AdaptB").setVisible(false);
            Child("AdaptA").setVisible(false);
        }
        Child("AdaptA").setVisible(true);
        EXPECT_TRUE(widths.empty()) << "laid out while held";
    }
    EXPECT_EQ(widths, std::vector<int>{41});
    // Nothing asked while held: nothing laid out when it goes.
    widths.clear();
    {
        Flex::LayoutHold hold(flex);
    }
    EXPECT_TRUE(widths.empty());
}

TEST_F(FlexTest, AnUnknownWrapTextStopsTheBuild)
{
    EXPECT_FALSE(Build("flex-bad-wrap.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("wrap: 'nowrap' doesn't exist."), std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(FlexTest, EveryFlexSharesOneAttributeMap)
{
    Flex row("A");
    Flex column("B", juce::FlexBox::JustifyContent::flexStart, juce::FlexBox::AlignContent::flexStart,
                juce::FlexBox::AlignItems::flexStart, juce::FlexBox::Wrap::noWrap, juce::FlexBox::Direction::column,
                false, true);
    EXPECT_EQ(&row.GetAttributesMap(), &column.GetAttributesMap());
    EXPECT_NO_THROW(row.GetAttributesMap().FindAttribute("animation-duration"));
}
} // namespace
