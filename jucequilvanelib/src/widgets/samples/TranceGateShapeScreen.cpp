#include "widgets/samples/TranceGateShapeScreen.h"

#include "DeclarativeUI/WidgetFactory.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<DeclarativeUI::SmartComponent> TranceGateShapeScreen::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared,
                                                                             DeclarativeUI::IUIPresetManager* presets)
{
    return Make<TranceGateShapeScreen>(element, name, shared, presets,
                                       "[TranceGateShapeScreen] TranceGateShapeScreen should declare at most ");
}

float TranceGateShapeScreen::Level(int shape, float amount, float x, int column, float shapeWidth) const
{
    const float v = amount;
    const float c = 0.99f * v + 0.001f;
    const float k = 7.0f - 14.0f * c;
    const float d = 1.0f / (std::exp(k) - 1.0f);
    switch (shape)
    {
    case 0:
        return x < c ? x / c : (x - 1.0f) / (c - 1.0f);
    case 1:
        return k == 0.0f ? 1.0f - x : (std::exp((1.0f - x) * k) - 1.0f) * d;
    case 2:
        return k == 0.0f ? x : (std::exp(x * k) - 1.0f) * d;
    case 3:
    {
        const double q = 0.5000000074505806 - 0.4000000059604645 * static_cast<double>(v);
        if (q > x)
            return static_cast<float>(x / q);
        return q > 1.0 - x ? static_cast<float>((1.0 - x) / q) : 1.0f;
    }
    case 4:
        // The gate's length counts columns from the screen's left edge.
        return static_cast<float>(column) < (0.75f * v + 0.1f) * shapeWidth ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

ShapeScreen::Placement TranceGateShapeScreen::PlacementFor(int /*shape*/, float height) const
{
    constexpr float kMarginRatio = 0.1f;
    return {kMarginRatio * height, height - 2.0f * kMarginRatio * height};
}

float TranceGateShapeScreen::GetFillTopAlpha() const
{
    return 50.0f / 255.0f;
}

void RegisterTranceGateShapeScreen(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("trancegateshapescreen", {DeclarativeUI::WidgetRegistry::Adapt(&TranceGateShapeScreen::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
