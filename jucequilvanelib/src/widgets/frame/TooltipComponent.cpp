#include "widgets/frame/TooltipComponent.h"

#include "DeclarativeUI/SmartComponent.h"

#include "Resources.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::SmartComponent;

std::string TooltipComponent::MarkerFilePath()
{
    return Resources::GetInstance()->GetProgramDataFolder() + "/" + "Quilvane" + "/" + "tooltipmode.txt";
}

TooltipComponent::TooltipComponent(const std::string& name, const std::string& markerFile)
    : OpenGLRenderedSmartComponent(name)
{
    // Only the file's presence counts; its content is never read.
    std::ifstream marker(markerFile);
    mTooltipMode = marker.is_open();
}

void TooltipComponent::SetContainer(SmartComponent* container)
{
    if (mContainer != nullptr && mContainer != container)
        mContainer->setVisible(false);
    if (container == nullptr)
    {
        mContainer = mNameChild = mValueChild = nullptr;
        return;
    }
    const std::string name = container->GetName();
    const auto cached = mContainerCache.find(name);
    if (cached != mContainerCache.end())
    {
        mContainer = cached->second.mContainer;
        mNameChild = cached->second.mNameChild;
        mValueChild = cached->second.mValueChild;
        mContainer->setVisible(true);
        return;
    }
    CachedContainer entry;
    entry.mContainer = container;
    entry.mNameChild = dynamic_cast<SmartComponent*>(container->FindChild(name + "_param_name", true));
    entry.mValueChild = dynamic_cast<SmartComponent*>(container->FindChild(name + "_param_value", true));
    container->setVisible(true);
    addChildComponent(container);
    mContainerCache.emplace(name, entry);
    mContainer = entry.mContainer;
    mNameChild = entry.mNameChild;
    mValueChild = entry.mValueChild;
}

void TooltipComponent::Prepare(SmartComponent* target, juce::Point<int> anchor, float leftOffset, float rightOffset,
                               float verticalOffset, bool onLeft)
{
    mTarget = target;
    mExplicitPosition = anchor;
    mLeftOffset = leftOffset;
    mRightOffset = rightOffset;
    mVerticalOffset = verticalOffset;
    mOnLeft = onLeft;
    mPrepared = true;
    UpdatePosition();
}

void TooltipComponent::SetEntries(const std::vector<TooltipEntry>& entries)
{
    if (entries.empty())
        return;
    const auto preferred =
        std::find_if(entries.begin(), entries.end(), [](const TooltipEntry& entry) { return entry.mPreferred; });
    const TooltipEntry& line = preferred != entries.end() ? *preferred : entries.front();

    if (mContainer != nullptr)
    {
        setSize(mContainer->getWidth(), mContainer->getHeight());
        if (mNameChild != nullptr)
            mNameChild->SetText(line.mTitle);
        if (mValueChild != nullptr)
            mValueChild->SetText(line.mText);
        if (mTarget != nullptr)
            mExplicitPosition = mTarget->GetTooltipPosition();
        UpdatePosition();
        SetText({});
        mFillColour = juce::Colour(TooltipEntry::kNoColour);
        repaint();
        return;
    }

    if (mFillColour != mBackgroundColour)
    {
        mFillColour = mBackgroundColour;
        repaint();
    }
    mLineColour = line.mColour == TooltipEntry::kNoColour ? mTextColour : juce::Colour(line.mColour);
    std::string text = line.mText;
    if (mTooltipMode && !line.mValueNumber.empty())
        text += " [" + line.mParamKey + ":" + line.mValueNumber + "]";
    if (text.empty())
        return;

    const auto height = static_cast<float>(getHeight());
    mLineHeight = height;
    mPointerLength = mPointerInset = height / 3.0f;
    const float textWidth = std::ceil(mFont.getStringWidthFloat(juce::String(text)));
    const float width = std::max(2.0f * height, 0.7f * height + textWidth) + height / 3.0f;
    setSize(static_cast<int>(width), static_cast<int>(height));
    if (mPrepared)
        mPrepared = mOnLeft = false;
    UpdatePosition();
    mCornerSize = 0.15f * height / GetRenderScale();
    SetText(text);
    repaint();
}

void TooltipComponent::UpdatePosition()
{
    juce::Component* parent = getParentComponent();
    const int w = getWidth();
    const int h = getHeight();
    juce::Rectangle<int> box;
    if (mTarget != nullptr)
    {
        const juce::Rectangle<int> bounds =
            mTarget->isTransformed() ? mTarget->getBoundsInParent() : mTarget->getBounds();
        juce::Point<int> topLeft = mTarget->getPosition();
        if (parent != nullptr && mTarget->getParentComponent() != nullptr)
            topLeft = parent->getLocalPoint(mTarget->getParentComponent(), topLeft);
        box = {topLeft.x, topLeft.y, bounds.getWidth(), bounds.getHeight()};
    }

    const bool explicitGiven = mExplicitPosition.x != INT_MAX || mExplicitPosition.y != INT_MAX;
    if (explicitGiven && mTarget != nullptr && parent != nullptr)
    {
        if (mContainer != nullptr)
        {
            const juce::Point<int> p = parent->getLocalPoint(mTarget, mExplicitPosition);
            const int y = p.y - h / 2;
            int x = p.x + static_cast<int>(mRightOffset);
            if (x + w > parent->getWidth())
                x = p.x + static_cast<int>(mLeftOffset) - box.getWidth() - w;
            setTopLeftPosition(x, y);
        }
        else
        {
            const float scale = GetRenderScale();
            setTopLeftPosition(box.getX() + static_cast<int>(static_cast<float>(mExplicitPosition.x) * scale),
                               box.getY() + static_cast<int>(static_cast<float>(mExplicitPosition.y) * scale));
        }
        return;
    }
    if (parent == nullptr)
        return;
    const int yc = box.getY() + box.getHeight() / 2 + static_cast<int>(mVerticalOffset);
    const int y = yc - h / 2;
    if (mOnLeft)
    {
        PlaceLeft(box.getX(), y);
        return;
    }
    const int x = box.getRight() + 5 + static_cast<int>(mRightOffset);
    if (x + w <= parent->getWidth())
    {
        mOnLeft = mTarget != nullptr && mTarget->GetTooltip().GetSettings().mOnLeft;
        if (!mOnLeft)
            setTopLeftPosition(x, y);
        else
            PlaceLeft(box.getX(), y);
        return;
    }
    mOnLeft = true;
    PlaceLeft(box.getX(), y);
}

void TooltipComponent::PlaceLeft(int x0, int y)
{
    setTopLeftPosition(x0 - 5 + static_cast<int>(mLeftOffset) - getWidth(), y);
}

void TooltipComponent::StartDelay(int delayMs)
{
    stopTimer();
    // A non-positive delay lets the panel show at once.
    if (delayMs > 0)
        startTimer(delayMs);
}

void TooltipComponent::StopDelay()
{
    if (isTimerRunning())
        stopTimer();
}

void TooltipComponent::paint(juce::Graphics& g)
{
    if (mContainer != nullptr)
    {
        SmartComponent::paint(g);
        return;
    }
    PaintBubble(g);
}

void TooltipComponent::PaintBubble(juce::Graphics& g)
{
    const float l = mLineHeight;
    const float p = mPointerLength;
    const float i = mPointerInset;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Path path;
    if (mOnLeft)
        path.addTriangle(w, l / 2.0f, w - p, i, w - p, l - i);
    else
        path.addTriangle(0.0f, l / 2.0f, p, i, p, l - i);
    const juce::Rectangle<float> body(mOnLeft ? 0.0f : p, 0.0f, std::max(0.0f, w - p), h);
    path.addRoundedRectangle(body, mCornerSize * GetRenderScale());
    g.setColour(mFillColour);
    g.fillPath(path);
    g.setColour(mLineColour);
    g.setFont(mFont);
    g.drawText(juce::String(GetText()), body, mJustification, true);
}
void TooltipComponent::RegisterAsTooltipPanel()
{
    DeclarativeUI::ITooltipPanel::GetFactory() = [](const std::string& name) {
        return std::unique_ptr<DeclarativeUI::ITooltipPanel>(std::make_unique<TooltipComponent>(name));
    };
}
} // namespace Quilvane::JuceQuilvaneLib
