#include "widgets/meters/IVuMeter.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** A time in milliseconds as 40 ms ticks, truncated toward zero. */
int TicksOf(double milliseconds)
{
    return static_cast<int>(milliseconds * 0.025);
}

/** The rows of the meter scale: above `floor` the position is slope * log10(a) + offset. */
struct PpmRow
{
    float mFloor;
    float mSlope;
    float mOffset;
};
constexpr PpmRow kPpmRows[] = {{0.1f, 0.5f, 1.0f},    {0.031622775f, 0.4f, 0.9f},
                               {0.01f, 0.3f, 0.75f},  {0.0031622776f, 0.15f, 0.45f},
                               {0.001f, 0.05f, 0.2f}, {0.00031622776f, 0.1f, 0.35f}};
} // namespace

IVuMeter::IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : DrawnSmartComponent(name), IViewControlled(generator, std::vector<unsigned>{paramId}, this, 0)
{
    setInterceptsMouseClicks(false, false);
}

IVuMeter::~IVuMeter()
{
    stopTimer();
}

unsigned IVuMeter::ReadParamId(const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::SShared& shared)
{
    (void)name;
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    return ids.empty() ? DeclarativeUI::IViewControlled::kInvalidParamId : ids.front();
}

float IVuMeter::PpmPosition(float amplitude)
{
    for (const PpmRow& row : kPpmRows)
    {
        if (amplitude > row.mFloor)
            return row.mSlope * std::log10(amplitude) + row.mOffset;
    }
    return 0.0f;
}

void IVuMeter::SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto number = [&](const char* attribute, double fallback) {
        return XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, fallback, DBL_MAX);
    };
    mVertical = !XMLUtils::GetBoolAttribute("horizontal", element, style, shared, false);
    mReleaseTicks = TicksOf(number("release-time", 400.0));
    mPeakReleaseTicks = TicksOf(number("peak-release-time", static_cast<double>(mReleaseTicks) * 40.0));
    mPeakHoldTicks = TicksOf(number("peak-hold-time", 400.0));
    mPeakCursorSize = static_cast<int>(number("peak-cursor-size", static_cast<double>(mPeakCursorSize)));
    mInfinitePeak = XMLUtils::GetBoolAttribute("infinite-peak", element, style, shared, false);
    if (const auto colour = AColour::FindColourAttribute("peak-color", element, style, shared))
    {
        mPeakColour = *colour;
        mHasPeakColour = true;
    }
    else
    {
        mPeakColour = juce::Colour(0x00000000u);
        mHasPeakColour = false;
    }
    mPeakEnabled = mPeakHoldTicks > 0 && mPeakCursorSize > 0;
    mInvert = XMLUtils::GetBoolAttribute("invert", element, style, shared, false);
    const std::string mapping = XMLUtils::GetExpandedAttribute(element, "vu-mapping", shared, "ppm", style);
    if (mapping == "ppm")
        mVuMapping = 0;
    else if (mapping == "param")
        mVuMapping = 1;
    else
        throw CException("vu-mapping argument for component " + GetName() + "is not a valid vu-meter mapping.",
                         "jucequilvanelib/src/widgets/meters/IVuMeter", __LINE__);
}

float IVuMeter::DecibelsToPosition(float decibels) const
{
    if (mVuMapping == 0)
    {
        const float amplitude = std::pow(2.0f, 0.1660964f * decibels);
        for (const PpmRow& row : kPpmRows)
        {
            if (amplitude > row.mFloor)
                return row.mSlope * (decibels / 20.0f) + row.mOffset;
        }
        return 0.0f;
    }
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return 0.0f;
    return std::clamp(controller->GetMapping().GetPosition(decibels), 0.0f, 1.0f);
}

void IVuMeter::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const float value = controller->GetMapping().GetValue(controller->GetNormalizedValue());
    mTarget = mVuMapping == 0 ? PpmPosition(value) : value;
    if (isTimerRunning())
        return;
    // A resting meter takes the change at once and steps from it.
    UpdateMeter();
    if (Steps() && !AtRest())
        startTimer(kTickMs);
}

void IVuMeter::timerCallback()
{
    UpdateMeter();
    if (AtRest())
        stopTimer();
}

bool IVuMeter::AtRest() const
{
    if (mLevel != mTarget)
        return false;
    // A peak at the target stays there; an infinite one stays above it.
    return !mPeakEnabled || mPeak == mTarget || (mInfinitePeak && mPeak > mTarget);
}

float IVuMeter::Fall(float from, int ticks) const
{
    const float stepped = from - 1.0f / static_cast<float>(ticks);
    return stepped < mTarget ? mTarget : std::min(stepped, 1.0f);
}

void IVuMeter::UpdateMeter()
{
    const float oldLevel = mLevel;
    mLevel = mLevel > mTarget && mReleaseTicks > 0 ? Fall(mLevel, mReleaseTicks) : mTarget;
    OnLevelChanged();
    if (mValueChanged)
        (*mValueChanged)(static_cast<double>(mLevel));
    if (NeedsRepaint(false, oldLevel, mLevel) && isShowing())
        repaint();
    if (!mPeakEnabled)
        return;
    const float oldPeak = mPeak;
    if (mPeak <= mTarget)
    {
        mPeak = mTarget;
        mHoldCounter = mPeakHoldTicks;
    }
    else if (!mInfinitePeak)
    {
        if (mHoldCounter >= 1)
            --mHoldCounter;
        else
            mPeak = mPeakReleaseTicks > 0 ? Fall(mPeak, mPeakReleaseTicks) : mTarget;
    }
    OnPeakChanged();
    if (NeedsRepaint(true, oldPeak, mPeak) && isShowing())
        repaint();
}

void IVuMeter::UpdateAfterChildrenLoading()
{
    const int length = mVertical ? getHeight() : getWidth();
    if (length > 0)
        mPeakCursorFraction = static_cast<float>(mPeakCursorSize) / static_cast<float>(length);
    if (Steps())
        startTimer(kTickMs);
}

bool IVuMeter::RegisterSignalImpl(const std::string& name)
{
    if (name != "ParameterValueChanged")
        return DrawnSmartComponent::RegisterSignalImpl(name);
    if (!mValueChanged)
        mValueChanged = std::make_unique<DeclarativeUI::SignalOf<void(double)>>();
    RegisterSignal(name, DeclarativeUI::e_void_double, mValueChanged.get());
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
