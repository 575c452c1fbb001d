#pragma once
// Keeps three parameters of the slider in the relation result = base +
// offset (titles "sum-base", "sum-offset" and "sum-result"): a change of the
// offset writes the result, a change of the base or of the result rewrites
// the offset. The sum is taken on normalised values, the offset read
// through its type, or on displayed values ("sum-mapped-values").

#include "widgets/sliders/features/SliderFeature.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class WithParamSum : public SliderFeature
{
public:
    enum class OffsetType : std::int32_t
    {
        Positive = 0, // offset v, 0 .. 1
        Negative = 1, // offset v - 1, -1 .. 0
        Bipolar = 2   // offset 2v - 1, -1 .. 1
    };

    /** Throws CException without "sum-base" or "sum-offset" and for an
        unknown offset type; without "sum-result" the first parameter is the
        result (logged). */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    void UpdateViewFromModel(int index);

    float GetBaseValue() const;
    float GetOffsetValue() const;
    float GetResultValue() const;
    void SetResultValue(float value);
    void SetOffsetValue(float value);

    std::int32_t mBaseParamIdx = -1;
    std::int32_t mOffsetParamIdx = -1;
    std::int32_t mResultParamIdx = 0;
    OffsetType mOffsetType = OffsetType::Bipolar;
    bool mSumMappedValues = false;
    bool mWritingResult = false;
    bool mWritingOffset = false;

private:
    /** A parameter's value as the sum takes it: its position, or its
        displayed value with mapped values. */
    float ReadValue(std::int32_t index) const;
    /** Writes a position unless the parameter already holds it, with the
        flag set meanwhile so that the write does not come back. */
    void WritePosition(std::int32_t index, float position, bool& writing);
    /** A displayed value turned into a position through the parameter's mapping. */
    float PositionOfDisplayed(std::int32_t index, float value) const;
};
} // namespace Quilvane::JuceQuilvaneLib
