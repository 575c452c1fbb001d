#include "widgets/meters/VuMeter.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/meters/IVuMeter.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Milliseconds as whole 40 ms ticks (integer division). */
int WholeTicks(double milliseconds)
{
    return static_cast<int>(milliseconds) / VuMeter::kTickMs;
}
} // namespace

VuMeter::VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : SmartComponent(name), IViewControlled(generator, std::vector<unsigned>{paramId}, this, 0)
{
    setInterceptsMouseClicks(false, false);
}

VuMeter::~VuMeter()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent> VuMeter::Create(const rapidxml::xml_node<>* element,
                                                               const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto flag = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetBoolAttribute(attribute, element, style, shared, fallback);
    };
    const auto number = [&](const char* attribute, double fallback) {
        return XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, fallback, DBL_MAX);
    };
    const bool horizontal = flag("horizontal", false);
    const bool invert = flag("invert", false);
    const bool goBackToZero = flag("go-back-to-zero", true);
    const int timeToZero = WholeTicks(number("time-to-zero", 400.0));
    const bool hasShowPeak = XMLUtils::FindAttributeWithFallback("show-peak", element, style) != nullptr;
    const bool showPeak = hasShowPeak && flag("show-peak", false);
    const int cursor = hasShowPeak ? static_cast<int>(number("peak-cursor-size", 3.0)) : 3;
    const int showPeakTicks = hasShowPeak ? WholeTicks(number("time-show-peak", 400.0)) : 10;
    const int edgeSize = static_cast<int>(number("edge-size", 4.0));
    const bool useParamMapping = flag("use-param-mapping", false);
    const std::string foreground = XMLUtils::GetExpandedAttribute(element, "fg-image", shared, "", style);
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    const int images =
        XMLUtils::GetIntAttributeMax("image-nb", element, style, shared, foreground.empty() ? 0 : 1, INT_MAX);
    const std::string peak = XMLUtils::GetExpandedAttribute(element, "peak-image", shared, "", style);
    const int overlap = XMLUtils::GetIntAttributeMax("peak-image-overlap", element, style, shared, 0, INT_MAX);

    auto meter = std::make_unique<VuMeter>(name, shared.mParamGenerator,
                                           ids.empty() ? DeclarativeUI::IViewControlled::kInvalidParamId : ids.front());
    meter->mVertical = !horizontal;
    meter->mInvert = invert;
    meter->mGoBackToZero = goBackToZero;
    meter->mTimeToZeroTicks = timeToZero;
    meter->mShowPeak = showPeak;
    meter->mPeakCursorSize = cursor;
    meter->mTimeShowPeakTicks = showPeakTicks;
    meter->mEdgeSize = edgeSize;
    meter->mUseParamMapping = useParamMapping;
    if (meter->Steps())
        meter->startTimer(kTickMs);
    meter->mImages.mImageCount = images;
    meter->mImages.Load(*meter, foreground, peak, overlap, !horizontal, "jucequilvanelib/src/widgets/meters/VuMeter");
    if (const auto edge = AColour::FindColourAttribute("edge-color", element, style, shared))
        meter->mEdgeColour = *edge;
    return meter;
}

float VuMeter::CurrentPosition() const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return 0.0f;
    const MappingTools::PotardMapping mapping = controller->GetMapping();
    if (!mUseParamMapping)
        return IVuMeter::PpmPosition(mapping.GetValue(controller->GetNormalizedValue()));
    // The parameter's own mapping: its value as a fraction of its range.
    const float range = mapping.GetMaximum() - mapping.GetMinimum();
    const float value = mapping.GetValue(std::clamp(controller->GetNormalizedValue(), 0.0f, 1.0f));
    return range != 0.0f ? value / range : value;
}

void VuMeter::RepaintIfShowing()
{
    if (isShowing())
        repaint();
}

void VuMeter::UpdateViewFromModel(int /*index*/)
{
    if (mShowPeak)
        mPeakTarget = CurrentPosition();
    UpdateMeter(false);
    // A resting meter steps again from the change.
    if (Steps() && !isTimerRunning())
        startTimer(kTickMs);
}

void VuMeter::timerCallback()
{
    const float level = mLevel, peak = mPeak;
    const int frame = mImages.mFrame, peakFrame = mImages.mPeakFrame;
    UpdateMeter(true);
    // Nothing falls or counts down and this step moved nothing: neither will the next.
    const bool moved = level != mLevel || peak != mPeak || frame != mImages.mFrame || peakFrame != mImages.mPeakFrame;
    if (!moved && mZeroCountdown < 0 && (!mShowPeak || mPeakCountdown < 0))
        stopTimer();
}

void VuMeter::UpdateMeter(bool tick)
{
    const int n = mImages.mImageCount;
    float before = mLevel;
    if (mShowPeak)
        mLevel = mPeakTarget < mLevel ? mLevel + (mPeakTarget - mLevel) * 0.2f : mPeakTarget;
    if (n >= 2)
    {
        const int frame = std::max(0, std::min(n - 1, static_cast<int>(static_cast<float>(n) * mLevel))) + 1;
        if (frame != mImages.mFrame)
        {
            mImages.mFrame = frame;
            RepaintIfShowing();
        }
    }
    else if (std::abs(before - mLevel) > 1e-5f)
        RepaintIfShowing();
    if (mShowPeak)
    {
        if (mLevel > mPeak)
        {
            mPeak = std::clamp(mLevel, 0.0f, 1.0f);
            mImages.mPeakFrame =
                n > 0 ? std::max(0, std::min(n - 1, static_cast<int>(static_cast<float>(n) * mPeak))) - 1 : -1;
            mPeakCountdown = mTimeToZeroTicks + mTimeShowPeakTicks;
        }
        mStep = mPeak - mLevel;
        if (mTimeToZeroTicks > 0)
            mStep /= mPeakCountdown > 0 ? static_cast<float>(std::min(mPeakCountdown, mTimeToZeroTicks)) : 1.0f;
    }
    if (tick)
    {
        --mZeroCountdown;
        --mPeakCountdown;
    }
    before = mLevel;
    const float p = CurrentPosition();
    if (mGoBackToZero)
    {
        bool stepped = false;
        if (p > mLevel)
        {
            mLevel = p;
            mZeroCountdown = mTimeToZeroTicks;
            mStep = p / static_cast<float>(mTimeToZeroTicks > 0 ? mTimeToZeroTicks : 1);
            if (mTimeToZeroTicks >= 0)
            {
                mLevel = p - mStep;
                stepped = true;
            }
        }
        else if (mZeroCountdown >= 0)
        {
            mLevel -= mStep;
            stepped = true;
        }
        if (stepped && mLevel < 0.0f)
        {
            mLevel = 0.0f;
            mZeroCountdown = -1;
        }
        if (stepped && std::abs(before - mLevel) > 1e-5f)
            RepaintIfShowing();
    }
    else
    {
        mLevel = p;
        if (std::abs(before - mLevel) > 1e-5f)
            RepaintIfShowing();
    }
    if (mShowPeak && mPeakCountdown >= 0 && mPeakCountdown <= mTimeToZeroTicks)
    {
        const float oldPeak = mPeak;
        mPeak -= mStep;
        if (mPeak <= 0.0f)
        {
            mPeak = 0.0f;
            mPeakCountdown = -1;
        }
        else if (mPeakCountdown == 0)
        {
            mStep = (mPeak - mLevel) / static_cast<float>(mTimeToZeroTicks > 0 ? mTimeToZeroTicks : 1);
            mPeakCountdown = 1;
        }
        if (n >= 2)
        {
            const int k = std::max(0, std::min(n - 1, static_cast<int>(static_cast<float>(n) * mPeak))) - 1;
            if (k != mImages.mPeakFrame)
            {
                mImages.mPeakFrame = k;
                RepaintIfShowing();
            }
        }
        else if (std::abs(oldPeak - mPeak) > 1e-5f)
            RepaintIfShowing();
    }
}

void VuMeter::UpdateAfterChildrenLoading()
{
    const int length = mVertical ? getHeight() : getWidth();
    if (length > 0)
        mPeakCursorFraction = static_cast<float>(mPeakCursorSize) / static_cast<float>(length);
}

void VuMeter::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void VuMeter::LayoutChildren()
{
    for (std::size_t i = 0; i < mImages.mPeakSegments.size(); ++i)
        mImages.mPeakSegments[i].mImage = GetImages().GetImage("peak-image", static_cast<std::uint32_t>(i + 1));
    mEdgePixels = std::max(1, static_cast<int>(static_cast<float>(mEdgeSize) * GetRenderScale()));
}

void VuMeter::PaintBackground(juce::Graphics& g)
{
    const juce::Colour fill = GetDrawable().GetBackground().GetColour();
    mImages.Paint(g, *this, mLevel, mPeak, mShowPeak, mVertical, mInvert, mPeakCursorFraction,
                  [&](juce::Rectangle<int> r, bool isPeak) {
                      g.setColour(fill);
                      g.fillRect(r);
                      if (isPeak || mEdgeColour.getAlpha() == 0)
                          return;
                      const int e = mEdgePixels;
                      g.setColour(mEdgeColour);
                      if (mVertical)
                          g.fillRect(0, mInvert ? r.getHeight() - e : r.getY(), getWidth(), e);
                      else
                          g.fillRect(mInvert ? r.getX() : r.getWidth() - e, 0, e, getHeight());
                  });
}
} // namespace Quilvane::JuceQuilvaneLib
