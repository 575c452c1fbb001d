#include "widgets/sliders/features/WithMappedSensitivity.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"

#include "PotardMappingUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kLargestFloat = std::numeric_limits<float>::max();
constexpr int kFineModifiers = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;
} // namespace

WithMappedSensitivity::WithMappedSensitivity()
    : mSensitivityMapping(MappingTools::CreatePotardMapping(1, -1, 0.0f, 1.0f, 1.0f, 0.5f))
{
}

void WithMappedSensitivity::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                          DeclarativeUI::SShared& shared,
                                          const DeclarativeUI::ParametersAttributes& /*params*/)
{
    const rapidxml::xml_node<>* style = StyleOf(node, shared);
    const float minimum = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("min-sensitivity", node, style, shared, 0.004, kLargestFloat));
    if (!(minimum > 0.0f))
        QUILVANE_THROW("(" + name + ") WithMappedSensitivity: Invalid min sensitivity");
    const float maximum = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("max-sensitivity", node, style, shared, 0.004, kLargestFloat));
    if (!(maximum > 0.0f))
        QUILVANE_THROW("(" + name + ") WithMappedSensitivity: Invalid max sensitivity");
    const std::string curve = XMLUtils::GetExpandedAttribute(node, "sensitivity-mapping", shared, "linear", style);
    mSensitivityMapping = MappingTools::CreatePotardMappingFromText(curve, -1, minimum, maximum);
    mBipolarSensitivity = XMLUtils::GetBoolAttribute("bipolar-sensitivity", node, style, shared, false);
}

void WithMappedSensitivity::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    SliderMaps::Field(map, "bipolar-sensitivity", &WithMappedSensitivity::mBipolarSensitivity, false, false);
}

float WithMappedSensitivity::GetDragSensitivity(const juce::MouseEvent& event, int paramId) const
{
    const float x = ViewValueOf(paramId);
    float distance = x;
    const DeclarativeUI::IParameterController& controller = GetSlider().Controller(paramId);
    if (mBipolarSensitivity && controller.HasDefaultValue())
    {
        // The default is taken as the parameter gives it, without "reverse".
        const float centre = controller.GetDefaultNormalizedValue();
        if (x >= centre)
            distance = centre < 1.0f ? (x - centre) / (1.0f - centre) : 0.0f;
        else
            distance = centre > 0.0f ? (centre - x) / centre : 0.0f;
    }
    float sensitivity = mSensitivityMapping.GetValue(distance);
    if ((event.mods.getRawFlags() & kFineModifiers) != 0)
        sensitivity *= 0.0625f;
    return sensitivity;
}
} // namespace Quilvane::JuceQuilvaneLib
