#pragma once
// The dialog that confirms or names something: a description, name editors
// whose texts must follow the name rule before OK is accepted, and three
// buttons (an optional extra one, Cancel and OK, results 0, 1 and 2). Return
// in an editor presses OK, Escape presses Cancel; a failed check shows its
// reason in bold red and disables OK until the user edits again.

#include "dialogs/QuilvaneDialog.h"

namespace Quilvane::JuceQuilvaneLib
{
class OkCancelDialog : public QuilvaneDialog
{
public:
    enum Result
    {
        kClosed = -1,
        kExtra = 0,
        kCancel = 1,
        kOk = 2
    };

    OkCancelDialog(const std::string& name, const juce::String& description, DialogCallback okCallback,
                   const std::string& okText = {}, const std::string& cancelText = {}, bool showExtraButton = false,
                   DialogCallback extraCallback = &AlwaysAccept, const std::string& extraText = {});

    /** "okcanceldialog": "window-title" (required) and "label". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetDescription(const std::string& text, int height = -1) override;
    void SetErrorMessage(const std::string& text, bool enableOk) override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    /** A name editor: 25 high, at most 32 bytes, checked by OK. */
    virtual void AddNameEditor(const std::string& name, const std::string& label, const std::string& initial);

    /** The name rule over a text; a failure shows its message and disables OK. */
    bool CheckName(const std::string& text);
    juce::TextButton& GetOkButton() { return GetButton(kOk); }
    juce::TextButton& GetCancelButton() { return GetButton(kCancel); }
};
} // namespace Quilvane::JuceQuilvaneLib
