// A zoomable view's scrollbars keep clear of its fixed headers: the
// scrollbar along a header's edge starts after a top or left header and
// ends before a bottom or right one, also after the view is laid out again,
// and the bar is painted only there. A list two rows high (shorter than the
// toolkit's own bars can draw in) shows its thumb where its view lies, and
// the wheel over its rows and a drag of the thumb scroll it.

#include "FrameWindowFixture.h"

#include "widgets/layout/ZoomableComponent.h"

#include <string>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::ZoomableComponent;

struct SpanRow
{
    std::string mView;
    juce::Range<int> mVertical;   // y range of the vertical bar
    juce::Range<int> mHorizontal; // x range of the horizontal bar
};

class ZoomableHeaderSpanTest : public FrameWindowFixture
{
protected:
    static juce::Range<int> VerticalOf(ZoomableComponent& view)
    {
        const auto bounds = view.GetViewport().getVerticalScrollBar().getBounds();
        return {bounds.getY(), bounds.getBottom()};
    }
    static juce::Range<int> HorizontalOf(ZoomableComponent& view)
    {
        const auto bounds = view.GetViewport().getHorizontalScrollBar().getBounds();
        return {bounds.getX(), bounds.getRight()};
    }
};

TEST_F(ZoomableHeaderSpanTest, TheScrollbarsRunBesideTheHeaders)
{
    ASSERT_TRUE(Build("zoomable-headers.xml")) << mBuilder->GetBuildError();
    const std::vector<SpanRow> rows{
        {"TopLeft", {20, 100}, {30, 200}},
        {"BottomRight", {0, 75}, {0, 160}},
    };
    for (const SpanRow& row : rows)
    {
        auto& view = BuiltAs<ZoomableComponent>(row.mView);
        ASSERT_TRUE(view.GetViewport().getVerticalScrollBar().isVisible()) << row.mView;
        EXPECT_EQ(VerticalOf(view), row.mVertical) << row.mView;
        EXPECT_EQ(HorizontalOf(view), row.mHorizontal) << row.mView;
        EXPECT_EQ(view.GetViewport().getVerticalScrollBar().getWidth(), 8) << row.mView;
        // The viewport lays its bars out again on a resize: the spans hold.
        view.setSize(180, 100);
        EXPECT_EQ(VerticalOf(view), row.mVertical) << row.mView;
        view.setSize(200, 100);
        EXPECT_EQ(HorizontalOf(view), row.mHorizontal) << row.mView;
    }
}

TEST_F(ZoomableHeaderSpanTest, TheVerticalBarIsPaintedBelowTheTopHeaderOnly)
{
    ASSERT_TRUE(Build("zoomable-headers.xml")) << mBuilder->GetBuildError();
    auto& view = BuiltAs<ZoomableComponent>("TopLeft");
    juce::ScrollBar& bar = view.GetViewport().getVerticalScrollBar();
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    const int x = bar.getBounds().getCentreX();
    bool redBelow = false;
    for (int y = 20; y < 100 && !redBelow; ++y)
        redBelow = image.getPixelAt(x, y).getRed() > 150 && image.getPixelAt(x, y).getGreen() < 80;
    EXPECT_TRUE(redBelow) << "the thumb is drawn in the bar's span";
    for (int y = 0; y < 20; ++y)
        EXPECT_FALSE(image.getPixelAt(x, y).getRed() > 150 && image.getPixelAt(x, y).getGreen() < 80) << y;
}

/** The rows of a column of the bar's painting where the thumb's red lies. */
std::vector<int> RedRows(ZoomableComponent& view, int x)
{
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (const juce::Colour pixel = image.getPixelAt(x, y); pixel.getRed() > 150 && pixel.getBlue() < 80)
            rows.push_back(y);
    return rows;
}

TEST_F(ZoomableHeaderSpanTest, AShortListShowsItsThumbWhereItsViewLiesAndTheWheelAndTheThumbScrollIt)
{
    ASSERT_TRUE(Build("zoomable-bar.xml")) << mBuilder->GetBuildError();
    auto& view = BuiltAs<ZoomableComponent>("List");
    juce::ComponentPeer& peer = ShowInWindow();
    juce::ScrollBar& bar = view.GetViewport().getVerticalScrollBar();
    ASSERT_TRUE(bar.isVisible()) << "163 pixels of rows in a view 35 high";
    ASSERT_EQ(bar.getBounds(), juce::Rectangle<int>(184, 0, 6, 35));
    const int x = bar.getBounds().getCentreX();

    // At the top: a thumb of 12 rows (twice the bar's width; 35 of 163 would
    // be 8) at the bar's top, none under it.
    std::vector<int> red = RedRows(view, x);
    ASSERT_FALSE(red.empty()) << "the thumb is drawn";
    EXPECT_LE(red.front(), 2);
    EXPECT_GE(red.back(), 8);
    EXPECT_LE(red.back(), 12);

    // One notch of the wheel over the rows (over a row's button) moves them
    // and the thumb down.
    juce::int64 time = juce::Time::currentTimeMillis();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.5f;
    peer.handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, {60.0f, 20.0f}, ++time, wheel);
    const int wheeled = view.GetViewport().getViewPositionY();
    EXPECT_GT(wheeled, 0) << "the wheel scrolls the rows";
    red = RedRows(view, x);
    ASSERT_FALSE(red.empty());
    EXPECT_GT(red.front(), 0) << "the thumb follows the view";

    // The thumb dragged to the bar's foot shows the last rows.
    const auto mouse = [&](juce::Point<float> at, juce::ModifierKeys mods) {
        time += 50;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              time);
    };
    const float thumbY = 10.0f + static_cast<float>(red.front() + red.back()) / 2.0f;
    const float barX = 10.0f + static_cast<float>(x);
    mouse({barX, thumbY}, juce::ModifierKeys::leftButtonModifier);
    mouse({barX, thumbY + 12.0f}, juce::ModifierKeys::leftButtonModifier);
    mouse({barX, thumbY + 40.0f}, juce::ModifierKeys::leftButtonModifier);
    mouse({barX, thumbY + 40.0f}, {});
    // The bar tells the view asynchronously.
    EXPECT_TRUE(PumpUntil([&] { return view.GetViewport().getViewPositionY() == 163 - 35; }))
        << "the last rows show: " << view.GetViewport().getViewPositionY();
    red = RedRows(view, x);
    ASSERT_FALSE(red.empty());
    EXPECT_GE(red.back(), 33) << "the thumb at the bar's foot";

    // A press above the thumb goes a page back.
    mouse({barX, 12.0f}, juce::ModifierKeys::leftButtonModifier);
    mouse({barX, 12.0f}, {});
    EXPECT_TRUE(PumpUntil([&] { return view.GetViewport().getViewPositionY() == 163 - 35 - 35; }))
        << view.GetViewport().getViewPositionY();
}

TEST_F(ZoomableHeaderSpanTest, AThinBarsThumbTakesItsShareOfTheBarAndNoLessThanTwiceItsThickness)
{
    struct Row
    {
        int mLength;
        double mTotal, mShownStart, mShown;
        int mStart, mThumb;
    };
    // A vertical bar 6 pixels thick.
    for (const Row& row : std::vector<Row>{{35, 163, 0, 35, 0, 12},
                                           {35, 163, 128, 35, 23, 12},
                                           {35, 163, 64, 35, 12, 12},
                                           {300, 600, 0, 300, 0, 150},
                                           {300, 600, 300, 300, 150, 150},
                                           {300, 300, 0, 300, 0, 0},
                                           {10, 1000, 500, 10, 0, 10}})
    {
        Quilvane::JuceQuilvaneLib::ThinScrollBar bar(true);
        bar.setBounds(0, 0, 6, row.mLength);
        bar.setRangeLimits(0.0, row.mTotal);
        bar.setCurrentRange(row.mShownStart, row.mShown);
        const auto thumb = bar.ThumbPlace();
        EXPECT_EQ(thumb.mStart, row.mStart) << row.mLength << " " << row.mShownStart;
        EXPECT_EQ(thumb.mLength, row.mThumb) << row.mLength << " " << row.mShownStart;
    }
}
} // namespace
