#include "widgets/samples/GrainShapeScreen.h"

#include "DeclarativeUI/WidgetFactory.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<DeclarativeUI::SmartComponent> GrainShapeScreen::Create(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared,
                                                                        DeclarativeUI::IUIPresetManager* presets)
{
    return Make<GrainShapeScreen>(element, name, shared, presets,
                                  "[GrainShapeScreen] grainshapescreen should declare at most ");
}

float GrainShapeScreen::Level(int shape, float amount, float x, int /*column*/, float /*shapeWidth*/) const
{
    const float v = amount;
    const float p = 0.999f * v + 0.001f;
    const float k = 10.0f * p;
    const float c = 1.0f / (std::exp(k) - 1.0f);
    const float sigma = 0.25f * p;
    const float a = v / 2.0f;
    const auto cosine = [v](float t) { return 0.5f + 0.5f * std::sin(6.2831855f * t / v + 4.712389f); };
    switch (shape)
    {
    case 0:
    {
        const float apex = 0.998f * v + 0.001f;
        return x <= apex ? x / apex : (x - 1.0f) / (apex - 1.0f);
    }
    case 1:
        if (x < a)
            return x / a;
        return 1.0f - x < a ? (1.0f - x) / a : 1.0f;
    case 2:
        if (x < a)
            return cosine(x);
        return 1.0f - x < a ? cosine(1.0f - x) : 1.0f;
    case 3:
        return std::exp(-(x - 0.5f) * (x - 0.5f) / (2.0f * sigma * sigma));
    case 4:
    {
        if (x == 0.5f)
            return 1.0f;
        const float b = 28.274334f * v + 3.1415927f;
        const auto edge = [](float t) { return 0.5f + 0.5f * std::sin(31.415928f * t + 4.712389f); };
        float envelope = 1.0f;
        if (x < 0.1f)
            envelope = edge(x);
        else if (1.0f - x < 0.1f)
            envelope = edge(1.0f - x);
        const float u = b * (x - 0.5f);
        return envelope * std::sin(u + 31.415928f) / u;
    }
    case 5:
        return (std::exp(k * x) - 1.0f) * c;
    case 6:
        return (std::exp(k * (1.0f - x)) - 1.0f) * c;
    case 7:
        if (x < 0.25f)
            return 4.0f * x;
        if (x >= 1.0f)
            return 0.0f;
        return (std::exp(k * (1.3333334f - 1.3333334f * x)) - 1.0f) * c;
    case 8:
        if (1.0f - x < 0.25f)
            return 4.0f * (1.0f - x);
        if (x <= 0.0f)
            return 0.0f;
        return (std::exp(13.333334f * p * x) - 1.0f) * c;
    default:
        return 0.0f;
    }
}

ShapeScreen::Placement GrainShapeScreen::PlacementFor(int shape, float height) const
{
    // The windowed sinc swings below zero: its baseline sits higher.
    if (shape == 4)
        return {0.2f * height, 0.7f * height};
    return {0.1f * height, 0.8f * height};
}

float GrainShapeScreen::GetFillTopAlpha() const
{
    return 76.0f / 255.0f;
}

void RegisterGrainShapeScreen(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("grainshapescreen", {DeclarativeUI::WidgetRegistry::Adapt(&GrainShapeScreen::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
