#pragma once
// "trancegateshapescreen": the envelope of one trance-gate step, one of five
// shapes (triangle, exponential decay and rise, trapezoid, gate).
// Drawn and edited as every shape screen is (ShapeScreen).

#include "widgets/samples/ShapeScreen.h"

#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class TranceGateShapeScreen : public ShapeScreen
{
public:
    static constexpr int kShapeCount = 5;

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

void RegisterTranceGateShapeScreen(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
