#include "widgets/frame/CornerResizers.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CLog.h"
#include "CTiming.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
juce::Rectangle<int> ResizeLimits::Apply(juce::Rectangle<int> target, int parentWidth, int parentHeight) const
{
    int w = std::clamp(target.getWidth(), mMinWidth, std::max(mMinWidth, mMaxWidth));
    int h = std::clamp(target.getHeight(), mMinHeight, std::max(mMinHeight, mMaxHeight));
    if (w > 0 && h > 0 && mAspectRatio > 0.0)
    {
        const double parentRatio =
            parentHeight > 0 ? std::abs(static_cast<double>(parentWidth) / static_cast<double>(parentHeight)) : 0.0;
        if (parentHeight > 0 && parentRatio > std::abs(static_cast<double>(w) / static_cast<double>(h)))
        {
            const int fitted = static_cast<int>(h * mAspectRatio);
            w = fitted;
            if (fitted < mMinWidth || fitted > mMaxWidth)
            {
                w = std::clamp(fitted, mMinWidth, std::max(mMinWidth, mMaxWidth));
                h = static_cast<int>(w / mAspectRatio + 0.5);
            }
        }
        else
        {
            const int fitted = static_cast<int>(w / mAspectRatio);
            h = fitted;
            if (fitted < mMinHeight || fitted > mMaxHeight)
            {
                h = std::clamp(fitted, mMinHeight, std::max(mMinHeight, mMaxHeight));
                w = static_cast<int>(mAspectRatio * h + 0.5);
            }
        }
    }
    return {target.getX(), target.getY(), w, h};
}

ResizableCornerComponent::ResizableCornerComponent(const std::string& name, Mode mode, int minWidth, int minHeight,
                                                   int maxHeight)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mMode(mode), mMinWidth(minWidth),
      mMinHeight(minHeight), mMaxHeight(maxHeight)
{
    mLimits.mMinWidth = minWidth;
    mLimits.mMinHeight = minHeight;
    if (mode == Mode::kHorizontal)
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
    else if (mode == Mode::kVertical)
        setMouseCursor(juce::MouseCursor::BottomEdgeResizeCursor);
}

ResizableCornerComponent::~ResizableCornerComponent()
{
    if (mParent != nullptr)
        mParent->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> ResizableCornerComponent::Create(const rapidxml::xml_node<>* element,
                                                                                const std::string& name,
                                                                                DeclarativeUI::SShared& shared)
{
    const std::string mode = XMLUtils::GetExpandedAttribute(element, "mode", shared, "", nullptr);
    const Mode chosen = mode == "uniform"      ? Mode::kUniform
                        : mode == "vertical"   ? Mode::kVertical
                        : mode == "horizontal" ? Mode::kHorizontal
                                               : Mode::kFree;
    const auto number = [&](const char* attribute, double fallback) {
        return static_cast<int>(
            XMLUtils::GetDoubleAttributeMax(attribute, element, nullptr, shared, fallback, 1.0e300));
    };
    return std::make_unique<ResizableCornerComponent>(name, chosen, number("resize-min-width", 0.0),
                                                      number("resize-min-height", 0.0),
                                                      number("resize-max-height", 1073741823.0));
}

void ResizableCornerComponent::UpdateAfterChildrenLoading()
{
    auto* parent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent());
    if (parent == nullptr || parent == mParent)
        return;
    mParent = parent;
    mComponents.insert(parent);
    parent->AddListener(this);
}

void ResizableCornerComponent::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mParent)
        mParent = nullptr;
}

int ResizableCornerComponent::AvailableHeight(const juce::Component& parent)
{
    int bottom = INT_MIN;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        bottom = std::max(bottom, display.userArea.getBottom());
    if (bottom == INT_MIN)
        return INT_MAX;
    return bottom - parent.localPointToGlobal(juce::Point<int>()).getY();
}

void ResizableCornerComponent::mouseDown(const juce::MouseEvent& /*event*/)
{
    if (mParent == nullptr)
        return;
    mPressBounds = mParent->getBounds();
    if (mMode == Mode::kUniform && mPressBounds.getHeight() > 0)
        mLimits.mAspectRatio = std::max(0.0, static_cast<double>(mPressBounds.getWidth()) / mPressBounds.getHeight());
    const float scale = GetRenderScale();
    const int available = AvailableHeight(*mParent);
    mLimits.mMinWidth = static_cast<int>(scale * static_cast<float>(mMinWidth));
    mLimits.mMinHeight = std::min(static_cast<int>(scale * static_cast<float>(mMinHeight)), available);
    mLimits.mMaxHeight = std::min(static_cast<int>(scale * static_cast<float>(mMaxHeight)), available);
}

void ResizableCornerComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (mParent == nullptr)
        return;
    const int dx = static_cast<int>(std::nearbyint(event.position.x - event.mouseDownPosition.x));
    const int dy = static_cast<int>(std::nearbyint(event.position.y - event.mouseDownPosition.y));
    juce::Rectangle<int> target = mPressBounds;
    if (mMode != Mode::kVertical)
        target.setWidth(mPressBounds.getWidth() + dx);
    if (mMode != Mode::kHorizontal)
        target.setHeight(mPressBounds.getHeight() + dy);
    mParent->setBounds(mLimits.Apply(target, mParent->getWidth(), mParent->getHeight()));
}

void ResizableCornerComponent::mouseUp(const juce::MouseEvent& /*event*/)
{
    CTiming timing("Reload Cache after ResizableCornerComponent change", "timing", CLog::kInfo);
}

void ResizableCornerComponent::paint(juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOverOrDragging(), isMouseButtonDown());
}

void ResizableCornerComponent::OnResized(DeclarativeUI::SmartComponent* component)
{
    if (component != mParent || mParent == nullptr)
        return;
    setTopLeftPosition(mParent->getWidth() - getWidth(), mParent->getHeight() - getHeight());
}

// ---------------------------------------------------------------- ScaleCornerComponent

ScaleCornerComponent::ScaleCornerComponent(const std::string& name, DeclarativeUI::UIBuilder& builder, float minScale)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mMinScale(minScale), mBuilder(builder)
{
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

ScaleCornerComponent::~ScaleCornerComponent()
{
    if (mParent != nullptr)
        mParent->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> ScaleCornerComponent::Create(const rapidxml::xml_node<>* element,
                                                                            const std::string& name,
                                                                            DeclarativeUI::SShared& shared,
                                                                            DeclarativeUI::UIBuilder& builder)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto minScale =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("min-scale", element, style, shared, 0.25, FLT_MAX));
    return std::make_unique<ScaleCornerComponent>(name, builder, minScale);
}

int ScaleCornerComponent::ChooseResolution(const std::vector<int>& widths, float referenceWidth, float scale)
{
    int chosen = -1;
    float nearest = 0.0f;
    for (std::size_t i = 0; i < widths.size(); ++i)
    {
        const float ratio = referenceWidth > 0.0f ? static_cast<float>(widths[i]) / referenceWidth : 0.0f;
        const float distance = std::abs(ratio - scale);
        if (chosen < 0 || distance < nearest)
        {
            chosen = static_cast<int>(i);
            nearest = distance;
        }
    }
    return chosen;
}

void ScaleCornerComponent::UpdateAfterChildrenLoading()
{
    auto* parent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent());
    if (parent == nullptr || parent == mParent)
        return;
    mParent = parent;
    mReferenceWidth = static_cast<float>(parent->getWidth());
    mComponents.insert(parent);
    parent->AddListener(this);
}

void ScaleCornerComponent::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mParent)
        mParent = nullptr;
}

void ScaleCornerComponent::mouseDown(const juce::MouseEvent& /*event*/)
{
    if (mParent == nullptr)
        return;
    mPressBounds = mParent->getBounds().toFloat();
    mLimits.mAspectRatio =
        mPressBounds.getHeight() > 0.0f ? std::max(0.0f, mPressBounds.getWidth() / mPressBounds.getHeight()) : 0.0;
    mParent->SetShowSnapshot(true);
    mParent->RefreshSnapshot();
    mParent->repaint();
    const float scale = std::max(GetRenderScale(), 1.0e-6f);
    const int available = ResizableCornerComponent::AvailableHeight(*mParent);
    mLimits.mMinWidth = static_cast<int>(mPressBounds.getWidth() * mMinScale / scale);
    mLimits.mMinHeight = std::min(static_cast<int>(mPressBounds.getHeight() * mMinScale / scale), available);
    mLimits.mMaxHeight = std::min(static_cast<int>(mPressBounds.getHeight() / scale), available);
}

void ScaleCornerComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (mParent == nullptr)
        return;
    const int dx = static_cast<int>(std::nearbyint(event.position.x - event.mouseDownPosition.x));
    const int dy = static_cast<int>(std::nearbyint(event.position.y - event.mouseDownPosition.y));
    const juce::Rectangle<int> target(0, 0, static_cast<int>(mPressBounds.getWidth()) + dx,
                                      static_cast<int>(mPressBounds.getHeight()) + dy);
    mParent->setBounds(mLimits.Apply(target, mParent->getWidth(), mParent->getHeight()));
}

void ScaleCornerComponent::mouseUp(const juce::MouseEvent& /*event*/)
{
    if (mParent == nullptr)
        return;
    const float scale = mReferenceWidth > 0.0f ? static_cast<float>(mParent->getWidth()) / mReferenceWidth : 0.0f;
    std::vector<int> widths;
    for (const auto& resolution : mBuilder.Resolutions().GetResolutions())
        widths.push_back(resolution.mWidth);
    const int chosen = ChooseResolution(widths, mReferenceWidth, scale);
    const int w = mParent->getWidth();
    const int h = mParent->getHeight();
    const int step = chosen == 0 ? 10 : -10;
    mParent->setBounds(mLimits.Apply({0, 0, w + step, h + step}, w, h));
    mParent->SetShowSnapshot(false);
    // Without resolutions there is nothing to snap to: the size stays as dragged.
    if (chosen >= 0)
        mBuilder.Resolutions().SetResolution(
            mBuilder.Resolutions().GetResolutions()[static_cast<std::size_t>(chosen)].mName);
    CTiming timing("Reload Cache after ScaleCornerComponent change", "timing", CLog::kInfo);
}

void ScaleCornerComponent::paint(juce::Graphics& g)
{
    const float length = static_cast<float>(GetXmlBounds().getWidth()) * GetRenderScale();
    const float a = length / 4.0f;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    for (int k = 1; k <= 3; ++k)
    {
        const float d = static_cast<float>(k) * a;
        g.setColour(juce::Colour(0xFF555555));
        g.drawLine(w - d, h, w, h - d);
        g.setColour(juce::Colour(0xFFD3D3D3));
        g.drawLine(w - d - 1.0f, h, w, h - d - 1.0f);
    }
}

void ScaleCornerComponent::OnResized(DeclarativeUI::SmartComponent* component)
{
    if (component != mParent || mParent == nullptr)
        return;
    setTopLeftPosition(mParent->getWidth() - getWidth(), mParent->getHeight() - getHeight());
}

void RegisterCornerResizers(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("scalecornercomponent", {DeclarativeUI::WidgetRegistry::Adapt(&ScaleCornerComponent::Create)});
    registry.Register("resizablecornercomponent",
                      {DeclarativeUI::WidgetRegistry::Adapt(&ResizableCornerComponent::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
