#pragma once
// The message-popup face of the editor's popups: a title chosen by kind, a
// message, up to three buttons by index (a label, a callback that answers
// whether the popup may close, and a closing flag) and a flag that keeps the
// popup open on clicks outside its buttons. Code that finds a popup by name
// reaches it through this face, whatever widget implements it.

#include <array>
#include <functional>
#include <string>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup
{
public:
    /** Answers true when the popup may close after the click. */
    using ButtonCallback = std::function<bool()>;
    static constexpr int kButtonCount = 3;
    /** The kinds with a title of their own; any other kind is "Info". */
    enum Kind
    {
        kSave = 0,
        kDelete = 1,
        kInfo = 2,
        kError = 4,
        kWarning = 5
    };

    virtual ~IMessagePopup() = default;

    /** The popup as a component of the tree. */
    virtual juce::Component& GetComponent() = 0;
    /** The popup class's type name ("MessagePopup"). */
    virtual std::string GetTypeName() const = 0;

    /** Title by kind ("Save", "Delete", "Error", "Warning", else "Info"), an
        empty message, button 0 "Ok" and buttons 1 and 2 without label and
        hidden, each callback allowing the popup to close; clears the flag that
        lets the popup close only through a button. */
    void SetType(int kind);
    void SetTitle(const std::string& text);
    /** Sets the message; the popup fits its size to the wrapped text. */
    void SetMessage(const std::string& text);
    /** Button `index` (0 to 2; others are ignored): label, visibility, the
        click callback (empty: the popup may close) and whether a true answer
        closes the popup. */
    void SetButton(int index, const std::string& label, ButtonCallback callback, bool visible, bool closes = true);
    /** While set, a click outside the popup's buttons does not close it. */
    void SetCloseOnlyThroughButton(bool on) { mCloseOnlyThroughButton = on; }
    bool IsCloseOnlyThroughButton() const { return mCloseOnlyThroughButton; }

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShowing() const = 0;

    int GetKind() const { return mKind; }
    const std::string& GetTitleText() const { return mTitle; }
    const std::string& GetMessageText() const { return mMessage; }
    /** The button's label; empty for an index out of range. */
    const std::string& GetButtonLabel(int index) const;
    bool IsButtonVisible(int index) const;

    /** A click on button `index`: runs its callback and hides the popup when
        the callback answers true and the button closes. False for an index
        that names no visible button. */
    bool OnButtonClicked(int index);
    /** A click outside the buttons: hides the popup unless it closes only
        through a button. */
    void OnOutsideClicked();

protected:
    /** Shows the state again (texts, buttons, size). */
    virtual void UpdateContent() = 0;

private:
    struct ButtonEntry
    {
        std::string mLabel;
        ButtonCallback mCallback;
        bool mVisible = false;
        bool mCloses = true;
    };

    int mKind = kInfo;
    std::string mTitle = "Info";
    std::string mMessage;
    std::array<ButtonEntry, kButtonCount> mButtons{};
    bool mCloseOnlyThroughButton = false;
};
} // namespace Quilvane::JuceQuilvaneLib
