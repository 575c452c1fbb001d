#include "widgets/keyboards/KeyboardKey.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
KeyboardKey::KeyboardKey(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int midiNote,
                         unsigned paramId)
    : KeyboardKey(name, generator, midiNote, paramId,
                  "Do not use a discrete parameter for Keyboard keys - it makes the top part of the keys inactive due "
                  "to a velocity < 0.5",
                  "KeyboardKey")
{
}

KeyboardKey::KeyboardKey(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int midiNote,
                         unsigned paramId, const char* discreteRefusal, const char* source)
    : ButtonControlled(name, true, generator, paramId), mMidiNote(midiNote)
{
    if (const DeclarativeUI::IParameterController* controller = GetParamController(0);
        controller != nullptr && controller->GetNbDiscreteValues() > 0)
        throw CException(discreteRefusal, source, __LINE__);
}

void KeyboardKey::mouseDown(const juce::MouseEvent& event)
{
    if (mHandlers.mPress)
        mHandlers.mPress(*this, event);
}

void KeyboardKey::mouseDrag(const juce::MouseEvent& event)
{
    if (mHandlers.mDrag)
        mHandlers.mDrag(*this, event);
}

void KeyboardKey::mouseUp(const juce::MouseEvent& event)
{
    if (mHandlers.mRelease)
        mHandlers.mRelease(*this, event);
}
} // namespace Quilvane::JuceQuilvaneLib
