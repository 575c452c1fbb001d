#pragma once
// The pack-selector popup ("combobox-popup"): a message popup whose body is
// the preset browser's combobox (the mandatory child
// "BrowserComboboxMessagePopup Save Pack Selector"), used to pick or type the
// name of a pack to save into. "Ok" and Return hand the typed name (or the
// default name when none was typed) to the accept callback and close the
// popup; "Cancel" and Escape close it without calling it.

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
class BrowserCombobox;
class TextBox;

class BrowserComboboxMessagePopup : public TopLevelMessagePopup, private juce::Timer
{
public:
    explicit BrowserComboboxMessagePopup(const std::string& name);
    ~BrowserComboboxMessagePopup() override;

    std::string GetTypeName() const override { return "BrowserComboboxMessagePopup"; }
    /** Finds the combobox (CException "Missing mandatory BrowserCombobox in
        BrowserComboboxMessagePopup"), makes buttons "Ok" and "Cancel",
        listens to the combobox, its text box and the "Ok" button, and limits
        the text box to 32 characters of the allowed set. */
    void UpdateAfterChildrenLoading() override;

    void SetDefaultName(std::string name) { mDefaultName = std::move(name); }
    const std::string& GetDefaultName() const { return mDefaultName; }
    void SetAcceptCallback(std::function<void(const std::string&)> accept) { mAcceptCallback = std::move(accept); }
    /** Held for the popup's user and released with the popup. */
    void SetSecondCallback(std::function<void()> callback) { mSecondCallback = std::move(callback); }

    /** Return without modifiers accepts; Escape without modifiers hides when
        the popup closes on Escape. */
    bool keyPressed(const juce::KeyPress& key) override;
    void Show() override;
    void Hide() override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    /** Accepts and hides when the component is the popup or the combobox's
        text box (by name); other components are ignored. */
    void OnReturnKeyPressed(DeclarativeUI::SmartComponent* component) override;

    BrowserCombobox* GetCombobox() const { return mCombobox; }

private:
    void timerCallback() override;
    TextBox* GetTextBox() const;
    bool Accept();

    std::string mDefaultName;
    BrowserCombobox* mCombobox = nullptr;
    std::function<void(const std::string&)> mAcceptCallback;
    std::function<void()> mSecondCallback;
};
} // namespace Quilvane::JuceQuilvaneLib
