#include "widgets/sliders/features/WithFeedback.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::IParameterController;

namespace
{
constexpr juce::uint32 kBaseColour = 0x00FFFFFFu;
constexpr double kUInt64Max = 18446744073709551615.0;

/** A count read as a number: below 0 it is 0, at or past the type's end the
    largest count (the conversion of such numbers is undefined). */
template <class T>
T ToCount(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}
} // namespace

bool ValueSpan::operator==(const ValueSpan& other) const
{
    return std::memcmp(this, &other, sizeof(ValueSpan)) == 0;
}

WithFeedback::FeedbackDataType WithFeedback::ParseFeedbackDataType(const std::string& text,
                                                                   const std::string& componentName)
{
    if (text == "float")
        return FeedbackDataType::Float;
    if (text == "byte")
        return FeedbackDataType::Byte;
    QUILVANE_THROW(componentName + ": feedback-data-type unknown: " + text);
}

void WithFeedback::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using namespace FeatureMaps;
    Field(map, "feedback-hide-main-param", &WithFeedback::mHideMainValue, false, false);
    Field(map, "feedback-color", &WithFeedback::mFeedbackColour, juce::Colour(0xFFFF0000u), false);
    Field(map, "feedback-reverse", &WithFeedback::mFeedbackReverse, false, false);
    Field(map, "feedback-display-span", &WithFeedback::mDisplaySpan, false, false);
    Unsigned64(map, "feedback-history-size", &WithFeedback::mHistorySize, 0);
    Field(map, "feedback-smooth-window", &WithFeedback::mSmoothWindow, 0u, false);
    Enum(map, "feedback-data-type", &WithFeedback::mDataType, FeedbackDataType::Float,
         &WithFeedback::ParseFeedbackDataType);
    Unsigned64(map, "feedback-data-offset", &WithFeedback::mBaseDataOffset, 0);
    Unsigned64(map, "feedback-data-size", &WithFeedback::mDataSize, 0);
    Field(map, "feedback-over-modulation", &WithFeedback::mOverModulation, false, false);
    Field(map, "use-assign-param-as-data", &WithFeedback::mUseAssignParamAsData, false, false);
    Field(map, "hide-slider-if-not-assigned", &WithFeedback::mHideSliderIfNotAssigned, false, false);
}

void WithFeedback::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                 DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params)
{
    using namespace XMLUtils;
    const Node* style = StyleOf(node, shared);
    ISlider& slider = GetSlider();
    const auto readBool = [&](const char* attribute, bool current) {
        return GetBoolAttribute(attribute, node, style, shared, current);
    };
    const auto readCount = [&](const char* attribute, std::uint64_t fallback) {
        return ToCount<std::uint64_t>(
            GetDoubleAttributeMax(attribute, node, style, shared, static_cast<double>(fallback), kUInt64Max));
    };

    mFeedbackColour = AColour::FindColourAttribute("feedback-color", node, style, shared).value_or(mFeedbackColour);
    mOverModulation = readBool("feedback-over-modulation", mOverModulation);
    mFeedbackReverse = readBool("feedback-reverse", mFeedbackReverse);
    mHideMainValue = readBool("feedback-hide-main-param", mHideMainValue);
    mDisplaySpan = readBool("feedback-display-span", mDisplaySpan);
    mSmoothSpan = readBool("feedback-smooth-span", mSmoothSpan);
    mFeedbackParamIdx = FindOptionalTitledParam(params, "feedback", name, "WithFeedback", "the feedback display");
    mAssignedParamIdx = FindOptionalTitledParam(params, "assigned", name, "WithFeedback", "the assigned state");
    mSmoothWindow = ToCount<unsigned>(
        GetDoubleAttributeMax("feedback-smooth-window", node, style, shared, mSmoothWindow, 4294967295.0));
    mDataType = ParseFeedbackDataType(GetExpandedAttribute(node, "feedback-data-type", shared, "float", style), name);
    mBaseDataOffset = readCount("feedback-data-offset", 0);
    mCurrentDataOffset = mBaseDataOffset;
    mDataSize = readCount("feedback-data-size", 0);
    mUseAssignParamAsData = readBool("use-assign-param-as-data", mUseAssignParamAsData);
    mHideSliderIfNotAssigned = readBool("hide-slider-if-not-assigned", mHideSliderIfNotAssigned);
    if (mDataType == FeedbackDataType::Float && mDataSize % 4 != 0)
        QUILVANE_THROW(name + ": feedback-data-size must be a multiple of 4 for float data-type. Got " +
                       std::to_string(mDataSize) + " bytes.");
    mHistorySize = readCount("feedback-history-size", 0);
    if (mFeedbackParamIdx != -1)
    {
        const IParameterController& controller = slider.Controller(ParamIdOfEntry(mFeedbackParamIdx));
        if (controller.HoldsData())
        {
            const std::uint64_t length = static_cast<std::uint64_t>(controller.GetData().size());
            if (!WindowFits(length))
                QUILVANE_THROW(name + ": bad data size. Param has size " + std::to_string(length) +
                               ", feedback-data-offset is " + std::to_string(mCurrentDataOffset) +
                               ", feedback-data-size is " + std::to_string(mDataSize) +
                               "(total: " + std::to_string(mCurrentDataOffset + mDataSize) + ").");
            if (mHistorySize == 0)
                mHistorySize = length - mCurrentDataOffset;
            if (mDataSize == 0)
                mDataSize = length - mCurrentDataOffset;
        }
    }
    mSpan.mMin = mSpan.mMax = mSpan.mMean = -1.0f;

    using DeclarativeUI::e_void_int;
    using DeclarativeUI::e_void_string;
    using DeclarativeUI::SlotFunction;
    slider.RegisterSlot("ShowHideFeedback", e_void_int, SlotFunction<void(int)>([this](int value) {
                            SetFeedbackShown(value > 0);
                            GetSlider().repaint();
                        }));
    slider.RegisterSlot("HideShowFeedback", e_void_int, SlotFunction<void(int)>([this](int value) {
                            SetFeedbackShown(value < 1);
                            GetSlider().repaint();
                        }));
    slider.RegisterSlot("SetFeedbackColor", e_void_string,
                        SlotFunction<void(const std::string&)>([this](const std::string& text) {
                            const juce::Colour colour = ParseHexColour(text);
                            if (colour == mFeedbackColour)
                                return;
                            mFeedbackColour = colour;
                            GetSlider().repaint();
                        }));
}

// ------------------------------------------------------------------ data

bool WithFeedback::WindowFits(std::uint64_t length) const
{
    return mCurrentDataOffset <= length && mDataSize <= length - mCurrentDataOffset;
}

std::vector<float> WithFeedback::ReadWindow(const std::vector<std::uint8_t>& block) const
{
    std::size_t from = 0;
    std::size_t length = block.size();
    if (WindowFits(block.size()))
    {
        from = static_cast<std::size_t>(mCurrentDataOffset);
        length = static_cast<std::size_t>(mDataSize);
    }
    std::vector<float> values;
    if (mDataType == FeedbackDataType::Byte)
    {
        for (std::size_t at = from; at < from + length; ++at)
            values.push_back(static_cast<float>(block[at]) * (1.0f / 255.0f));
        return values;
    }
    for (std::size_t at = from; at + 4 <= from + length; at += 4)
    {
        float value = 0.0f;
        std::memcpy(&value, block.data() + at, sizeof(float));
        values.push_back(value);
    }
    return values;
}

ValueSpan WithFeedback::ComputeSpan() const
{
    ValueSpan span;
    const std::size_t n = mHistory.size();
    if (n == 0)
        return span;
    float minimum = 1.0f;
    float maximum = 0.0f;
    std::size_t minIndex = 0;
    std::size_t maxIndex = 0;
    for (std::size_t i = n; i-- > 0;)
    {
        if (mHistory[i] < minimum)
        {
            minimum = mHistory[i];
            minIndex = i;
        }
        if (mHistory[i] > maximum)
        {
            maximum = mHistory[i];
            maxIndex = i;
        }
    }
    const float step = 1.0f / static_cast<float>(mHistorySize);
    const float shift = static_cast<float>(mHistorySize) - static_cast<float>(n) + 1.0f;
    span.mMin = minimum;
    span.mMax = maximum;
    span.mMinPosition = (static_cast<float>(minIndex) + shift) * step;
    span.mMaxPosition = (static_cast<float>(maxIndex) + shift) * step;
    const std::size_t window = mSmoothWindow != 0 && n >= mSmoothWindow ? mSmoothWindow : n;
    float sum = 0.0f;
    for (std::size_t i = n - window; i < n; ++i)
        sum += mHistory[i];
    span.mMean = sum / static_cast<float>(window);
    if (mFeedbackReverse)
    {
        span.mMin = 1.0f - span.mMin;
        span.mMax = 1.0f - span.mMax;
        span.mMean = 1.0f - span.mMean;
    }
    return span;
}

void WithFeedback::ResetHistory()
{
    mHistory.clear();
    mSpan.mMin = mSpan.mMax = mSpan.mMean = -1.0f;
}

void WithFeedback::SetFeedbackShown(bool shown)
{
    if (shown == mFeedbackShown)
        return;
    mFeedbackShown = shown;
    if (!shown && mHistorySize > 0)
        ResetHistory();
    if (mHideMainValue)
        GetSlider().SetMainValueDisplayState(shown ? 2 : 0);
    GetSlider().repaint();
}

// ------------------------------------------------------------------ hooks

void WithFeedback::UpdateViewFromModel(int index)
{
    ISlider& slider = GetSlider();
    if (mFeedbackParamIdx != -1 && index == mFeedbackParamIdx)
    {
        const int id = ParamIdOfEntry(mFeedbackParamIdx);
        const IParameterController& controller = slider.Controller(id);
        if (mHistorySize == 0)
        {
            float value = ViewValueOf(id);
            if (mFeedbackReverse)
                value = 1.0f - value;
            if (value != mSpan.mMean)
            {
                slider.RepaintValueChange(mSpan.mMean, value);
                mSpan.mMean = value;
            }
        }
        else if (mFeedbackShown)
        {
            const std::size_t limit = static_cast<std::size_t>(mHistorySize);
            if (controller.HoldsData())
            {
                const std::vector<float> values = ReadWindow(controller.GetData());
                mHistory.insert(mHistory.end(), values.begin(), values.end());
            }
            else
            {
                mHistory.push_back(ViewValueOf(id));
            }
            if (mHistory.size() > limit)
                mHistory.erase(mHistory.begin(), mHistory.begin() + static_cast<long>(mHistory.size() - limit));
            const ValueSpan span = ComputeSpan();
            if (span != mSpan)
            {
                slider.RepaintValueArea(std::min(span.mMin, mSpan.mMin), std::max(span.mMax, mSpan.mMax));
                mSpan = span;
            }
        }
    }
    if (mAssignedParamIdx != -1 && index == mAssignedParamIdx)
    {
        const int id = ParamIdOfEntry(mAssignedParamIdx);
        bool assigned = false;
        if (mUseAssignParamAsData)
        {
            const std::vector<std::uint8_t> block = slider.Controller(id).GetData();
            // A byte past the block says not assigned.
            assigned = mAssignedByteIndex < block.size() && block[static_cast<std::size_t>(mAssignedByteIndex)] != 0;
        }
        else
        {
            assigned = ViewValueOf(id) > 0.5f;
        }
        SetFeedbackShown(assigned);
        if (mHideSliderIfNotAssigned && assigned != slider.isVisible())
            slider.setVisible(assigned);
    }
}

void WithFeedback::Paint(juce::Graphics& g)
{
    if (mFeedbackParamIdx == -1 || !mFeedbackShown)
        return;
    ISlider& slider = GetSlider();
    const int id = ParamIdOfEntry(mFeedbackParamIdx);
    const juce::Colour base(kBaseColour);
    const float origin = slider.IsBipolar() ? 0.5f : 0.0f;
    const auto draw = [&](float value) {
        if (mDisplaySpan)
            slider.DrawValueSpan(g, mFeedbackColour, base, false, origin, value - origin);
        else
            slider.DrawValueMarker(g, mFeedbackColour, base, id, value);
    };
    const auto drawSpan = [&](const ValueSpan& span) {
        SliderMarkerRecord record;
        record.mLow = span.mMin;
        record.mHigh = span.mMax;
        record.mPosition = span.mMean;
        slider.DrawMarkerAt(g, record, mFeedbackColour, base, id);
    };
    if (slider.IsDisabledInTree())
    {
        draw(ViewValueOf(PaintedParamId()));
        return;
    }
    if (mHistorySize == 0)
    {
        const float value = ViewValueOf(id);
        draw(mFeedbackReverse ? 1.0f - value : value);
        return;
    }
    if (mSpan.mMean == -1.0f)
    {
        const IParameterController& controller = slider.Controller(id);
        float value = 0.0f;
        if (controller.HoldsData())
        {
            const std::vector<float> values = ReadWindow(controller.GetData());
            if (values.empty())
                return; // no whole value in the window: nothing to show yet
            value = values.back();
        }
        else
        {
            value = ViewValueOf(id);
        }
        draw(mFeedbackReverse ? 1.0f - value : value);
        return;
    }
    if (!mDisplaySpan)
    {
        drawSpan(mSpan);
        return;
    }
    if (mSmoothSpan && mSpan.mMean < mSpan.mMax)
    {
        ValueSpan fromOrigin = mSpan;
        fromOrigin.mMin = origin;
        drawSpan(fromOrigin);
    }
    slider.DrawValueSpan(g, mFeedbackColour, base, false, origin, mSpan.mMean - origin);
}
} // namespace Quilvane::JuceQuilvaneLib
