#pragma once
// One key of an image keyboard: a button bound to the key's continuous
// parameter, showing its "img-on" image while the parameter is above 0 and
// "img-off" otherwise. Its presses, drags and releases go to its keyboard
// (which plays the note); the key never toggles or writes by itself.

#include "widgets/buttons/ButtonControlled.h"

#include <functional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class KeyboardKey : public ButtonControlled
{
public:
    /** What the key tells its keyboard: a press, a drag or a release, with
        the event. */
    struct Handlers
    {
        std::function<void(KeyboardKey&, const juce::MouseEvent&)> mPress;
        std::function<void(KeyboardKey&, const juce::MouseEvent&)> mDrag;
        std::function<void(KeyboardKey&, const juce::MouseEvent&)> mRelease;
    };

    /** Throws CException when the parameter is discrete (the top part of a
        key would play a velocity below 0.5 as off). */
    KeyboardKey(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int midiNote,
                unsigned paramId);

    int GetMidiNote() const { return mMidiNote; }
    void SetHandlers(Handlers handlers) { mHandlers = std::move(handlers); }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    /** The key of another keyboard, which names itself in the refusal of a
        discrete parameter. */
    KeyboardKey(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int midiNote,
                unsigned paramId, const char* discreteRefusal, const char* source);

private:
    int mMidiNote;
    Handlers mHandlers;
};
} // namespace Quilvane::JuceQuilvaneLib
