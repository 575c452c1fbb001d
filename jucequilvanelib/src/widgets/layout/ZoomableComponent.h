#pragma once
// "zoomablecomponent": a scroll container that shows one named child (the
// attached component) in its own viewport and lets the user zoom it (zoom
// buttons, Command-drag), scroll it (scrollbars, wheel, horizontal drag, edge
// auto-scroll while a child is dragged, scroll slots) and keeps it fitted to
// the container. It emits "IsScrolling" 1 on each visible-area change and 0
// half a second after the last one. "zoomableheader": a child that stays on
// one edge of the viewport while following the scroll along the other axis.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/layout/QuilvaneViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Button;
class ZoomableHeader;
namespace DeclarativeUI
{
class WidgetRegistry;
}

class ZoomableComponent : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public juce::MultiTimer,
                          public QuilvaneViewport::IListener
{
public:
    static constexpr int kScrollingTimer = 0;
    static constexpr int kEdgeScrollTimer = 1;

    ZoomableComponent(const std::string& name, std::string attachedName, bool zooming, bool stretchWidth,
                      bool buttonCombos, bool useKeyboard);
    ~ZoomableComponent() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    /** The scrollbar, scroll and adapt settings (also for derived widgets). */
    void ReadAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                        DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    void resized() override;
    /** The attached component first, then the other children (headers, zoom
        buttons) in their stacking order, so that headers lie over the content. */
    int RenderOpenGLChildren(int accumulator) override;
    /** "zoomablecomponent": the scrollbar thickness and colours, zooming,
        stretch width, the adapt flags and horizontal drag scrolling. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    void VisibleAreaChanged(const juce::Rectangle<int>& area) override;
    void timerCallback(int timerId) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnResized(DeclarativeUI::SmartComponent* component) override;

    /** Moves the attached component along an axis (1 horizontal, 0 vertical), within its range. */
    void ScrollContentBy(int axis, int delta);
    /** Makes the container's height (or width) follow the attached component when asked to. */
    void FitToAttachedComponent();
    /** Edge auto-scroll while a child is dragged (y in this component's coordinates). */
    void ChildDraggedY(int y);
    void ScrollToProportion(double x, double y);
    /** The scrollbar along a header's edge starts after (or ends before) the header. */
    void PlaceScrollBarsBesideHeaders();

    QuilvaneViewport& GetViewport() { return mViewport; }
    juce::Component* GetAttachedComponent() const;
    void AddHeader(ZoomableHeader& header) { mHeaders.push_back(&header); }
    bool IsScrolling() const { return mScrolling; }
    int GetEdgeScrollStep() const { return mEdgeScrollStep; }

private:
    juce::Point<int> TopLevelPosition(const juce::MouseEvent& event) const;
    void SetViewPosition(int x, int y);

    QuilvaneViewport mViewport;
    std::string mAttachedName;
    bool mZooming;
    bool mZoomDragActive = false;
    bool mStretchWidth;
    juce::Point<float> mMouseDownScreen;
    juce::Point<int> mLastMouse{-1, -1};
    juce::Point<int> mDefaultScroll;
    juce::Point<float> mRelativeScroll;
    bool mResizeOnlyOnScaleChange = false;
    float mLastRenderScale = 0.0f;
    int mEdgeScrollStep = 0;
    Button* mZoomIn = nullptr;
    Button* mZoomOut = nullptr;
    bool mButtonCombos;
    bool mScrollXOnDrag = true;
    bool mForceScrollToEnd = false;
    double mTargetAspectRatio = -1.0;
    double mLastAspectRatio = -1.0;
    double mUnscaledScrollbarWidth = 5.0;
    bool mScrolling = false;
    bool mAdaptHeight = false;
    int mMaxHeight = 0;
    bool mAdaptWidth = false;
    int mMaxWidth = 0;
    DeclarativeUI::SignalOf<void(int)> mIsScrolling;
    std::vector<ZoomableHeader*> mHeaders;
};

class ZoomableHeader : public DeclarativeUI::SmartComponent, public QuilvaneViewport::IListener
{
public:
    enum Edge
    {
        kTop = 1,
        kBottom = 2,
        kLeft = 4,
        kRight = 8
    };

    ZoomableHeader(const std::string& name, int edge) : SmartComponent(name), mEdge(edge) {}
    ~ZoomableHeader() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Joins the parent zoomable component's viewport (std::runtime_error when the parent is another widget). */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void VisibleAreaChanged(const juce::Rectangle<int>& area) override;
    int GetEdge() const { return mEdge; }
    /** The zoomable component goes first: the header forgets it. */
    void ForgetOwner() { mOwner = nullptr; }

private:
    ZoomableComponent* mOwner = nullptr;
    juce::Rectangle<int> mDesign;
    int mEdge;
};

/** Registers "zoomablecomponent" and "zoomableheader". */
void RegisterZoomableWidgets(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
