#include "widgets/layout/Flex.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <set>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<>;

/** The index of the attribute's text in `names`; CException "<name>: '<text>'
    doesn't exist." for a text outside it; `fallback` when absent. */
int ReadChoice(const char* attribute, const Node* element, const Node* style, SShared& shared,
               std::initializer_list<const char*> names, int fallback, int line)
{
    if (XMLUtils::FindAttributeWithFallback(attribute, element, style) == nullptr)
        return fallback;
    const std::string text = XMLUtils::GetExpandedAttribute(element, attribute, shared, "", style);
    int index = 0;
    for (const char* name : names)
    {
        if (text == name)
            return index;
        ++index;
    }
    throw CException(std::string(attribute) + ": '" + text + "' doesn't exist.", __FILE__, line);
}

bool IsRow(juce::FlexBox::Direction direction)
{
    return direction == juce::FlexBox::Direction::row || direction == juce::FlexBox::Direction::rowReverse;
}

std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           1000000;
}

float Scaled(int value, float scale)
{
    return value == -1 ? -1.0f : static_cast<float>(value) * scale;
}
} // namespace

Flex::Flex(const std::string& name)
    : Flex(name, juce::FlexBox::JustifyContent::flexStart, juce::FlexBox::AlignContent::flexStart,
           juce::FlexBox::AlignItems::flexStart, juce::FlexBox::Wrap::noWrap, juce::FlexBox::Direction::row, false,
           true)
{
}

Flex::Flex(const std::string& name, juce::FlexBox::JustifyContent justify, juce::FlexBox::AlignContent alignContent,
           juce::FlexBox::AlignItems alignItems, juce::FlexBox::Wrap wrap, juce::FlexBox::Direction direction,
           bool ignoreVisibleState, bool forceScaleResize)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mIgnoreVisibleState(ignoreVisibleState),
      mForceScaleResize(forceScaleResize)
{
    mFlexBox.justifyContent = justify;
    mFlexBox.alignContent = alignContent;
    mFlexBox.alignItems = alignItems;
    mFlexBox.flexWrap = wrap;
    mFlexBox.flexDirection = direction;
}

Flex::~Flex()
{
    stopTimer();
    // The children must not call this container while it goes.
    // Removing the listener takes each child out of the set: a copy is walked.
    for (SmartComponent* child : std::set<SmartComponent*>(mComponents))
        child->RemoveListener(this);
    mComponents.clear();
    mFlexBox.items.clear();
}

std::unique_ptr<Flex> Flex::Create(const Node* element, const std::string& name, SShared& shared, bool horizontal)
{
    const Node* style = element != nullptr
                            ? UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"))
                            : nullptr;
    auto flex = std::make_unique<Flex>(name);
    if (element != nullptr)
        flex->LoadFlexAttributes(element, style, shared, horizontal);
    else
        flex->mFlexBox.flexDirection = horizontal ? juce::FlexBox::Direction::row : juce::FlexBox::Direction::column;
    return flex;
}

void Flex::LoadFlexAttributes(const Node* element, const Node* style, SShared& shared, bool horizontal)
{
    using FB = juce::FlexBox;
    mFlexBox.justifyContent = static_cast<FB::JustifyContent>(
        ReadChoice(horizontal ? "horizontal-align" : "vertical-align", element, style, shared,
                   {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"}, 0, __LINE__));
    mFlexBox.alignContent = static_cast<FB::AlignContent>(
        ReadChoice("align-content", element, style, shared,
                   {"stretch", "flex-start", "flex-end", "center", "space-between", "space-around"}, 1, __LINE__));
    mFlexBox.alignItems = static_cast<FB::AlignItems>(ReadChoice(
        "align-items", element, style, shared, {"stretch", "flex-start", "flex-end", "center"}, 0, __LINE__));
    mFlexBox.flexWrap = static_cast<FB::Wrap>(
        ReadChoice("wrap", element, style, shared, {"no-wrap", "wrap", "wrapReverse"}, 0, __LINE__));
    mIgnoreVisibleState =
        XMLUtils::GetBoolAttribute("ignore-visible-state", element, style, shared, mIgnoreVisibleState);
    mIgnoreOwnVisibleState =
        XMLUtils::GetBoolAttribute("ignore-own-visible-state", element, style, shared, mIgnoreOwnVisibleState);
    mForceScaleResize = XMLUtils::GetBoolAttribute("force-scale-resize", element, style, shared, mForceScaleResize);
    const bool reverse = XMLUtils::GetBoolAttribute("reverse", element, style, shared, false);
    if (horizontal)
        mFlexBox.flexDirection = reverse ? FB::Direction::rowReverse : FB::Direction::row;
    else
        mFlexBox.flexDirection = reverse ? FB::Direction::columnReverse : FB::Direction::column;
    if (XMLUtils::FindAttributeWithFallback("adapt-to-children-length", element, style) != nullptr)
        mAdaptToChildrenLength =
            XMLUtils::GetDoubleAttributeMax("adapt-to-children-length", element, style, shared, 0.0, 1.0e300) != 0.0;
    mAnimateResize = XMLUtils::GetBoolAttribute("animate-resize", element, style, shared, mAnimateResize);
    mAnimationDuration = XMLUtils::GetIntAttributeMax("animation-duration", element, style, shared, 200, 2147483647);
    mEasingType = Easing::FromString(XMLUtils::GetExpandedAttribute(element, "easing-type", shared, "OutCubic", style));
    mFramesPerSecond = XMLUtils::GetIntAttributeMax("animation-frames-per-second", element, style, shared,
                                                    mFramesPerSecond, 2147483647);
    SelectAdaptAxis();
}

void Flex::LoadChildLayoutAttributes(SmartComponent& child, const Node* element, const Node* style, SShared& shared)
{
    FlexChildValues& values = mChildValues[&child];
    const auto readInt = [&](const char* name, int fallback) {
        return XMLUtils::GetIntAttributeMax(name, element, style, shared, fallback, 2147483647);
    };
    values.mOrder = readInt("flex-order", 0);
    values.mFlex = readInt("flex", -1);
    values.mAlignSelf = ReadChoice("align-self", element, style, shared,
                                   {"auto-align", "flex-start", "flex-end", "center", "stretch"}, 0, __LINE__);
    values.mMinWidth = readInt("min-width", 0);
    values.mMaxWidth = readInt("max-width", -1);
    values.mMinHeight = readInt("min-height", 0);
    values.mMaxHeight = readInt("max-height", -1);
    values.mMarginLeft = readInt("flex-margin-left", 0);
    values.mMarginRight = readInt("flex-margin-right", 0);
    values.mMarginTop = readInt("flex-margin-top", 0);
    values.mMarginBottom = readInt("flex-margin-bottom", 0);
    values.mForceScaleResize = XMLUtils::GetBoolAttribute("force-scale-resize", element, style, shared, true);
    const float scale = std::max(GetRenderScale(), 1.0e-6f);
    values.mUnscaledWidth = static_cast<float>(child.getWidth()) / scale;
    values.mUnscaledHeight = static_cast<float>(child.getHeight()) / scale;
}

FlexChildValues& Flex::GetChildValues(juce::Component& child)
{
    FlexChildValues& values = mChildValues[&child];
    if (values.mUnscaledWidth < 0.0f)
    {
        const float scale = std::max(GetRenderScale(), 1.0e-6f);
        values.mUnscaledWidth = static_cast<float>(child.getWidth()) / scale;
        values.mUnscaledHeight = static_cast<float>(child.getHeight()) / scale;
    }
    return values;
}

void Flex::SelectAdaptAxis()
{
    using D = juce::FlexBox::Direction;
    using W = juce::FlexBox::Wrap;
    const D direction = mFlexBox.flexDirection;
    const W wrap = mFlexBox.flexWrap;
    const bool row = direction == D::row || direction == D::rowReverse;
    const bool known = row || direction == D::column || direction == D::columnReverse;
    if (!known || (wrap != W::noWrap && wrap != W::wrap && wrap != W::wrapReverse))
    {
        mFarEdgeIsLastItem = true;
        mAdaptsHeight = false;
        return;
    }
    const bool reversed = direction == D::rowReverse || direction == D::columnReverse;
    if (wrap == W::noWrap)
    {
        mFarEdgeIsLastItem = !reversed;
        mAdaptsHeight = !row;
    }
    else
    {
        mFarEdgeIsLastItem = wrap == W::wrap;
        mAdaptsHeight = row;
    }
}

void Flex::ListenToChildren()
{
    for (const ChildEntry& entry : mChildEntries)
        if (auto* smart = dynamic_cast<SmartComponent*>(entry.mComponent))
            if (mComponents.insert(smart).second)
                smart->AddListener(this);
}

void Flex::UpdateAfterChildrenLoading()
{
    ListenToChildren();
    PerformLayout();
}

void Flex::InitAfterAllGUILoaded(SShared& shared)
{
    SelectAdaptAxis();
    mLayoutReady = true;
    mRoot = shared.mRootComponent;
    mCanAnimate = mRoot != nullptr;
    PerformLayout();
}

void Flex::InitAsynchronouslyAtTheEnd()
{
    PerformLayout();
}

void Flex::LayoutChildren()
{
    PerformLayout();
}

void Flex::resized()
{
    SmartComponent::resized();
    PerformLayout();
}

void Flex::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    PerformLayout();
}

void Flex::OnResized(SmartComponent* /*component*/)
{
    StopAnimation();
    PerformLayout();
}

void Flex::OnComponentDeleted(SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    mChildValues.erase(component);
    // The entry of a child that goes must not be laid out any more.
    mChildEntries.erase(std::remove_if(mChildEntries.begin(), mChildEntries.end(),
                                       [component](const ChildEntry& entry) { return entry.mComponent == component; }),
                        mChildEntries.end());
    StopAnimation();
    PerformLayout();
}

void Flex::OnStateChanged(SmartComponent* /*component*/, bool /*showing*/)
{
    if (mIgnoreVisibleState)
        return;
    StopAnimation();
    PerformLayout();
}

int Flex::FixedLength(const ChildEntry& entry, const FlexChildValues& values, bool width) const
{
    const int own = width ? getWidth() : getHeight();
    const float relative = width ? entry.mRelativeBounds.getWidth() : entry.mRelativeBounds.getHeight();
    if ((width ? mFullWidthItems : mFullHeightItems) || std::abs(relative - 1.0f) <= 0.0001f)
        return own;
    if (mForceScaleResize && values.mForceScaleResize)
        return static_cast<int>((width ? values.mUnscaledWidth : values.mUnscaledHeight) * GetRenderScale() + 0.5f);
    return static_cast<int>(relative * static_cast<float>(own) + 0.5f);
}

void Flex::PerformLayout()
{
    if (mLayoutHolds > 0)
    {
        mLayoutPutOff = true;
        return;
    }
    if (!mLayoutReady || mInLayout || (!isVisible() && !mIgnoreOwnVisibleState) || mAnimating)
        return;
    mInLayout = true;
    ListenToChildren();
    mFlexBox.items.clear();
    const bool row = IsRow(mFlexBox.flexDirection);
    const bool column = mFlexBox.flexDirection == juce::FlexBox::Direction::column ||
                        mFlexBox.flexDirection == juce::FlexBox::Direction::columnReverse;
    for (const ChildEntry& entry : mChildEntries)
    {
        if (entry.mComponent == nullptr || (!mIgnoreVisibleState && !entry.mComponent->isVisible()))
            continue;
        const FlexChildValues& values = GetChildValues(*entry.mComponent);
        const float k = mForceScaleResize && values.mForceScaleResize ? GetRenderScale() : 1.0f;
        juce::FlexItem item(*entry.mComponent);
        item.order = values.mOrder;
        item.alignSelf = static_cast<juce::FlexItem::AlignSelf>(values.mAlignSelf);
        item.flexShrink = 1.0f;
        item.flexBasis = 0.0f;
        const float fixedWidth = static_cast<float>(FixedLength(entry, values, true));
        const float fixedHeight = static_cast<float>(FixedLength(entry, values, false));
        if (values.mFlex >= 0)
        {
            item.flexGrow = static_cast<float>(values.mFlex);
            if (row)
                item.height = fixedHeight;
            else if (column)
                item.width = fixedWidth;
        }
        else
        {
            item.flexGrow = 0.0f;
            item.width = fixedWidth;
            item.height = fixedHeight;
        }
        item.minWidth = Scaled(values.mMinWidth, k);
        item.maxWidth = Scaled(values.mMaxWidth, k);
        item.minHeight = Scaled(values.mMinHeight, k);
        item.maxHeight = Scaled(values.mMaxHeight, k);
        item.margin = juce::FlexItem::Margin(Scaled(values.mMarginTop, k), Scaled(values.mMarginRight, k),
                                             Scaled(values.mMarginBottom, k), Scaled(values.mMarginLeft, k));
        mFlexBox.items.add(item);
    }

    juce::Rectangle<float> box(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    if (mAdaptToChildrenLength)
    {
        if (mAdaptsHeight)
            box.setHeight(static_cast<float>(mAdaptLayoutLength));
        else
            box.setWidth(static_cast<float>(mAdaptLayoutLength));
    }
    mFlexBox.performLayout(box);

    if (mAdaptToChildrenLength)
    {
        const int wanted = WantedLength();
        const int current = mAdaptsHeight ? getHeight() : getWidth();
        if (wanted != current)
        {
            const bool suspended = [this] {
                const auto* view = dynamic_cast<const ViewComp*>(mRoot);
                return view != nullptr && view->IsLayoutSuspended();
            }();
            // A duration of 0 or less has nothing to animate: the length jumps.
            if (!mAnimateResize || !mCanAnimate || suspended || mAnimationDuration <= 0)
                ApplyLength(wanted);
            else
                StartAnimation(current, wanted);
        }
    }
    if (mHeightChanged != nullptr)
        (*mHeightChanged)(getHeight());
    if (mWidthChanged != nullptr)
        (*mWidthChanged)(getWidth());
    mInLayout = false;
}

bool Flex::RegisterSignalImpl(const std::string& name)
{
    std::unique_ptr<SignalOf<void(int)>>* signal =
        name == "HeightChanged" ? &mHeightChanged : (name == "WidthChanged" ? &mWidthChanged : nullptr);
    if (signal == nullptr)
        return SmartComponent::RegisterSignalImpl(name);
    if (*signal == nullptr)
        *signal = std::make_unique<SignalOf<void(int)>>();
    RegisterSignal(name, e_void_int, signal->get());
    return true;
}

int Flex::WantedLength() const
{
    if (mFlexBox.items.isEmpty())
        return 1;
    const auto farEdge = [this](const juce::Component& component, const FlexChildValues* values) {
        const int edge = mAdaptsHeight ? component.getBottom() : component.getRight();
        const int margin = values == nullptr ? 0 : (mAdaptsHeight ? values->mMarginBottom : values->mMarginRight);
        return edge + margin;
    };
    const auto valuesOf = [this](const juce::Component* component) -> const FlexChildValues* {
        const auto found = mChildValues.find(component);
        return found != mChildValues.end() ? &found->second : nullptr;
    };
    if (mFlexBox.flexWrap == juce::FlexBox::Wrap::noWrap)
    {
        const juce::FlexItem& item = mFarEdgeIsLastItem ? mFlexBox.items.getReference(mFlexBox.items.size() - 1)
                                                        : mFlexBox.items.getReference(0);
        if (item.associatedComponent == nullptr)
            return 1;
        const FlexChildValues* values = valuesOf(item.associatedComponent);
        const float margin = values == nullptr ? 0.0f : (mAdaptsHeight ? item.margin.bottom : item.margin.right);
        const int edge = mAdaptsHeight ? item.associatedComponent->getBottom() : item.associatedComponent->getRight();
        return edge + static_cast<int>(margin) + 1;
    }
    int largest = 0;
    for (const ChildEntry& entry : mChildEntries)
        if (entry.mComponent != nullptr && (mIgnoreVisibleState || entry.mComponent->isVisible()))
            largest = std::max(largest, farEdge(*entry.mComponent, valuesOf(entry.mComponent)));
    return largest + 1;
}

void Flex::ApplyLength(int length)
{
    length = std::max(0, length);
    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()))
    {
        const auto& entries = parent->GetChildEntries();
        const float reference = static_cast<float>(mAdaptsHeight ? parent->getHeight() : parent->getWidth());
        for (const ChildEntry& entry : entries)
            if (entry.mComponent == this && reference > 0.0f)
            {
                // The parent's own layout keeps the new length.
                auto& bounds = const_cast<juce::Rectangle<float>&>(entry.mRelativeBounds);
                if (mAdaptsHeight)
                    bounds.setHeight(static_cast<float>(length) / reference);
                else
                    bounds.setWidth(static_cast<float>(length) / reference);
            }
    }
    if (mAdaptsHeight)
        SetSize(getWidth(), length);
    else
        SetSize(length, getHeight());
}

void Flex::StartAnimation(int from, int to)
{
    if (mAnimating)
        return;
    mAnimating = true;
    mAnimationProgress = 0.0;
    mTargetLength = to;
    mStartLength = from;
    mLengthDelta = to - from;
    mLastTickMs = SteadyMilliseconds();
    mGrowing = to > from;
    mAnimationSpeed = 1.0 / static_cast<double>(mAnimationDuration);
    // A rate of 0 or less would never tick and keep the layout blocked: the
    // fastest rate stands in for it.
    const int rate = mFramesPerSecond > 0 ? mFramesPerSecond : 1000;
    startTimer(std::max(1, 1000 / rate));
}

void Flex::AdvanceAnimation()
{
    if (!mAnimating)
    {
        stopTimer();
        return;
    }
    const std::int64_t now = SteadyMilliseconds();
    const std::int64_t elapsed = now - mLastTickMs;
    mLastTickMs = now;
    mAnimationProgress = std::min(mAnimationProgress + static_cast<double>(elapsed) * mAnimationSpeed, 1.0);
    const float eased = Easing::Apply(mEasingType, static_cast<float>(mAnimationProgress));
    int length = mStartLength + static_cast<int>(static_cast<float>(mLengthDelta) * eased);
    // The end is reached at progress 1 whatever the curve gives there, and a
    // curve that passes the target before then stops on it, not beyond.
    const bool passed = (mGrowing && length >= mTargetLength) || (!mGrowing && length <= mTargetLength);
    if (mAnimationProgress >= 1.0 || passed)
        length = mTargetLength;
    ApplyLength(length);
    if (passed || mAnimationProgress >= 1.0)
        StopAnimation();
}

void Flex::StopAnimation()
{
    if (!mAnimating)
        return;
    mAnimating = false;
    stopTimer();
}

const AttributesMap& Flex::GetAttributesMap() const
{
    static const AttributesMap map = [this] {
        using Kind = AttributesMap::Kind;
        using Value = AttributeValue;
        using FB = juce::FlexBox;
        AttributesMap built(IsRow(mFlexBox.flexDirection) ? "flex-horizontal" : "flex-vertical");
        SmartComponent::GetAttributesMap().ForEachEntry(
            [&built](const std::string& name, const AttributesMap::Entry& entry) {
                built.GetOrAddEntry(name) = entry;
            });
        built.Define<Flex>(
            "direction", Kind::kInt, Value(0), [](const Flex& f) { return static_cast<int>(f.mFlexBox.flexDirection); },
            [](Flex& f, const Value& v) {
                f.mFlexBox.flexDirection = static_cast<FB::Direction>(v.ToInt());
                f.SelectAdaptAxis();
            });
        built.Define<Flex>(
            "wrap", Kind::kInt, Value(0), [](const Flex& f) { return static_cast<int>(f.mFlexBox.flexWrap); },
            [](Flex& f, const Value& v) {
                f.mFlexBox.flexWrap = static_cast<FB::Wrap>(v.ToInt());
                f.SelectAdaptAxis();
            });
        built.Define<Flex>(
            "vertical-align", Kind::kInt, Value(0),
            [](const Flex& f) { return static_cast<int>(f.mFlexBox.alignContent); },
            [](Flex& f, const Value& v) { f.mFlexBox.alignContent = static_cast<FB::AlignContent>(v.ToInt()); });
        built.Define<Flex>(
            "align-items", Kind::kInt, Value(0), [](const Flex& f) { return static_cast<int>(f.mFlexBox.alignItems); },
            [](Flex& f, const Value& v) { f.mFlexBox.alignItems = static_cast<FB::AlignItems>(v.ToInt()); });
        built.Define<Flex>(
            "horizontal-align", Kind::kInt, Value(0),
            [](const Flex& f) { return static_cast<int>(f.mFlexBox.justifyContent); },
            [](Flex& f, const Value& v) { f.mFlexBox.justifyContent = static_cast<FB::JustifyContent>(v.ToInt()); });
        const std::pair<const char*, bool Flex::*> switches[] = {
            {"ignore-visible-state", &Flex::mIgnoreVisibleState},
            {"ignore-own-visible-state", &Flex::mIgnoreOwnVisibleState},
            {"force-scale-resize", &Flex::mForceScaleResize},
            {"adapt-to-children-length", &Flex::mAdaptToChildrenLength},
            {"animate-resize", &Flex::mAnimateResize}};
        for (const auto& [name, member] : switches)
        {
            const bool initial = std::string(name) == "force-scale-resize";
            built.Define<Flex>(
                name, Kind::kBool, Value(initial), [member = member](const Flex& f) { return f.*member; },
                [member = member](Flex& f, const Value& v) { f.*member = v.ToBool(); });
        }
        built.Define<Flex>(
            "animation-duration", Kind::kInt, Value(500), [](const Flex& f) { return f.mAnimationDuration; },
            [](Flex& f, const Value& v) { f.mAnimationDuration = v.ToInt(); });
        built.Define<Flex>(
            "easing-type", Kind::kUnsigned, Value(2u),
            [](const Flex& f) { return static_cast<unsigned>(f.mEasingType); },
            [](Flex& f, const Value& v) { f.mEasingType = static_cast<Easing::EasingType>(v.ToInt()); });
        built.Define<Flex>(
            "animation-frames-per-second", Kind::kInt, Value(1000), [](const Flex& f) { return f.mFramesPerSecond; },
            [](Flex& f, const Value& v) { f.mFramesPerSecond = v.ToInt(); });
        return built;
    }();
    return map;
}

void RegisterFlexWidgets(WidgetRegistry& registry)
{
    registry.Register("flex-horizontal",
                      {WidgetRegistry::Adapt(+[](const Node* element, const std::string& name, SShared& shared) {
                          return Flex::Create(element, name, shared, true);
                      })});
    registry.Register("flex-vertical",
                      {WidgetRegistry::Adapt(+[](const Node* element, const std::string& name, SShared& shared) {
                          return Flex::Create(element, name, shared, false);
                      })});
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
