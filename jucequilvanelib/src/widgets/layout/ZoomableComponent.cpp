#include "widgets/layout/ZoomableComponent.h"

#include "DeclarativeUI/OpenGLPass.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"

#include "CException.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using DeclarativeUI::SmartComponent;

constexpr juce::uint32 kDefaultThumb = 0xFF6B6B6Fu;
constexpr juce::uint32 kTransparentWhite = 0x00FFFFFFu;

/** The integer nearest to v, halves to even. */
int Nearest(double v)
{
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

ZoomableComponent::ZoomableComponent(const std::string& name, std::string attachedName, bool zooming, bool stretchWidth,
                                     bool buttonCombos, bool useKeyboard)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mViewport(juce::String(name + "Viewport")),
      mAttachedName(std::move(attachedName)), mZooming(zooming), mStretchWidth(stretchWidth),
      mButtonCombos(buttonCombos)
{
    RegisterSignal("IsScrolling", DeclarativeUI::e_void_int, &mIsScrolling);
    mViewport.AddListener(this);
    RegisterSlot("ChildDraggedY", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int y) { ChildDraggedY(y); }));
    RegisterSlot("ScrollToTopLeft", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { ScrollToProportion(0.0, 0.0); }));
    RegisterSlot("ScrollToBottomRight", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { ScrollToProportion(1.0, 1.0); }));
    RegisterSlot(
        "ScrollToProportion", DeclarativeUI::e_void_double_double,
        DeclarativeUI::SlotFunction<void(double, double)>([this](double x, double y) { ScrollToProportion(x, y); }));
    mViewport.setWantsKeyboardFocus(useKeyboard);
    mViewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, juce::Colour(kDefaultThumb));
    mViewport.getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, juce::Colour(kDefaultThumb));
}

ZoomableComponent::~ZoomableComponent()
{
    stopTimer(kScrollingTimer);
    stopTimer(kEdgeScrollTimer);
    mViewport.RemoveListener(this);
    for (ZoomableHeader* header : mHeaders)
    {
        mViewport.RemoveListener(header);
        header->ForgetOwner();
    }
    for (Button* button : {mZoomIn, mZoomOut})
        if (button != nullptr)
            button->RemoveListener(this);
    if (auto* attached = dynamic_cast<SmartComponent*>(GetAttachedComponent()))
        attached->RemoveListener(this);
    mViewport.setViewedComponent(nullptr, false);
}

std::unique_ptr<SmartComponent> ZoomableComponent::Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("attached_comp", element, style), __FILE__, __LINE__,
                               "attached_comp", name);
    const std::string attached = XMLUtils::GetExpandedAttribute(element, "attached_comp", shared, "", style);
    if (!XMLUtils::GetExpandedAttribute(element, "controller_comp", shared, "", style).empty())
        throw CException("Zoomable " + name + " uses deprecated attribute controller_comp", __FILE__, __LINE__);
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetBoolAttribute(attribute, element, style, shared, fallback);
    };
    const bool zooming = flag("zooming", true);
    const bool stretch = flag("stretch-width", false);
    if (flag("adapt-to-children-height", false) && flag("adapt-to-children-width", false))
        throw CException(name + " : A zoomable comp can't adapt to children both width and height.", __FILE__,
                         __LINE__);
    auto zoomable = std::make_unique<ZoomableComponent>(name, attached, zooming, stretch, flag("button-combos", true),
                                                        flag("use-keyboard", true));
    zoomable->ReadAttributes(element, style, shared);
    return zoomable;
}

void ZoomableComponent::ReadAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetBoolAttribute(attribute, element, style, shared, fallback);
    };
    const auto number = [&](const char* attribute, int fallback) {
        return XMLUtils::GetIntAttributeMax(attribute, element, style, shared, fallback, INT_MAX);
    };
    mScrollXOnDrag = flag("scroll-x-on-drag", mScrollXOnDrag);
    const std::string shown = XMLUtils::GetExpandedAttribute(element, "show-scrollbar", shared, "", style);
    bool vertical = true;
    bool horizontal = true;
    if (shown == "vertical")
        horizontal = false;
    else if (shown == "horizontal")
        vertical = false;
    else if (!shown.empty())
        vertical = horizontal = flag("show-scrollbar", true);
    const bool withoutBar = flag("scroll-without-bar", true);
    mViewport.setScrollBarsShown(vertical, horizontal, withoutBar, withoutBar && mScrollXOnDrag);
    mViewport.getVerticalScrollBar().setAutoHide(flag("v-scrollbar-autohide", true));
    mViewport.getHorizontalScrollBar().setAutoHide(flag("h-scrollbar-autohide", true));
    const int thickness = number("scrollbar-width", 0);
    if (thickness > 0)
    {
        mViewport.setScrollBarThickness(thickness);
        mUnscaledScrollbarWidth = thickness / std::max(1.0e-6, static_cast<double>(GetRenderScale()));
    }
    else
        mUnscaledScrollbarWidth = getLookAndFeel().getDefaultScrollbarWidth();
    mAdaptHeight = flag("adapt-to-children-height", false);
    mMaxHeight = number("max-height", 0);
    mAdaptWidth = flag("adapt-to-children-width", false);
    mMaxWidth = number("max-width", 0);
    const auto colour = [&](const char* attribute, juce::uint32 fallback) {
        const auto* found = XMLUtils::FindAttributeWithFallback(attribute, element, style);
        return found != nullptr ? AColour::GetColourFromAttribute(found, shared) : juce::Colour(fallback);
    };
    const juce::Colour thumb = colour("scrollbar-color", kDefaultThumb);
    const juce::Colour back = colour("scrollbar-bg-color", kTransparentWhite);
    for (juce::ScrollBar* bar : {&mViewport.getVerticalScrollBar(), &mViewport.getHorizontalScrollBar()})
    {
        bar->setColour(juce::ScrollBar::thumbColourId, thumb);
        bar->setColour(juce::ScrollBar::backgroundColourId, back);
    }
    mDefaultScroll = {number("default-scroll-x", 0), number("default-scroll-y", 0)};
    mForceScrollToEnd = flag("force-scroll-to-end", mForceScrollToEnd);
    mResizeOnlyOnScaleChange = flag("resize-comp-only-on-scale-factor-changed", mResizeOnlyOnScaleChange);
}

int ZoomableComponent::RenderOpenGLChildren(int accumulator)
{
    if (!DeclarativeUI::BeginOpenGLPass(*this, accumulator))
        return accumulator;
    auto* attached = dynamic_cast<SmartComponent*>(GetAttachedComponent());
    if (attached != nullptr)
        accumulator = DeclarativeUI::RenderOpenGLChild(*this, *attached, accumulator);
    for (juce::Component* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child); smart != nullptr && smart != attached)
            accumulator = DeclarativeUI::RenderOpenGLChild(*this, *smart, accumulator);
    return accumulator;
}

juce::Component* ZoomableComponent::GetAttachedComponent() const
{
    return FindChildQuietly(mAttachedName, false);
}

void ZoomableComponent::UpdateAfterChildrenLoading()
{
    juce::Component* attached = GetAttachedComponent();
    if (attached == nullptr)
        throw CException("ZoomableComponent " + SmartComponent::GetName() + " : undefined attached_comp " +
                             mAttachedName,
                         "UpdateAfterChildrenLoading", __LINE__);
    const int order = getIndexOfChildComponent(attached);
    removeChildComponent(attached);
    mViewport.setViewedComponent(attached, false);
    mViewport.setVisible(true);
    addChildComponent(mViewport, order);
    if (auto* smart = dynamic_cast<SmartComponent*>(attached))
        smart->AddListener(this);
    const auto button = [this](const char* name) {
        auto* found = dynamic_cast<Button*>(FindChildQuietly(name, false));
        if (found != nullptr)
        {
            found->toFront(false);
            found->AddListener(this);
        }
        return found;
    };
    mZoomIn = button("h_zoom_in");
    mZoomOut = button("h_zoom_out");
}

void ZoomableComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    if (mViewport.getViewedComponent() != nullptr)
        SetViewPosition(mDefaultScroll.x, mDefaultScroll.y);
}

void ZoomableComponent::SetViewPosition(int x, int y)
{
    if (mViewport.getViewedComponent() != nullptr)
        mViewport.setViewPosition(x, y);
}

void ZoomableComponent::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void ZoomableComponent::LayoutChildren()
{
    const float scale = GetRenderScale();
    if (!mResizeOnlyOnScaleChange || scale != mLastRenderScale)
        SmartComponent::LayoutChildren();
    mLastRenderScale = scale;
    mViewport.setBounds(getLocalBounds());
    mViewport.setScrollBarThickness(std::max(1, static_cast<int>(mUnscaledScrollbarWidth * scale)));
    PlaceScrollBarsBesideHeaders();
    juce::Component* attached = mViewport.getViewedComponent();
    if (attached != nullptr)
    {
        if (mForceScrollToEnd)
            SetViewPosition(getWidth() * std::max(1, attached->getWidth()),
                            getHeight() * std::max(1, attached->getHeight()));
        else
            SetViewPosition(std::max(0, Nearest((attached->getWidth() - mViewport.getWidth()) *
                                                -static_cast<double>(mRelativeScroll.x))),
                            std::max(0, Nearest((attached->getHeight() - mViewport.getHeight()) *
                                                -static_cast<double>(mRelativeScroll.y))));
    }
    if (!mStretchWidth && !mAdaptHeight)
        return;
    attached = GetAttachedComponent();
    if (attached == nullptr)
        return;
    if (mStretchWidth && attached->getHeight() > 0)
    {
        const double aspect = static_cast<double>(attached->getWidth()) / attached->getHeight();
        if (mLastAspectRatio == -1.0 || mLastAspectRatio != aspect)
            mTargetAspectRatio = mLastAspectRatio = aspect;
        const bool both = mViewport.isVerticalScrollBarShown() && mViewport.isHorizontalScrollBarShown();
        const int bar = both ? mViewport.getVerticalScrollBar().getWidth() : 0;
        const int available = getWidth() - bar;
        int height = mTargetAspectRatio > 0.0 ? static_cast<int>(available / mTargetAspectRatio) : getHeight();
        if (std::abs(height - getHeight()) <= 2)
            height = getHeight();
        attached->setBounds(attached->getX(), attached->getY(), available, height);
        if (mForceScrollToEnd)
            SetViewPosition(INT_MAX / 2, INT_MAX / 2);
        if (attached->getHeight() > 0)
            mLastAspectRatio = static_cast<double>(attached->getWidth()) / attached->getHeight();
    }
    FitToAttachedComponent();
}

void ZoomableComponent::PlaceScrollBarsBesideHeaders()
{
    // A header fixed on an edge takes that end of the scrollbar that runs along it.
    for (const ZoomableHeader* header : mHeaders)
        switch (header->GetEdge())
        {
        case ZoomableHeader::kTop:
            mViewport.SetScrollBarSpan(
                true, QuilvaneViewport::Span{header->getHeight(), mViewport.getHeight() - header->getHeight()});
            break;
        case ZoomableHeader::kBottom:
            mViewport.SetScrollBarSpan(true, QuilvaneViewport::Span{0, mViewport.getHeight() - header->getHeight()});
            break;
        case ZoomableHeader::kLeft:
            mViewport.SetScrollBarSpan(
                false, QuilvaneViewport::Span{header->getWidth(), mViewport.getWidth() - header->getWidth()});
            break;
        case ZoomableHeader::kRight:
            mViewport.SetScrollBarSpan(false, QuilvaneViewport::Span{0, mViewport.getWidth() - header->getWidth()});
            break;
        default:
            break;
        }
}

void ZoomableComponent::FitToAttachedComponent()
{
    juce::Component* attached = GetAttachedComponent();
    if (attached == nullptr || (!mAdaptHeight && !mAdaptWidth))
        return;
    const float scale = GetRenderScale();
    juce::Rectangle<int> bounds = getBounds();
    if (mAdaptHeight)
    {
        const int height = std::min(attached->getHeight(), static_cast<int>(static_cast<float>(mMaxHeight) * scale));
        if (height == getHeight())
            return;
        bounds.setHeight(height);
    }
    else
    {
        const int width = std::min(attached->getWidth(), static_cast<int>(static_cast<float>(mMaxWidth) * scale));
        if (width == getWidth())
            return;
        bounds.setWidth(width);
    }
    // The attached component keeps its size through the resize: its entry is
    // taken again at the new size, and the parent's table keeps the new size
    // for its next layout.
    ForgetChildEntry(attached);
    if (auto* parent = findParentComponentOfClass<SmartComponent>())
    {
        parent->ForgetChildEntry(this);
        setBounds(bounds);
        parent->AddChildEntry(this);
    }
    else
        setBounds(bounds);
    AddChildEntry(attached);
}

void ZoomableComponent::ScrollContentBy(int axis, int delta)
{
    juce::Component* attached = GetAttachedComponent();
    if (attached == nullptr)
        return;
    if (axis == 1)
        attached->setTopLeftPosition(std::max(getWidth() - attached->getWidth(), std::min(0, attached->getX() + delta)),
                                     attached->getY());
    else
        attached->setTopLeftPosition(
            attached->getX(), std::max(getHeight() - attached->getHeight(), std::min(0, attached->getY() + delta)));
    VisibleAreaChanged(mViewport.getViewArea());
}

void ZoomableComponent::ScrollToProportion(double x, double y)
{
    juce::Component* content = mViewport.getViewedComponent();
    if (content == nullptr)
        return;
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);
    SetViewPosition(std::max(0, Nearest((content->getWidth() - mViewport.getViewWidth()) * x)),
                    std::max(0, Nearest((content->getHeight() - mViewport.getViewHeight()) * y)));
}

void ZoomableComponent::VisibleAreaChanged(const juce::Rectangle<int>& area)
{
    if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
        return;
    if (juce::Component* attached = GetAttachedComponent())
    {
        const int rangeX = attached->getWidth() - mViewport.getWidth();
        const int rangeY = attached->getHeight() - mViewport.getHeight();
        mRelativeScroll = {rangeX != 0 ? static_cast<float>(attached->getX()) / static_cast<float>(rangeX) : 0.0f,
                           rangeY != 0 ? static_cast<float>(attached->getY()) / static_cast<float>(rangeY) : 0.0f};
    }
    startTimer(kScrollingTimer, 500);
    mIsScrolling(1);
    mScrolling = true;
}

void ZoomableComponent::timerCallback(int timerId)
{
    if (timerId == kScrollingTimer)
    {
        stopTimer(kScrollingTimer);
        if (mScrolling)
        {
            mScrolling = false;
            mIsScrolling(0);
        }
        return;
    }
    if (timerId != kEdgeScrollTimer)
        return;
    stopTimer(kEdgeScrollTimer);
    const juce::Point<int> before = mViewport.getViewPosition();
    SetViewPosition(before.x, before.y + mEdgeScrollStep);
    if (mViewport.getViewPosition() != before)
        startTimer(kEdgeScrollTimer, 20);
}

void ZoomableComponent::ChildDraggedY(int y)
{
    if (mEdgeScrollStep != 0)
    {
        mEdgeScrollStep = 0;
        stopTimer(kEdgeScrollTimer);
        return;
    }
    if (y <= 9)
        mEdgeScrollStep = -10;
    else if (y > getHeight() - 10)
        mEdgeScrollStep = 10;
    else
        return;
    startTimer(kEdgeScrollTimer, 500);
}

void ZoomableComponent::OnClick(SmartComponent* component)
{
    juce::Component* attached = GetAttachedComponent();
    if (attached == nullptr || component == nullptr || (component != mZoomIn && component != mZoomOut))
        return;
    const bool in = component == mZoomIn;
    const double factor = in ? 1.1 : 0.9;
    const float shift = in ? 0.100000024f : -0.100000024f;
    // Where the click pressed, in the button's own coordinates.
    const juce::Point<float> down =
        component->getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownPosition());
    const int anchor = Nearest(down.x) - attached->getX();
    attached->setBounds(attached->getX() - static_cast<int>(static_cast<float>(anchor) * shift), attached->getY(),
                        std::max(static_cast<int>(attached->getWidth() * factor), getWidth()), attached->getHeight());
}

void ZoomableComponent::OnResized(SmartComponent* /*component*/)
{
    FitToAttachedComponent();
}

juce::Point<int> ZoomableComponent::TopLevelPosition(const juce::MouseEvent& event) const
{
    return event.getEventRelativeTo(getTopLevelComponent()).getPosition();
}

void ZoomableComponent::mouseDown(const juce::MouseEvent& event)
{
    mMouseDownScreen = event.source.getScreenPosition();
    mLastMouse = TopLevelPosition(event);
    if (mZooming && (!mButtonCombos || event.mods.isCommandDown()))
    {
        juce::MouseInputSource source = event.source;
        source.enableUnboundedMouseMovement(true, false);
        mZoomDragActive = true;
    }
}

void ZoomableComponent::mouseDrag(const juce::MouseEvent& event)
{
    const juce::Point<int> position = TopLevelPosition(event);
    juce::Component* attached = GetAttachedComponent();
    if (mZoomDragActive && attached != nullptr)
    {
        float d = static_cast<float>(position.y - mLastMouse.y);
        if (mButtonCombos && event.mods.isShiftDown())
        {
            d /= static_cast<float>(std::max(1, attached->getHeight()));
            const int anchor = Nearest(event.getMouseDownY()) - attached->getY();
            attached->setBounds(
                attached->getX(), attached->getY() - static_cast<int>(d * static_cast<float>(anchor)),
                attached->getWidth(),
                std::max(static_cast<int>((1.0f + d) * static_cast<float>(attached->getHeight())), getHeight()));
        }
        else
        {
            d /= static_cast<float>(std::max(1, getHeight()));
            const int anchor = Nearest(event.getMouseDownX()) - attached->getX();
            attached->setBounds(
                attached->getX() - static_cast<int>(d * static_cast<float>(anchor)), attached->getY(),
                std::max(static_cast<int>((1.0f + d) * static_cast<float>(attached->getWidth())), getWidth()),
                attached->getHeight());
        }
    }
    if (mScrollXOnDrag && (!mButtonCombos || !mZoomDragActive) && !event.mods.isShiftDown())
        SetViewPosition(mLastMouse.x - position.x + mViewport.getViewPositionX(), mViewport.getViewPositionY());
    mLastMouse = position;
}

void ZoomableComponent::mouseUp(const juce::MouseEvent& event)
{
    if (mZoomDragActive)
    {
        juce::MouseInputSource source = event.source;
        source.enableUnboundedMouseMovement(false, false);
        source.setScreenPosition(mMouseDownScreen);
        mZoomDragActive = false;
    }
    stopTimer(kEdgeScrollTimer);
}

void ZoomableComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    juce::Component* attached = GetAttachedComponent();
    if (mZooming && event.mods.isCommandDown() && attached != nullptr)
        attached->setBounds(0, 0, getWidth(), getHeight());
}

const DeclarativeUI::AttributesMap& ZoomableComponent::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using DeclarativeUI::AttributesMap;
        using Kind = AttributesMap::Kind;
        using Value = DeclarativeUI::AttributeValue;
        using Colour = Value::Colour;
        using Z = ZoomableComponent;
        AttributesMap built("zoomablecomponent");
        SmartComponent::GetAttributesMap().ForEachEntry(
            [&built](const std::string& name, const AttributesMap::Entry& entry) {
                built.GetOrAddEntry(name) = entry;
            });
        built.Define<Z>(
            "scrollbar-width", Kind::kInt, Value(5),
            [](const Z& z) { return static_cast<int>(z.mUnscaledScrollbarWidth * z.GetRenderScale()); },
            [](Z& z, const Value& v) {
                z.mViewport.setScrollBarThickness(v.ToInt());
                z.mUnscaledScrollbarWidth = v.ToInt() / std::max(1.0e-6, static_cast<double>(z.GetRenderScale()));
            });
        const auto colour = [&built](const char* name, int id, juce::uint32 initial) {
            built.Define<Z>(
                name, Kind::kColour, Value(Colour{initial}),
                [id](const Z& z) {
                    // The toolkit hands its scrollbars out through non-const accessors only.
                    auto& viewport = const_cast<QuilvaneViewport&>(z.mViewport);
                    return Colour{viewport.getVerticalScrollBar().findColour(id).getARGB()};
                },
                [id](Z& z, const Value& v) {
                    z.mViewport.getVerticalScrollBar().setColour(id, juce::Colour(v.ToColour()));
                    z.mViewport.getHorizontalScrollBar().setColour(id, juce::Colour(v.ToColour()));
                });
        };
        colour("scrollbar-color", juce::ScrollBar::thumbColourId, kDefaultThumb);
        colour("scrollbar-bg-color", juce::ScrollBar::backgroundColourId, kTransparentWhite);
        const std::pair<const char*, bool Z::*> switches[] = {{"zooming", &Z::mZooming},
                                                              {"stretch-width", &Z::mStretchWidth},
                                                              {"adapt-to-children-height", &Z::mAdaptHeight},
                                                              {"adapt-to-children-width", &Z::mAdaptWidth},
                                                              {"scroll-x-on-drag", &Z::mScrollXOnDrag}};
        for (const auto& [name, member] : switches)
        {
            const bool initial = member == &Z::mZooming || member == &Z::mScrollXOnDrag;
            built.Define<Z>(
                name, Kind::kBool, Value(initial), [member = member](const Z& z) { return z.*member; },
                [member = member](Z& z, const Value& v) { z.*member = v.ToBool(); });
        }
        return built;
    }();
    return map;
}

// ---------------------------------------------------------------- headers

ZoomableHeader::~ZoomableHeader()
{
    if (mOwner != nullptr)
        mOwner->GetViewport().RemoveListener(this);
}

std::unique_ptr<SmartComponent> ZoomableHeader::Create(const Node* element, const std::string& name,
                                                       DeclarativeUI::SShared& shared)
{
    if (element->first_attribute("fixed-edge") == nullptr)
        throw CException(name + " : A zoomable header must have fixed-edge attribute.", __FILE__, __LINE__);
    const std::string edge = XMLUtils::GetExpandedAttribute(element, "fixed-edge", shared, "", nullptr);
    int code = 0;
    if (edge == "top")
        code = kTop;
    else if (edge == "bottom")
        code = kBottom;
    else if (edge == "left")
        code = kLeft;
    else if (edge == "right")
        code = kRight;
    else
        throw CException(name + " : zoomable header fixed-edge attribute should be one of \"top\", \"bottom\", "
                                "\"left\", \"right\".",
                         __FILE__, __LINE__);
    return std::make_unique<ZoomableHeader>(name, code);
}

void ZoomableHeader::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    auto* owner = dynamic_cast<ZoomableComponent*>(getParentComponent());
    if (owner == nullptr)
        throw std::runtime_error("Parent of ZoomableHeader should be a ZoomableComponent");
    mOwner = owner;
    setVisible(true);
    owner->GetViewport().addAndMakeVisible(this);
    owner->GetViewport().AddListener(this);
    owner->AddHeader(*this);
    mDesign = GetXmlBounds();
    VisibleAreaChanged({});
    owner->PlaceScrollBarsBesideHeaders();
}

void ZoomableHeader::VisibleAreaChanged(const juce::Rectangle<int>& /*area*/)
{
    if (mOwner == nullptr)
        return;
    QuilvaneViewport& viewport = mOwner->GetViewport();
    const float s = GetRenderScale();
    const int x0 = static_cast<int>(static_cast<float>(mDesign.getX()) * s);
    const int y0 = static_cast<int>(static_cast<float>(mDesign.getY()) * s);
    const int hStart = viewport.getViewPositionX();
    const int vStart = viewport.getViewPositionY();
    const int thickness = viewport.getScrollBarThickness();
    const bool hShown = viewport.isHorizontalScrollBarShown();
    const bool vShown = viewport.isVerticalScrollBarShown();
    int x = 0;
    int y = 0;
    switch (mEdge)
    {
    case kTop:
        x = x0 - hStart;
        y = hShown && !viewport.isHorizontalScrollbarAtBottom() ? thickness : y0;
        break;
    case kBottom:
        x = x0 - hStart;
        y = hShown && viewport.isHorizontalScrollbarAtBottom() ? y0 - thickness : y0;
        break;
    case kLeft:
        y = y0 - vStart;
        x = vShown && !viewport.isVerticalScrollbarOnTheRight() ? thickness : x0;
        break;
    case kRight:
        y = y0 - vStart;
        x = vShown && viewport.isVerticalScrollbarOnTheRight() ? x0 - thickness : x0;
        break;
    default:
        break;
    }
    setBounds(x, y, static_cast<int>(static_cast<float>(mDesign.getWidth()) * s),
              static_cast<int>(static_cast<float>(mDesign.getHeight()) * s));
}

void RegisterZoomableWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("zoomablecomponent", {DeclarativeUI::WidgetRegistry::Adapt(&ZoomableComponent::Create)});
    registry.Register("zoomableheader", {DeclarativeUI::WidgetRegistry::Adapt(&ZoomableHeader::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
