#pragma once
// A button bound to one parameter ("buttoncontrolled",
// "icon-buttoncontrolled"): it shows whether the parameter is on and writes
// one of two values into it when the user toggles it, each write one host
// edit (begin, perform, end).

#include "DeclarativeUI/IViewControlled.h"
#include "Midi/MidiLearnBinding.h"
#include "widgets/buttons/Button.h"

#include <array>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IMidiAssignmentLayout;
} // namespace DeclarativeUI

class ButtonControlled : public Button, public DeclarativeUI::IViewControlled
{
public:
    ButtonControlled(const std::string& name, bool isToggle, DeclarativeUI::IParameterControllerGenerator* generator,
                     unsigned paramId);
    /** Bound to several parameters; the state's value goes to the first
        GetValueEntryCount() of them. */
    ButtonControlled(const std::string& name, bool isToggle, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<unsigned>& paramIds);
    ~ButtonControlled() override;

    /** Throws CException when the element has no known parameter or its
        state values contradict the parameter. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                        DeclarativeUI::SShared& shared);

    /** Shows the state, then writes its value into the parameter. */
    void SetToggleState(bool on) override;
    /** Writes the value of the shown state, unless the parameter holds it already. */
    void UpdateModelFromView();
    /** The parameter changed: shows on when its value is above 0 (or sits on
        the on value's index of a discrete parameter), reversed by "invert". */
    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    /** The button, then the MIDI-learn overlay in the shape of its image. */
    void paint(juce::Graphics& g) override;

    /** One learn record per bound parameter, registered with the builder's
        assignment manager (nothing without one). */
    void InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager);
    /** An entry bound to another parameter (a block switch, a link) takes its learn record along. */
    void UpdateMapping(std::size_t index, int paramId) override;
    MidiLearnBinding& GetMidiLearn() { return mMidiLearn; }

    bool IsInverted() const { return mInvert; }
    /** "automatic-reset-ms": how long a turn-off of the parameter fades the
        button out (0: it shows off at once). */
    int GetResetMs() const;
    bool IsFading() const;
    float GetStateValue(bool on) const { return mStateValues[on ? 0 : 1]; }
    /** The normalised value the button writes when switched on (or off). */
    void SetStateValue(bool on, float value) { mStateValues[on ? 0 : 1] = value; }

protected:
    /** The learn overlay of the current parameter: the state image's opaque
        pixels tinted, or the whole bounds when the image has none. */
    void PaintLearnOverlay(juce::Graphics& g);
    /** Offers the press to the parameter's controller; remembers and answers
        whether it took the press (its release is then ignored too). While
        MIDI learn holds the parameter every press counts as taken. */
    bool OfferPressToParameter(const juce::MouseEvent& event);
    bool IsPressTakenByParameter() const { return mPressTakenByParameter; }

    /** How many entries, from the first, take the state's value (all by default). */
    virtual std::size_t GetValueEntryCount() const { return GetParamCount(); }
    /** Reads "invert", "state-on-value", "state-on-discrete-value",
        "state-off-value", "state-off-discrete-value" and "midi-only". */
    void SetButtonControlledAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                       DeclarativeUI::SShared& shared);
    /** "ParameterValueChanged" (the parameter's value when it turns the
        button) and "ParameterValueChangedWithParamId" (the id and the value
        of the state the user chose, also with "midi-only"). */
    bool RegisterSignalImpl(const std::string& name) override;

private:
    struct ValueSignals;

    bool mInvert = false;
    /** Index 0 on, 1 off. */
    std::array<float, 2> mStateValues{1.0f, 0.0f};
    bool mMidiOnly = false;
    bool mPressTakenByParameter = false;
    std::unique_ptr<ValueSignals> mValueSignals;
    MidiLearnBinding mMidiLearn;

    // The fade after a turn-off of the parameter ("automatic-reset-ms", read
    // with the attributes above).
    class ButtonTimerReset;
    /** The fade's timer, made on first use. */
    ButtonTimerReset& ResetTimer();
    /** Shows off: at once, or through the fade when "automatic-reset-ms" is set. */
    void TurnOffView();
    std::unique_ptr<ButtonTimerReset> mResetTimer;
};
} // namespace Quilvane::JuceQuilvaneLib
