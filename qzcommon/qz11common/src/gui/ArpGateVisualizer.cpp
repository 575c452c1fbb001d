#include "qz11common/src/gui/ArpGateVisualizer.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
constexpr float kHalfRoot3 = 0.8660254f;
const juce::Point<float> kUnitVertices[6] = {{0.0f, 1.0f},  {-kHalfRoot3, 0.5f}, {-kHalfRoot3, -0.5f},
                                             {0.0f, -1.0f}, {kHalfRoot3, -0.5f}, {kHalfRoot3, 0.5f}};
constexpr float kScales[5] = {1.0f, 0.84f, 0.68f, 0.52f, 0.36f};
} // namespace

const std::vector<std::string>& ArpGateVisualizer::ExpectedParams()
{
    static const std::vector<std::string> names = {"master-gate", "gate-multiplier"};
    return names;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ArpGateVisualizer::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto view = std::make_unique<ArpGateVisualizer>(name, shared.mParamGenerator, declared);
    view->RequireParameter(name, 0);
    view->RequireParameter(name, 1);
    return view;
}

ArpGateVisualizer::ArpGateVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, ExpectedParams(), this)
{
}

ArpGateVisualizer::~ArpGateVisualizer() = default;

void ArpGateVisualizer::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                               DeclarativeUI::SShared& shared)
{
    const auto colour = [&](const char* attribute, juce::Colour& target) {
        if (auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            target = *found;
    };
    colour("hexagon-color-1", mHexagonColour1);
    colour("hexagon-color-2", mHexagonColour2);
    colour("gate-color", mGateColour);
}

void ArpGateVisualizer::UpdateViewFromModel(int /*index*/)
{
    DeclarativeUI::RunGuarded("Arpeggiator gate parameter change", [this] {
        const DeclarativeUI::IParameterController* master = GetParamController(0);
        const DeclarativeUI::IParameterController* multiplier = GetParamController(1);
        if (master == nullptr || multiplier == nullptr)
            return;
        const float m = master->GetNormalizedValue();
        const MappingTools::PotardMapping mapping = multiplier->GetMapping();
        float position = std::clamp(multiplier->GetNormalizedValue(), 0.0f, 1.0f);
        if (mapping.IsInverted())
            position = 1.0f - position;
        const float plain = mapping.GetValue(position);
        mGate = std::clamp(plain * m, 0.0f, 1.0f);
        repaint();
    });
}

void ArpGateVisualizer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    BuildHexagons();
}

void ArpGateVisualizer::BuildHexagons()
{
    const float s = GetRenderScale();
    const juce::Point<float> centre(static_cast<float>(getWidth()) / 2.0f, static_cast<float>(getHeight()) / 2.0f);
    const float radius = static_cast<float>(std::min(getWidth(), getHeight())) / 2.0f - 2.0f * s;
    const auto vertex = [&](std::size_t j, int k) { return centre + kUnitVertices[k] * (radius * kScales[j]); };
    for (std::size_t j = 0; j < 5; ++j)
    {
        juce::Path& path = mHexagons[j];
        path.clear();
        path.setUsingNonZeroWinding(true);
        path.startNewSubPath(vertex(j, 0));
        for (int k = 1; k < 6; ++k)
            path.lineTo(vertex(j, k));
        path.closeSubPath();
        if (j == 2 || j == 4)
            for (int k = 0; k < 6; k += 2)
            {
                path.startNewSubPath(vertex(j, k));
                path.lineTo(vertex(j - 1, k));
            }
    }
}

void ArpGateVisualizer::PaintBackground(juce::Graphics& g)
{
    const float s = GetRenderScale();
    const auto stroke = [&](std::size_t j, juce::Colour colour, float thickness) {
        g.setColour(colour);
        g.strokePath(mHexagons[j],
                     juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
    for (std::size_t j = 4; j >= 2; --j)
        stroke(j, mHexagonColour2, 2.0f * s);
    stroke(1, mHexagonColour1, 2.0f * s);
    if (mGate >= 1.0f)
    {
        stroke(0, mGateColour, 4.0f * s);
        return;
    }
    stroke(0, mHexagonColour1, 4.0f * s);
    if (mGate <= 0.0f)
        return;
    // The gate's arc: clockwise from twelve o'clock over the gate's share of a
    // turn, with a hard edge where it ends.
    const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    const float reach = bounds.getWidth() + bounds.getHeight();
    juce::Path wedge;
    wedge.addPieSegment(bounds.withSizeKeepingCentre(reach, reach), 0.0f, mGate * juce::MathConstants<float>::twoPi,
                        0.0f);
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(wedge);
    stroke(0, mGateColour, 4.0f * s);
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
