#pragma once
// The distortion's saturation curve, output = tanh(drive x input), drawn over
// four tiles ("bg-color") that leave a cross-shaped gap along the axes, the
// curve in "fg-color". One parameter sets the drive, from 1 (a gentle bend)
// to 6 (close to a step). Painted with the 2-D context; no mouse handling.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class DistortionScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** Reads the bound value; throws CException when the parameter has no controller. */
    DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     unsigned paramId);
    ~DistortionScreen() override;

    /** The widget factory's creator for "distortion-screen": "param" only;
        throws CException when no parameter is declared. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The tiles and the curve; the state look is not painted under them. */
    void PaintBackground(juce::Graphics& g) override;
    /** The gap and the curve's thickness follow the editor's scale (3 px at 1). */
    void LayoutChildren() override;
    /** Reads the bound value again (whichever parameter changed) and repaints. */
    void UpdateViewFromModel(int paramId) override;

    /** The drive of a normalised value, interpolated in the drive table;
        1 below 0, 6 from 1 up (and for a value that is not a number). */
    static float DriveOf(float value);
    /** The four tiles for a size and a gap: top-left, top-right, bottom-right, bottom-left. */
    static std::array<juce::Rectangle<float>, 4> Tiles(int width, int height, float margin);
    /** The curve for a size, a gap and a drive: one point per pixel column,
        input +1 at the left edge drawn at the bottom. */
    static juce::Path CurvePath(int width, int height, float margin, float drive);

    float GetMargin() const { return mMargin; }
    float GetDriveValue() const { return mDriveValue; }

private:
    float mMargin = 3.0f;
    float mDriveValue = 0.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
