// Status and progress bars built from GUI XML: "SetProgress" shows a
// rounded percentage and fills that share of the bar, an unknown value
// sweeps, the circle draws its arc only for a known value, the toolkit's bar
// takes the foreground colour, and a bound bar follows its parameter and
// finishes a while after the task ends. Errors are CExceptions of the build.

#include "ParamFixture.h"

#include "widgets/meters/StatusBars.h"

#include <boost/any.hpp>

#include <string>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::CircularStatusBar;
using Quilvane::JuceQuilvaneLib::IStatusBar;
using Quilvane::JuceQuilvaneLib::ProgressBar;
using Quilvane::JuceQuilvaneLib::StatusBar;

class StatusBarsTest : public WidgetFixture
{
protected:
    StatusBarsTest() { EXPECT_TRUE(Build("statusbars.xml")) << mBuilder->GetBuildError(); }

    static void SetProgress(IStatusBar& bar, double value)
    {
        ui::SignalInfo slot;
        ASSERT_TRUE(bar.GetSlot("SetProgress", slot));
        boost::any_cast<ui::SlotFunction<void(double)>>(slot.mObject)(value);
    }

    static juce::Image Snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f);
    }
};

TEST_F(StatusBarsTest, AKnownProgressShowsItsRoundedPercentAndFillsItsShare)
{
    auto& bar = BuiltAs<ProgressBar>("Bar");
    const struct
    {
        double mValue;
        const char* mText;
    } cases[] = {{0.5, "50%"}, {0.994, "99%"}, {0.125, "13%"}, {0.0, "0%"}, {1.0, "100%"}};
    for (const auto& c : cases)
    {
        SetProgress(bar, c.mValue);
        EXPECT_EQ(bar.GetText(), c.mText) << c.mValue;
    }
    SetProgress(bar, 0.5);
    EXPECT_TRUE(bar.IsRunning());
    // Its own known value: nothing to poll.
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kPollTimer));
    const juce::Image image = Snapshot(bar);
    EXPECT_EQ(image.getPixelAt(50, 2), juce::Colour(0xFF00FF00));
    EXPECT_EQ(image.getPixelAt(150, 2), juce::Colour(0xFF000000));
}

TEST_F(StatusBarsTest, AnUnknownProgressSweepsASegmentAndPolls)
{
    auto& bar = BuiltAs<ProgressBar>("Bar");
    SetProgress(bar, -1.0);
    EXPECT_EQ(bar.GetText(), "");
    EXPECT_TRUE(bar.isTimerRunning(IStatusBar::kPollTimer));
    const auto start = ProgressBar::Span(-1.0, 200.0f, 0);
    EXPECT_EQ(start, std::make_pair(0.0f, 0.0f));
    const auto middle = ProgressBar::Span(-1.0, 200.0f, 1000);
    EXPECT_FLOAT_EQ(middle.first, 60.0f);
    EXPECT_FLOAT_EQ(middle.second, 140.0f);
    const auto end = ProgressBar::Span(2.0, 200.0f, 1999);
    EXPECT_FLOAT_EQ(end.second, 200.0f);
}

TEST_F(StatusBarsTest, TheCircleDrawsItsArcOnlyForAKnownValue)
{
    auto& circle = BuiltAs<CircularStatusBar>("Circle");
    SetProgress(circle, 1.5);
    // The arc would pass through the top middle.
    EXPECT_EQ(Snapshot(circle).getPixelAt(30, 10), juce::Colour(0xFF000000));
    SetProgress(circle, 0.5);
    const juce::Image half = Snapshot(circle);
    // Clockwise from the top: the right half of the ring, not the left.
    EXPECT_EQ(half.getPixelAt(50, 30), juce::Colour(0xFF00FF00));
    EXPECT_EQ(half.getPixelAt(10, 30), juce::Colour(0xFF000000));
}

TEST_F(StatusBarsTest, TheToolkitBarTakesTheForegroundColourWhileRunning)
{
    auto& bar = BuiltAs<StatusBar>("Toolkit");
    EXPECT_FALSE(bar.IsRunning());
    SetProgress(bar, 0.3);
    ASSERT_TRUE(bar.IsRunning());
    EXPECT_EQ(bar.GetToolkitBar()->findColour(juce::ProgressBar::foregroundColourId), juce::Colour(0xFFFF0000));
    bar.Stop();
    EXPECT_FALSE(bar.IsRunning());
}

TEST_F(StatusBarsTest, ABoundBarFollowsItsParameterAndFinishesAfterTheTask)
{
    auto& bar = BuiltAs<ProgressBar>("Bound");
    FakeController* volume = mBuilder->Controller(kVolume);
    ASSERT_NE(volume, nullptr);
    volume->Change(0.3f);
    EXPECT_TRUE(bar.IsRunning());
    EXPECT_EQ(bar.GetText(), "30%");
    volume->Change(1.0f);
    EXPECT_TRUE(bar.isTimerRunning(IStatusBar::kFinishTimer));
    for (int i = 0; i < 50 && bar.isVisible(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_FALSE(bar.IsRunning());
    // "close-on-hide".
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(StatusBarsTest, ACircleWithoutItsRadiusIsABuildError)
{
    MakeBuilder();
    EXPECT_FALSE(Build("statusbars-no-radius.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Attribute (radius) required not defined"), std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(StatusBarsTest, CodeCallersGetAClampedProgress)
{
    auto& bar = BuiltAs<ProgressBar>("Bar");
    bar.SetProgress(3.0);
    EXPECT_EQ(bar.GetProgress(), 1.0);
    EXPECT_EQ(bar.GetText(), "100%");
}
} // namespace
