#pragma once
// A fader that shows a randomisation of its parameter, described by three
// optional parameters of the slider: an amount ("rand-amount", how far the
// value may move), a deviation ("deviation", the drawn offset from -1 to +1)
// and a lock ("rand-lock"). It draws the range the amount allows and a mark
// at the generated position under the handle.

#include "widgets/sliders/features/WithFader.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class WithFaderRandom : public WithFader
{
public:
    /** The fader's attributes, then the three optional titles (a missing one
        is logged) and the randomisation's own attributes; registers
        "ShowRandomBackground". */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    /** No entries: the random faders publish none, not even the fader's. */
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    /** Follows the amount, the deviation and the lock. */
    void UpdateViewFromModel(int index);
    /** The allowed range and the mark, then the fader's handle on top. */
    void Paint(juce::Graphics& g);

    /** The offset of the triangular distribution on [-v A, (1 - v) A] with
        its peak at 0, at the probability of the deviation d. */
    static float TriangleOffset(float deviation, float value, float amount);
    /** The step of a position on a parameter of n steps (0 for n <= 0). */
    static int StepIndex(float position, int steps);

    std::int32_t mRandAmountParamIdx = -1;
    std::int32_t mDeviationParamIdx = -1;
    std::int32_t mRandLockParamIdx = -1;
    float mRandAmount = 0.0f;
    float mDeviation = 0.0f;
    bool mRandLocked = false;
    bool mTriangleRandom = false;
    bool mShowRandomBackground = true;
    bool mScaledRandAmount = true;
    juce::Colour mRandColor{0x00000000u};
    juce::Colour mRandFaderColor{0x00000000u};

protected:
    /** The deviation's offset, through the triangle when asked. */
    float RandomOffset(float value) const;
    /** A position quantised to the steps of a stepped painted parameter. */
    float Quantised(float position) const;
    /** The number of steps of the painted parameter (0: continuous). */
    int PaintedSteps() const;
    /** The handle thickness: the fader size over the recorded height. */
    float Thickness(bool withHoverRatio) const;
};
} // namespace Quilvane::JuceQuilvaneLib
