// The zoomable component: its scroll slots, the "IsScrolling" 1 then 0, the
// zoom buttons clicked under xvfb, the Command-double-click reset, edge
// auto-scroll, a container that follows its child's height, a header fixed
// on the top edge, and the build errors.

#include "SlotFixture.h"

#include "BareXServer.h"
#include "widgets/layout/ZoomableComponent.h"

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace
{
using namespace framemoretest;
using Quilvane::JuceQuilvaneLib::ZoomableComponent;
using Quilvane::JuceQuilvaneLib::ZoomableHeader;

class ZoomableComponentTest : public SlotFixture
{
protected:
    ZoomableComponent& Zoom() { return BuiltAs<ZoomableComponent>("Zoom"); }
    juce::Point<int> View() { return Zoom().GetViewport().getViewPosition(); }
    void Call(const std::string& slot)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(Zoom().GetSlot(slot, info)) << slot;
        boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    }
    void Proportion(double x, double y)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(Zoom().GetSlot("ScrollToProportion", info));
        boost::any_cast<ui::SlotFunction<void(double, double)>>(info.mObject)(x, y);
    }
    /** An event on the component at `at`, pressed at `down`. */
    juce::MouseEvent Event(juce::Component& on, juce::ModifierKeys mods, juce::Point<float> at = {5.0f, 5.0f},
                           juce::Point<float> down = {5.0f, 5.0f})
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &on, &on, juce::Time(), down, juce::Time(), 2, false);
    }
};

TEST_F(ZoomableComponentTest, TheScrollSlotsMoveTheViewWithinItsRange)
{
    ASSERT_TRUE(Build("zoomable.xml")) << mBuilder->GetBuildError();
    // Content 400 x 300 in a 200 x 100 view without scrollbars.
    Proportion(0.5, 0.5);
    EXPECT_EQ(View(), juce::Point<int>(100, 100));
    Call("ScrollToBottomRight");
    EXPECT_EQ(View(), juce::Point<int>(200, 200));
    Proportion(-3.0, 7.0);
    EXPECT_EQ(View(), juce::Point<int>(0, 200));
    Call("ScrollToTopLeft");
    EXPECT_EQ(View(), juce::Point<int>(0, 0));
}

TEST_F(ZoomableComponentTest, ScrollingIsReportedAtOnceAndItsEndHalfASecondLater)
{
    ASSERT_TRUE(Build("zoomable.xml")) << mBuilder->GetBuildError();
    // With scrollbars the visible area is smaller than the container.
    auto& bars = BuiltAs<ZoomableComponent>("Bars");
    std::vector<int> told;
    ui::SignalInfo info;
    ASSERT_TRUE(bars.GetSignal("IsScrolling", info));
    boost::signals2::scoped_connection connection =
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&told](int on) { told.push_back(on); });
    bars.ScrollToProportion(0.25, 0.0);
    bars.ScrollToProportion(0.5, 0.0);
    EXPECT_EQ(told, (std::vector<int>{1, 1}));
    EXPECT_TRUE(PumpUntil([&told] { return told.size() == 3; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(600);
    EXPECT_EQ(told, (std::vector<int>{1, 1, 0}));
}

TEST_F(ZoomableComponentTest, TheZoomButtonsWidenAndNarrowTheContentDownToTheContainer)
{
    ASSERT_TRUE(Build("zoomable.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    auto& content = BuiltAs<ui::SmartComponent>("Content");
    const auto click = [&](const std::string& name) {
        auto& button = BuiltAs<ui::SmartComponent>(name);
        const juce::Point<float> at = mRoot->getLocalPoint(&button, juce::Point<float>(0.2f, 10.0f));
        ASSERT_EQ(mRoot->getComponentAt(at.roundToInt()), &button);
        Pointer(peer, at, false);
        Pointer(peer, at, true);
        Pointer(peer, at, false);
    };
    click("h_zoom_in");
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 440, 300));
    for (int i = 0; i < 12; ++i)
        click("h_zoom_out");
    EXPECT_EQ(content.getWidth(), 200);

    // Command + double-click puts the content back to the container's bounds.
    content.setBounds(-50, -20, 500, 400);
    Zoom().mouseDoubleClick(Event(Zoom(), juce::ModifierKeys()));
    EXPECT_EQ(content.getWidth(), 500);
    Zoom().mouseDoubleClick(Event(Zoom(), juce::ModifierKeys(juce::ModifierKeys::commandModifier)));
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 200, 100));
}

TEST_F(ZoomableComponentTest, ACommandDragZoomsAroundThePressAndAPlainDragScrolls)
{
    ASSERT_TRUE(Build("zoomable.xml")) << mBuilder->GetBuildError();
    auto& content = BuiltAs<ui::SmartComponent>("Content");
    const juce::ModifierKeys command(juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier);
    // 10 pixels down on a container 100 high: 10 % wider, the point at x 100 stays.
    Zoom().mouseDown(Event(Zoom(), command, {100.0f, 50.0f}, {100.0f, 50.0f}));
    Zoom().mouseDrag(Event(Zoom(), command, {100.0f, 60.0f}, {100.0f, 50.0f}));
    Zoom().mouseUp(Event(Zoom(), command, {100.0f, 60.0f}, {100.0f, 50.0f}));
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(-10, 0, 440, 300));

    // Without Command the same kind of drag scrolls the view sideways.
    Call("ScrollToTopLeft");
    const juce::ModifierKeys plain(juce::ModifierKeys::leftButtonModifier);
    Zoom().mouseDown(Event(Zoom(), plain, {100.0f, 50.0f}, {100.0f, 50.0f}));
    Zoom().mouseDrag(Event(Zoom(), plain, {70.0f, 50.0f}, {100.0f, 50.0f}));
    Zoom().mouseUp(Event(Zoom(), plain, {70.0f, 50.0f}, {100.0f, 50.0f}));
    EXPECT_EQ(View(), juce::Point<int>(30, 0));
    EXPECT_EQ(content.getWidth(), 440);
}

TEST_F(ZoomableComponentTest, AChildRestingAtTheTopEdgeScrollsTheViewUpUntilTheNextReport)
{
    ASSERT_TRUE(Build("zoomable.xml")) << mBuilder->GetBuildError();
    Call("ScrollToBottomRight");
    ASSERT_EQ(View().y, 200);
    ui::SignalInfo info;
    ASSERT_TRUE(Zoom().GetSlot("ChildDraggedY", info));
    const auto report = boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject);
    report(5);
    EXPECT_EQ(Zoom().GetEdgeScrollStep(), -10);
    EXPECT_TRUE(PumpUntil([this] { return View().y == 0; }));
    report(5);
    EXPECT_EQ(Zoom().GetEdgeScrollStep(), 0);
    report(50);
    EXPECT_EQ(Zoom().GetEdgeScrollStep(), 0);
}

TEST_F(ZoomableComponentTest, AnAdaptingContainerTakesItsChildsHeightUpToItsMaximum)
{
    ASSERT_TRUE(Build("zoomable.xml")) << mBuilder->GetBuildError();
    auto& adapt = BuiltAs<ZoomableComponent>("Adapt");
    adapt.FitToAttachedComponent();
    EXPECT_EQ(adapt.getHeight(), 150);
    BuiltAs<ui::SmartComponent>("Inner").setSize(100, 260);
    EXPECT_EQ(adapt.getHeight(), 200);
    // The holder's next layout keeps the new size.
    BuiltAs<ui::SmartComponent>("Holder").LayoutChildren();
    EXPECT_EQ(adapt.getHeight(), 200);
}

TEST_F(ZoomableComponentTest, ATopHeaderStaysOnTopAndFollowsTheHorizontalScroll)
{
    ASSERT_TRUE(Build("zoomable.xml")) << mBuilder->GetBuildError();
    auto& header = BuiltAs<ZoomableHeader>("Head");
    EXPECT_EQ(header.getParentComponent(), &Zoom().GetViewport());
    Proportion(0.5, 1.0);
    EXPECT_EQ(header.getBounds(), juce::Rectangle<int>(-100, 0, 400, 20));
}

TEST_F(ZoomableComponentTest, TheAttributesMapReadsAndWritesTheScrollbarsAndFlags)
{
    ASSERT_TRUE(Build("zoomable.xml")) << mBuilder->GetBuildError();
    const auto& map = Zoom().GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "zoomablecomponent");
    map.FindAttribute("scrollbar-color").mSetter(Zoom(), ui::AttributeValue(ui::AttributeValue::Colour{0xFF112233u}));
    for (juce::ScrollBar* bar :
         {&Zoom().GetViewport().getVerticalScrollBar(), &Zoom().GetViewport().getHorizontalScrollBar()})
        EXPECT_EQ(bar->findColour(juce::ScrollBar::thumbColourId), juce::Colour(0xFF112233u));
    EXPECT_EQ(map.FindAttribute("scrollbar-color").mGetter(Zoom()).ToColour(), 0xFF112233u);
    map.FindAttribute("scrollbar-width").mSetter(Zoom(), ui::AttributeValue(9));
    EXPECT_EQ(Zoom().GetViewport().getScrollBarThickness(), 9);
    EXPECT_EQ(map.FindAttribute("scrollbar-width").mGetter(Zoom()).ToInt(), 9);
    EXPECT_TRUE(map.FindAttribute("zooming").mGetter(Zoom()).ToBool());
    map.FindAttribute("zooming").mSetter(Zoom(), ui::AttributeValue(false));
    // A Command-double-click does nothing once zooming is off.
    auto& content = BuiltAs<ui::SmartComponent>("Content");
    content.setBounds(-50, -20, 500, 400);
    Zoom().mouseDoubleClick(Event(Zoom(), juce::ModifierKeys(juce::ModifierKeys::commandModifier)));
    EXPECT_EQ(content.getWidth(), 500);
}

TEST_F(ZoomableComponentTest, BadDeclarationsStopTheBuild)
{
    for (const auto& [file, text] :
         {std::pair<const char*, const char*>{"zoomable-missing.xml",
                                              "ZoomableComponent Z : undefined attached_comp Nobody"},
          {"zoomable-controller.xml", "Zoomable Z uses deprecated attribute controller_comp"},
          {"zoomable-both.xml", "Z : A zoomable comp can't adapt to children both width and height."},
          {"zoomable-noedge.xml", "H : A zoomable header must have fixed-edge attribute."},
          {"zoomable-middle.xml",
           "H : zoomable header fixed-edge attribute should be one of \"top\", \"bottom\", \"left\", \"right\"."}})
    {
        UseSlotBuilder();
        EXPECT_FALSE(Build(file)) << file;
        EXPECT_NE(mBuilder->GetBuildError().find(text), std::string::npos) << mBuilder->GetBuildError();
    }
}
} // namespace
