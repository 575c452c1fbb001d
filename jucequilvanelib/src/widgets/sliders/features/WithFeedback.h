#pragma once
// A slider that draws values fed back to the editor through a second
// parameter (titled "feedback"): a number, or a window of bytes or floats in
// a data block. With a history size it keeps the values seen and shows their
// minimum, maximum and smoothed mean; a parameter titled "assigned" tells
// whether there is anything to show (and may hide the slider with it).

#include "widgets/sliders/features/SliderFeature.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The statistics of the feedback history handed to the view. */
struct ValueSpan
{
    float mMin = 0.0f;
    float mMax = 0.0f;
    float mMean = 0.0f;
    float mMinPosition = 0.0f;
    float mMaxPosition = 0.0f;

    bool operator==(const ValueSpan& other) const;
    bool operator!=(const ValueSpan& other) const { return !(*this == other); }
};

class WithFeedback : public SliderFeature
{
public:
    enum class FeedbackDataType : unsigned
    {
        Float = 0,
        Byte = 1
    };

    void Paint(juce::Graphics& g);
    void UpdateViewFromModel(int index);

    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    /** "float" or "byte"; else CException "<component>: feedback-data-type unknown: <text>". */
    static FeedbackDataType ParseFeedbackDataType(const std::string& text, const std::string& componentName);

    /** Shows or hides the feedback (hiding empties the history). */
    void SetFeedbackShown(bool shown);
    /** The values of the window of a data block, oldest first. */
    std::vector<float> ReadWindow(const std::vector<std::uint8_t>& block) const;
    /** The statistics of the history. */
    ValueSpan ComputeSpan() const;

    bool mFeedbackReverse = false;
    bool mHideMainValue = false;
    unsigned mSmoothWindow = 0;
    bool mOverModulation = false;
    FeedbackDataType mDataType = FeedbackDataType::Float;
    std::uint64_t mBaseDataOffset = 0;
    std::uint64_t mCurrentDataOffset = 0;
    std::uint64_t mDataSize = 0;
    std::uint64_t mHistorySize = 0;
    juce::Colour mFeedbackColour{0xFFFF0000u};
    bool mHideSliderIfNotAssigned = false;
    bool mFeedbackShown = true;
    bool mDisplaySpan = false;
    bool mSmoothSpan = false;
    int mFeedbackParamIdx = -1;
    int mAssignedParamIdx = -1;
    ValueSpan mSpan;
    std::vector<float> mHistory;
    bool mUseAssignParamAsData = false;
    std::uint64_t mAssignedByteIndex = 0;

protected:
    /** Whether the window lies inside a block of that length (without the
        sum of offset and size wrapping around). */
    bool WindowFits(std::uint64_t length) const;
    /** Empties the history and marks the span as not computed. */
    void ResetHistory();
};
} // namespace Quilvane::JuceQuilvaneLib
