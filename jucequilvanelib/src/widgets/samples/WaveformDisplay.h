#pragma once
// "waveformdisplay": one cycle of a basic waveform (sine, triangle, rising
// ramp, falling ramp, square) chosen by its "WaveForm" parameter and shifted
// by its "Phase" parameter, across the widget's width with a glowing stroke
// and a faint fill under it, over a horizontal (and, centred, a vertical)
// axis. Painted in software from the two values alone.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class WaveformDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Shape
    {
        kSine = 0,
        kTriangle,
        kRisingRamp,
        kFallingRamp,
        kSquare
    };

    WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<unsigned>& paramIds, std::vector<std::string> roles);

    /** "param" declarations (the roles "WaveForm" and "Phase" take effect;
        std::runtime_error when the ids and names differ in number),
        "wave-color", "centered" and "axis-color". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;

    /** The n values of one cycle of `shape` from `phase` (nothing for a
        shape outside the five). */
    static void SampleCycle(int shape, float phase, bool centred, int n, std::vector<float>& values);

    int GetWaveShape() const { return mShape; }
    float GetPhase() const { return mPhase; }
    bool IsCentred() const { return mCentred; }

    juce::Colour mAxisColour{0xFF000000u};
    juce::Colour mWaveColour{0xFF7F0000u};
    bool mCentred = true;

private:
    std::vector<std::string> mRoles;
    std::vector<float> mValues;
    float mPhase = 0.0f;
    int mShape = kSine;
    int mLoadHeight = 0;
};

void RegisterWaveformDisplay(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
