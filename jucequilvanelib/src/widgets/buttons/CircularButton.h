#pragma once
// A button that steps a discrete parameter through its values
// ("circularbutton"): each click moves the value by "step" indices, wrapping
// from the last value to the first ("wrap") and never landing on the indices
// of "values-skipped". It lights only while pressed.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "Midi/MidiLearnBinding.h"
#include "widgets/buttons/Button.h"

#include <memory>
#include <unordered_set>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IMidiAssignmentLayout;
} // namespace DeclarativeUI

class CircularButton : public Button, public DeclarativeUI::IViewControlled
{
public:
    CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId,
                   int step, bool wrap, std::unordered_set<int> skipped);

    /** Throws CException when the element has no known parameter, when
        "step" is too big or a skipped value is not a number, and when as
        many values are skipped as the parameter has. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                        DeclarativeUI::SShared& shared);

    /** The index the next click lands on from a given one, among n values. */
    int NextIndex(int current, int count) const;
    /** Moves the parameter one step: one host edit. A parameter without
        discrete values is logged and left as it is. */
    void StepValue();
    /** The look never follows the parameter. */
    void UpdateViewFromModel(int /*index*/) override {}

    /** While MIDI learn holds the parameter every press is the controller's
        (it selects the parameter for assignment) and no click steps it. */
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    /** The button, then the MIDI-learn overlay in the shape of its image. */
    void paint(juce::Graphics& g) override;

    /** One learn record for the parameter, registered with the builder's
        assignment manager (nothing without one). */
    void InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager);
    MidiLearnBinding& GetMidiLearn() { return mMidiLearn; }

    int GetStep() const { return mStep; }
    bool Wraps() const { return mWrap; }
    const std::unordered_set<int>& GetSkippedValues() const { return mSkippedValues; }

protected:
    /** "SetValueSkipped" (index, skipped): 1 skips the index, else no more. */
    bool RegisterSlotImpl(const std::string& name) override;
    /** "ParameterValueChangedWithParamId": the id and the value a click wrote. */
    bool RegisterSignalImpl(const std::string& name) override;

private:
    int mStep = 1;
    bool mWrap = true;
    bool mPressTakenByParameter = false;
    std::unordered_set<int> mSkippedValues;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int, float)>> mValueChanged;
    MidiLearnBinding mMidiLearn;
};
} // namespace Quilvane::JuceQuilvaneLib
