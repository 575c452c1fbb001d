#pragma once
// The text-input popup ("text-input-popup", found as "TextInputPopup"): asks
// for one line of text in its text box (the mandatory child
// "TextInputPopup Text Entry"). "Ok" and the Return key hand the text to the
// validation callback, which closes the popup by accepting it; "Cancel" and
// Escape close it. Half a second after it shows, the text box starts editing.

#include "DeclarativeUI/ITextInputPopup.h"
#include "dialogs/TopLevelMessagePopup.h"

#include <functional>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI
class TextBox;

class TextInputPopup : public TopLevelMessagePopup, public ITextInputPopup, private juce::Timer
{
public:
    using Validation = ITextInputPopup::Validation;

    explicit TextInputPopup(const std::string& name);
    ~TextInputPopup() override;

    std::string GetTypeName() const override { return "TextInputPopup"; }
    /** Finds the text box (CException "Missing mandatory TextBox in
        TextInputPopup"), makes buttons "Ok" and "Cancel" and listens to it. */
    void UpdateAfterChildrenLoading() override;

    /** Prepares one question (the caller shows the popup afterwards): the
        title and its icon (only when the popup has a title part), the initial
        text, at most `maxLength` characters of the allowed set, the
        validation callback; a cancel callback of an earlier use is cleared. */
    void Open(Validation validate, const std::string& initialText, const std::string& title,
              const std::string& titleIcon, int maxLength) override;
    /** "Cancel" closes the popup and, when `cancel` is set, calls it. */
    void SetCancelCallback(std::function<void()> cancel);

    void Show() override;
    void Hide() override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnReturnKeyPressed(DeclarativeUI::SmartComponent* component) override;
    bool OnEscapeKeyPressed(DeclarativeUI::SmartComponent* component) override;

    TextBox* GetTextBox() const { return mTextBox; }

private:
    void timerCallback() override;
    bool Accept();

    TextBox* mTextBox = nullptr;
    Validation mValidate;
    std::function<void()> mCancelCallback;
};
} // namespace Quilvane::JuceQuilvaneLib
