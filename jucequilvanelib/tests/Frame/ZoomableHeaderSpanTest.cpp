// A zoomable view's scrollbars keep clear of its fixed headers: the
// scrollbar along a header's edge starts after a top or left header and
// ends before a bottom or right one, also after the view is laid out again,
// and the bar is painted only there.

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
} // namespace
