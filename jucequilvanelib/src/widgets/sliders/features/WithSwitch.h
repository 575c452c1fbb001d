#pragma once
// An on/off switch at one end of the slider's travel, held by the slider's
// parameter titled "Switch": dragging the value onto the end and pushing on
// past it by "switch-sensitivity" turns the switch on, pulling back by as
// much turns it off. While on, the value stays at the end, "switch-img" is
// drawn in place of the slider and the tooltip can show "tooltip-on".

#include "widgets/sliders/features/SliderFeature.h"

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IParameterController;
}

class WithSwitch : public SliderFeature
{
public:
    WithSwitch() = default;
    /** Closes a gesture of the switch parameter still open. */
    ~WithSwitch() override;
    WithSwitch(const WithSwitch&) = delete;
    WithSwitch& operator=(const WithSwitch&) = delete;

    /** Throws CException for a switch image that cannot be found, for both
        "switch-on-min" and "switch-on-max", and without a "Switch" parameter. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    void Paint(juce::Graphics& g);
    void UpdateViewFromModel(int index);
    void FillTooltipEntries(std::vector<TooltipEntry>& entries);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);

    bool mSwitchOn = false;
    bool mSwitchOnMin = true;
    float mSwitchOnState = 1.0f;
    float mSwitchOffState = 0.0f;
    std::string mTooltipOn;
    std::string mTooltipOff;
    float mSwitchSensitivity = 0.0f;
    std::int32_t mSwitchParamIdx = -1;
    float mMouseReference = 0.0f;

private:
    float EndPosition() const { return mSwitchOnMin ? 0.0f : 1.0f; }
    int SwitchParamId() const;
    /** The event's screen coordinate along the slider's axis. */
    float ScreenCoordinate(const juce::MouseEvent& event);
    /** Writes a position of the switch parameter: a step of the press's
        gesture while it is open, else one host edit. */
    void WriteSwitch(float position);
    /** Turns the switch on or off: the reference moves to the event, the
        parameter takes the on or off state and the view hides or shows. */
    void Toggle(bool on, const juce::MouseEvent* event);
    bool HandleDrag(const juce::MouseEvent& event, int paramId);
    bool HandleWheelDrag(const juce::MouseEvent& event, int paramId);

    void EndSwitchGesture();

    /** The switch parameter's controller whose gesture the press opened
        (null: none); the slider's parameter list owns it and outlives the
        features. */
    DeclarativeUI::IParameterController* mGesture = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
