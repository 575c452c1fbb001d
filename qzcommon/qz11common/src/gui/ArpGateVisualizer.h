#pragma once
// The arpeggiator's effective gate (master gate times multiplier) as five
// nested hexagons whose outermost outline fills clockwise from twelve o'clock
// in the gate colour. Display only.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class ArpGateVisualizer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    /** "master-gate" and "gate-multiplier", both required. */
    static const std::vector<std::string>& ExpectedParams();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    ArpGateVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const DeclarativeUI::ParametersAttributes& declared);
    ~ArpGateVisualizer() override;

    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;

    /** The gate fraction shown, 0 to 1. */
    float GetGate() const { return mGate; }
    const juce::Path& GetHexagon(std::size_t index) const { return mHexagons[index]; }

private:
    void BuildHexagons();

    std::array<juce::Path, 5> mHexagons;
    float mGate = 0.0f;
    juce::Colour mHexagonColour1{0xFF808080u};
    juce::Colour mHexagonColour2{0xFF808080u};
    juce::Colour mGateColour{0xFFFFC0CBu};
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
