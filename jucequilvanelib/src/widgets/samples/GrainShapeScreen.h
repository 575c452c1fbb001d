#pragma once
// "grainshapescreen": the window of one grain of the granular engine, one of
// nine shapes (triangle, trapezoid, tapered cosine, Gaussian, windowed sinc,
// exponential rise and fall, and the two mixed attack and release forms).
// Drawn and edited as every shape screen is (ShapeScreen).

#include "widgets/samples/ShapeScreen.h"

#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class GrainShapeScreen : public ShapeScreen
{
public:
    static constexpr int kShapeCount = 9;

    using ShapeScreen::ShapeScreen;

    /** "param" declarations under the roles "env-type", "env-param" and
        "env-param-cont", and "shape-order" (see ShapeScreen::ReadShapeOrder). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    float Level(int shape, float amount, float x, int column, float shapeWidth) const override;
    int GetShapeCount() const override { return kShapeCount; }
    Placement PlacementFor(int shape, float height) const override;
    float GetFillTopAlpha() const override;
};

void RegisterGrainShapeScreen(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
