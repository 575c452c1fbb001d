#pragma once
// A drag sensitivity that depends on where the value stands: a curve from the
// value's distance (from position 0, or from the parameter's default with
// "bipolar-sensitivity") to a sensitivity between "min-sensitivity" and
// "max-sensitivity".

#include "widgets/sliders/features/SliderFeature.h"

#include "PotardMapping.h"

namespace Quilvane::JuceQuilvaneLib
{
class WithMappedSensitivity : public SliderFeature
{
public:
    /** A linear curve over [0, 1] until SetAttributes reads the range. */
    WithMappedSensitivity();

    /** Throws CException for a sensitivity that is not above 0 and for a
        curve text that names no mapping. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    /** Always answers: the curve's value at the distance, a sixteenth of it
        with Ctrl or the right button held. */
    float GetDragSensitivity(const juce::MouseEvent& event, int paramId) const;

    bool mBipolarSensitivity = false;
    MappingTools::PotardMapping mSensitivityMapping;
};
} // namespace Quilvane::JuceQuilvaneLib
