#pragma once
// A text box bound to one parameter: a data parameter (the text itself, or a
// 32-bit number typed in decimal or hexadecimal) or a discrete parameter (the
// text is the value's index shifted by "discrete-offset"). Typing opens one
// edit gesture on the parameter, which the end of the editing closes.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/text/TextBox.h"

#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
class TextBoxControlled : public TextBox, public DeclarativeUI::IViewControlled
{
public:
    TextBoxControlled(const std::string& name, const STextBoxAttribute& attributes,
                      DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);
    ~TextBoxControlled() override;

    /** The box of the element's "param" (built by TextBox::CreateFromXML);
        throws CException when the parameter is unknown, neither data nor
        discrete, or discrete on a box that is not "dec" or "hex". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 const STextBoxAttribute& attributes,
                                                                 DeclarativeUI::SShared& shared);

    /** Shows the parameter's value; never writes it back. */
    void UpdateViewFromModel(int index) override;
    bool IsGestureActive() const { return mGestureActive; }

protected:
    /** "TextUpdated", emitted after every parameter-driven update. */
    bool RegisterSignalImpl(const std::string& name) override;
    /** Closes the edit gesture the first change opened. */
    void NotifyEditingEnded(bool validated) override;
    /** Writes the stored text into the parameter. */
    void EncodeText() override;

private:
    DeclarativeUI::IParameterController* Controller() const { return GetParamController(0); }
    /** A discrete index from the text, or re-shows the parameter when there is none. */
    void WriteDiscrete(DeclarativeUI::IParameterController& controller, const std::string& text);
    void WriteData(DeclarativeUI::IParameterController& controller, const std::string& text);

    bool mGestureActive = false;
    struct UpdatedSignal;
    std::unique_ptr<UpdatedSignal> mTextUpdatedSignal;
};
} // namespace Quilvane::JuceQuilvaneLib
