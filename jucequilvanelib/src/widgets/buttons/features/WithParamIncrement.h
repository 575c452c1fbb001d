#pragma once
// The "increment" feature: each click steps a discrete parameter by a fixed
// number of values, forwards or backwards, wrapping at the ends or stopping
// there, and passing over the values listed as skipped. The button is always
// momentary; a parameter change never changes its state.

#include "widgets/buttons/common/IButton.h"

#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class WithParamIncrement : public PlainButtonFeature
{
public:
    int GetIncrement() const { return mIncrement; }
    void SetIncrement(int increment) { mIncrement = increment; }
    bool GetWrap() const { return mWrap; }
    void SetWrap(bool wrap) { mWrap = wrap; }
    /** Per discrete value: true allowed, false skipped; empty when all are allowed. */
    const std::vector<bool>& GetAllowedValues() const { return mAllowedValues; }
    /** The value written for the target state: the stepped value at the
        moment of the click that steps, the current value otherwise. */
    float ComputeNextValue(bool state);

protected:
    /** Throws CException without a discrete parameter, for a skipped value
        out of range and when every value is skipped. */
    void SetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                       DeclarativeUI::SShared& shared);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    void FeatureStateToParamValue(bool on, float& value) { value = ComputeNextValue(on); }
    void FeatureParamValueToState(int /*index*/, bool& state) { state = GetButton().GetToggleState(); }

private:
    int mIncrement = 1;
    bool mWrap = true;
    std::vector<bool> mAllowedValues;
};

struct IncrementButton
{
    static constexpr const char* kTypeName = "increment";
};
using IncrementIButton = ButtonComposer<IncrementButton, WithParamIncrement>;
} // namespace Quilvane::JuceQuilvaneLib
