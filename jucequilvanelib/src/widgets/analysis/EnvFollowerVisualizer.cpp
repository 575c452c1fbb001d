#include "widgets/analysis/EnvFollowerVisualizer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
EnvFollowerVisualizer::EnvFollowerVisualizer(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParametersAttributes& declared)
    : StreamFeedbackTracer(name, generator, declared, 4.0f, 1, 1, {"audio-in", "env-follower-out", "threshold"})
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> EnvFollowerVisualizer::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto visualizer = std::make_unique<EnvFollowerVisualizer>(name, shared.mParamGenerator, declared);
    for (std::size_t k = 0; k < 3; ++k)
        visualizer->RequireParameter(name, k);
    visualizer->RequireStreamData();
    visualizer->SetSpecificAttributes(element, name, shared);
    return visualizer;
}

void EnvFollowerVisualizer::SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                                                  DeclarativeUI::SShared& shared)
{
    StreamFeedbackTracer::SetSpecificAttributes(element, name, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    mThresholdColour =
        AColour::FindColourAttribute("threshold-color", element, style, shared).value_or(mThresholdColour);
    mDisplayThreshold = XMLUtils::GetBoolAttribute("DisplayEnvFollowerThreshold", element, style, shared, true);
}

bool EnvFollowerVisualizer::RegisterSlotImpl(const std::string& name)
{
    if (name != "DisplayEnvFollowerThreshold")
        return StreamFeedbackTracer::RegisterSlotImpl(name);
    RegisterSlot(name, DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int show) { DisplayThreshold(show); }));
    return true;
}

void EnvFollowerVisualizer::DisplayThreshold(int show)
{
    mDisplayThreshold = show > 0;
    RequestOpenGLRepaint();
}

void EnvFollowerVisualizer::UpdateViewFromModel(int index)
{
    if (index != 2)
    {
        StreamFeedbackTracer::UpdateViewFromModel(index);
        return;
    }
    const DeclarativeUI::IParameterController* controller = GetParamController(2);
    if (controller == nullptr)
        return;
    // The threshold's displayed value is in decibels.
    const float db = controller->GetMapping().GetValue(std::clamp(controller->GetNormalizedValue(), 0.0f, 1.0f));
    const float gain = std::exp2(db * 0.1660964f);
    const bool changed = gain != mThresholdGain;
    mThresholdGain = gain;
    mDrawnGain = gain;
    if (changed && mDisplayThreshold)
        RequestOpenGLRepaint();
}

void EnvFollowerVisualizer::RenderOpenGLWithinParentContext()
{
    if (GetRenderingContext() == nullptr)
        return;
    const juce::Point<int> size = RenderStreams();
    if (!mDisplayThreshold || size.x <= 0)
        return;
    const float s = GetRenderScale();
    const auto w = static_cast<float>(size.x);
    const auto h = static_cast<float>(size.y);
    const float y = (h - 2.0f * s) * mDrawnGain.load();
    OpenGLGraphicalUtility::FillRectangle({0.0f, y, w, 2.0f * s}, mThresholdColour);
}
} // namespace Quilvane::JuceQuilvaneLib
