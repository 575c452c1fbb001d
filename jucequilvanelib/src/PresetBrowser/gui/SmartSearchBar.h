#pragma once
// The single-line search box of the preset browser ("smartsearchbar"): a text
// box that takes only name characters (at most 32), waits until typing pauses
// for its refresh delay before it announces the new search text, tells
// whether it is empty and can be cleared through a slot. Return runs a
// validation hook once a pending announcement has gone out. Message thread
// only.

#include "DeclarativeUI/SignalType.h"
#include "widgets/text/TextBox.h"

#include <memory>
#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class SmartSearchBar : public TextBox, public juce::MultiTimer, public juce::KeyListener
{
public:
    static constexpr int kRefreshTimer = 0;
    static constexpr int kValidationTimer = 1;
    static constexpr int kDefaultRefreshDelay = 400;
    /** The validation waits this much longer than a refresh started at the same time. */
    static constexpr int kValidationExtraDelay = 5;

    SmartSearchBar(const std::string& name, const STextBoxAttribute& attributes);
    ~SmartSearchBar() override;

    /** The factory's creator: the box always editable; "refresh-delay" (default 400 ms). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    /** Reads "refresh-delay" (style fallback, expression allowed) into the bar; throws
        CException for a value above 2147483647. */
    void ReadRefreshDelay(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

    int GetRefreshDelay() const { return mRefreshDelay; }
    void SetRefreshDelay(int milliseconds) { mRefreshDelay = milliseconds; }

    /** Empties the box and announces the empty search after the delay (slot "ClearSearchBar"). */
    void ClearSearchBar();

    /** Keys reaching the inner editor come here first, before the editor sees them. */
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    /** A key the bar handles (HandleKeyPress); a key that the editor passed on after the bar
        was offered it already is not handled twice. */
    bool keyPressed(const juce::KeyPress& key) final;
    /** Timer 0: the refresh announcement; timer 1: the validation hook. */
    void timerCallback(int timerId) override;
    void LayoutChildren() override;
    /** Starts the validation timer, then commits as a text box does. */
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    /** Runs when the refresh delay after the last change has passed, before the signals. */
    virtual void OnSearchRefreshed() {}
    /** Runs after Return, once a pending refresh has been announced. */
    virtual void OnSearchValidated() {}

protected:
    /** What the bar does with a key: the smart component's handling. */
    virtual bool HandleKeyPress(const juce::KeyPress& key);
    /** The committed text changed (or Escape put it back): restart the refresh timer and
        report whether the box is empty. Replaces the text box's listener notice. */
    void EncodeText() override;
    /** "ClearSearchBar". */
    bool RegisterSlotImpl(const std::string& name) override;
    void EmitIsEmpty(bool empty);
    void RestartTimer(int timerId, int interval);

    int mRefreshDelay = kDefaultRefreshDelay;
    /** The key the editor's listener offered the bar last, while the editor may pass it on. */
    std::optional<juce::KeyPress> mOfferedKey;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mSearchChanged;
    std::unique_ptr<DeclarativeUI::SignalOf<void(const std::string&)>> mSearchChangedString;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mIsEmpty;
};
} // namespace Quilvane::JuceQuilvaneLib
