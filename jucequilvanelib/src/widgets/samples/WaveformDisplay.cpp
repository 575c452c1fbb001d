#include "widgets/samples/WaveformDisplay.h"

#include "ALookAndFeel.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
WaveformDisplay::WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<unsigned>& paramIds, std::vector<std::string> roles)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mRoles(std::move(roles))
{
}

std::unique_ptr<DeclarativeUI::SmartComponent>
WaveformDisplay::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mParamIds.size() != declared.mParamTitles.size())
        throw std::runtime_error("The lists of param id and param name must have the same size");
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    auto display = std::make_unique<WaveformDisplay>(name, shared.mParamGenerator, ids, declared.mParamTitles);
    if (const auto* colour = element->first_attribute("wave-color"))
        display->mWaveColour = AColour::GetColourFromAttribute(colour, shared);
    if (const auto* centred = element->first_attribute("centered"))
        display->mCentred = xml_tools::ParseBool(centred->value(), element->name(), "centered");
    if (const auto* colour = element->first_attribute("axis-color"))
        display->mAxisColour = AColour::GetColourFromAttribute(colour, shared);
    return display;
}

void WaveformDisplay::UpdateAfterChildrenLoading()
{
    mLoadHeight = getHeight();
    LayoutChildren();
}

void WaveformDisplay::UpdateViewFromModel(int index)
{
    const DeclarativeUI::IParameterController* controller =
        index >= 0 ? GetParamController(static_cast<std::size_t>(index)) : nullptr;
    if (controller == nullptr || static_cast<std::size_t>(index) >= mRoles.size())
        return;
    const float value = controller->GetNormalizedValue();
    if (mRoles[static_cast<std::size_t>(index)] == "WaveForm")
        mShape = static_cast<int>(value * 4.0f);
    else if (mRoles[static_cast<std::size_t>(index)] == "Phase")
        mPhase = value;
    repaint();
}

void WaveformDisplay::SampleCycle(int shape, float phase, bool centred, int n, std::vector<float>& values)
{
    values.clear();
    if (shape < kSine || shape > kSquare || n <= 0)
        return;
    const float offsets[] = {0.0f, centred ? 0.0f : 0.5f, centred ? 0.5f : 0.0f, centred ? 0.5f : 0.0f,
                             centred ? 0.0f : 0.5f};
    const float offset = offsets[shape];
    values.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const float p = static_cast<float>(i) / static_cast<float>(n) + phase;
        float t = std::fmod(p + offset, 1.0f);
        if (t < 0.0f)
            t += 1.0f;
        float v = 0.0f;
        switch (shape)
        {
        case kSine:
            v = std::sin((centred ? 2.0f : -2.0f) * juce::MathConstants<float>::pi * p);
            break;
        case kTriangle:
            v = t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
            break;
        case kRisingRamp:
            v = 2.0f * t - 1.0f;
            break;
        case kFallingRamp:
            v = 1.0f - 2.0f * t;
            break;
        default:
            v = t < 0.5f ? 1.0f : -1.0f;
            break;
        }
        values[static_cast<std::size_t>(i)] = v;
    }
}

void WaveformDisplay::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    const int w = getWidth(), h = getHeight();
    g.setColour(mAxisColour);
    if (w > 0)
        g.fillRect(0, h / 2, w, 1);
    if (mCentred && h > 0)
        g.fillRect(w / 2, 0, 1, h);
    SampleCycle(mShape, mPhase, mCentred, w, mValues);
    if (mValues.empty())
        return;
    // The largest magnitude, at least 1; positive values towards the bottom,
    // 5 pixels inside the top and bottom edges.
    float scale = 1.0f;
    for (const float v : mValues)
        scale = std::max(scale, std::fabs(v));
    const float half = static_cast<float>(h - 10) * 0.5f;
    const auto y = [&](float v) { return std::trunc(v * half / scale + half) + 5.0f; };
    juce::Path path;
    path.startNewSubPath(-100.0f, static_cast<float>(h));
    path.lineTo(-50.0f, y(mValues.front()));
    for (std::size_t i = 0; i < mValues.size(); ++i)
        path.lineTo(static_cast<float>(i), y(mValues[i]));
    // Line widths follow the height against the height the widget was built at.
    const float r = mLoadHeight > 0 ? static_cast<float>(h) / static_cast<float>(mLoadHeight) : 1.0f;
    ALookAndFeel::GetInstance()->StrokePathWithGlow(g, path, mWaveColour, 6.0f * r, 32.0f * r);
    path.lineTo(static_cast<float>(w), static_cast<float>(h));
    g.setColour(mWaveColour.withAlpha(static_cast<juce::uint8>(0x26)));
    g.fillPath(path);
}

void RegisterWaveformDisplay(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("waveformdisplay", {DeclarativeUI::WidgetRegistry::Adapt(&WaveformDisplay::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
