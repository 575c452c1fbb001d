#include "widgets/filterscreens/DistortionScreen.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "graphics/QuilvaneContext.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kDistortionDrives[11] = {1.0f, 1.2f, 1.5f, 1.8f, 2.1f, 2.6f, 3.0f, 3.7f, 4.5f, 5.45f, 6.0f};
constexpr float kDistortionMarginAtScaleOne = 3.0f;
} // namespace

DistortionScreen::DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   unsigned paramId)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0)
{
    if (GetParamController(0) == nullptr)
        QUILVANE_THROW("[DistortionScreen] " + name + ": its parameter has no controller.");
    UpdateViewFromModel(0);
}

DistortionScreen::~DistortionScreen() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
DistortionScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mMainParamId == DeclarativeUI::kNoParamId)
        QUILVANE_THROW("[DistortionScreen] " + name + ": needs a drive parameter.");
    return std::make_unique<DistortionScreen>(name, shared.mParamGenerator,
                                              static_cast<unsigned>(declared.mMainParamId));
}

void DistortionScreen::UpdateViewFromModel(int /*paramId*/)
{
    if (const DeclarativeUI::IParameterController* drive = GetParamController(0))
        mDriveValue = drive->GetNormalizedValue();
    repaint();
}

void DistortionScreen::LayoutChildren()
{
    if (const DeclarativeUI::QuilvaneContext* context = GetRenderingContext())
        mMargin = kDistortionMarginAtScaleOne * context->mUiScale;
}

float DistortionScreen::DriveOf(float value)
{
    if (!(value < 1.0f))
        return kDistortionDrives[10];
    if (value < 0.0f)
        return kDistortionDrives[0];
    const float t = 10.0f * value;
    const auto k = static_cast<int>(t);
    return kDistortionDrives[k] + (kDistortionDrives[k + 1] - kDistortionDrives[k]) * (t - static_cast<float>(k));
}

std::array<juce::Rectangle<float>, 4> DistortionScreen::Tiles(int width, int height, float margin)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float tileW = (w - margin) / 2.0f;
    const float tileH = (h - margin) / 2.0f;
    const float right = (w + margin) / 2.0f;
    const float lower = (h + margin) / 2.0f;
    return {juce::Rectangle<float>(0.0f, 0.0f, tileW, tileH), juce::Rectangle<float>(right, 0.0f, tileW, tileH),
            juce::Rectangle<float>(right, lower, tileW, tileH), juce::Rectangle<float>(0.0f, lower, tileW, tileH)};
}

juce::Path DistortionScreen::CurvePath(int width, int height, float margin, float drive)
{
    juce::Path path;
    if (width <= 0)
        return path;
    const float a = static_cast<float>(height - static_cast<int>(margin)) * 0.5f;
    path.startNewSubPath(0.0f, margin + a * (1.0f + std::tanh(drive)));
    if (width > 1)
    {
        const float step = 1.0f / static_cast<float>(width) + 1.0f / static_cast<float>(width);
        for (int i = 1; i < width; ++i)
            path.lineTo(static_cast<float>(i),
                        margin + a * (1.0f + std::tanh((1.0f - static_cast<float>(i) * step) * drive)));
    }
    return path;
}

void DistortionScreen::PaintBackground(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(GetDrawable().GetBackground().GetColour());
    for (const juce::Rectangle<float>& tile : Tiles(w, h, mMargin))
        g.fillRect(tile);
    g.setColour(GetDrawable().GetForeground().GetColour());
    g.strokePath(CurvePath(w, h, mMargin, DriveOf(mDriveValue)),
                 juce::PathStrokeType(mMargin, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace Quilvane::JuceQuilvaneLib
