#pragma once
// The message-popup face of the editor's popups: a title chosen by kind with
// its icon, a message, an optional separator and checkbox, and up to three
// buttons by index (a label, a callback that answers whether the popup may
// close, and a closing flag). A popup built from GUI XML finds its parts
// among its children by name ("<name> Title", "<name> Title Icon",
// "<name> Message", "<name> Separator", "<name> Checkbox Container",
// "<name> Checkbox", "<name> Checkbox Text", "<name> Buttons 1" to
// "<name> Buttons 3"); the texts and buttons set here are shown in them.
// Code that finds a popup by name reaches it through this face, whatever
// widget implements it.

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace juce
{
class Component;
}

namespace Quilvane::JuceQuilvaneLib
{
class ButtonBase;
class Button;
namespace DeclarativeUI
{
class SmartComponent;
}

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

    IMessagePopup() = default;
    IMessagePopup(const IMessagePopup&) = delete;
    IMessagePopup& operator=(const IMessagePopup&) = delete;

    /** The popup as a component of the tree. */
    virtual juce::Component& GetComponent() = 0;
    virtual const juce::Component& GetComponent() const = 0;
    virtual ~IMessagePopup() = default;
    /** Title and icon by kind ("Save", "Delete", "Error", "Warning", else
        "Info"), an empty message, button 0 "Ok" and buttons 1 and 2 without
        label and hidden, each callback allowing the popup to close; the
        checkbox cleared and hidden; clears the flag that lets the popup close
        only through a button. */
    virtual void Reset(int kind);
    /** Checks that the popup's name contains its type name (CException
        "Popup title must have the format "<some optional string> <type>""),
        finds its parts among its children (title and message are mandatory:
        "Missing mandatory component in IMessagePopup"), listens to its
        buttons and resets it to the information kind. */
    virtual void InitComponents();
    /** The popup class's type name ("MessagePopup", "ProgressBarPopup", ...). */
    virtual std::string GetTypeName() const = 0;

    /** Reset under its earlier name. */
    void SetType(int kind) { Reset(kind); }
    void SetTitle(const std::string& text);
    void SetTitleIcon(const std::string& glyph);
    /** Sets the message; the popup fits its height to the wrapped text. */
    void SetMessage(const std::string& text);
    /** Button `index` (0 to 2; others are ignored): label, visibility, the
        click callback (empty: the popup may close) and whether a true answer
        closes the popup. */
    void SetButton(int index, const std::string& label, ButtonCallback callback, bool visible, bool closes = true);
    /** Shows the checkbox with its text, unticked; when it is ticked, a click
        on one of `buttons` (indices) runs `action` before the button's
        callback. */
    void SetCheckbox(const std::string& text, std::function<void()> action, std::vector<int> buttons);
    /** While set, a click outside the popup's buttons does not close it. */
    void SetCloseOnlyThroughButton(bool on) { mCloseOnlyThroughButton = on; }
    bool IsCloseOnlyThroughButton() const { return mCloseOnlyThroughButton; }

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShowing() const = 0;

    int GetKind() const { return mKind; }
    const std::string& GetTitleText() const { return mTitle; }
    const std::string& GetTitleIconText() const { return mTitleIcon; }
    const std::string& GetMessageText() const { return mMessage; }
    /** The button's label; empty for an index out of range. */
    const std::string& GetButtonLabel(int index) const;
    bool IsButtonVisible(int index) const;
    /** The child of button `index`; null when the popup has none there. */
    Button* GetButtonComponent(int index) const;
    DeclarativeUI::SmartComponent* GetTitleComponent() const { return mTitleComponent; }
    DeclarativeUI::SmartComponent* GetTitleIconComponent() const { return mTitleIconComponent; }
    DeclarativeUI::SmartComponent* GetMessageComponent() const { return mMessageComponent; }
    /** The popup's height besides its message, kept by the popup's layout. */
    int GetHeightBesidesMessage() const { return mHeightBesidesMessage; }
    bool IsResizingToMessage() const { return mResizing; }

    /** A click on button `index`: runs the checkbox action when the checkbox
        is ticked and the index is one of its buttons, then the button's
        callback, and hides the popup when the callback answers true and the
        button closes. False for an index that names no visible button. */
    bool OnButtonClicked(int index);
    /** The same for a click on a component: false when it is none of the
        popup's buttons. */
    bool OnButtonClicked(const juce::Component* component);
    /** A click outside the buttons: hides the popup unless it closes only
        through a button. */
    void OnOutsideClicked();

    /** The height that `text` takes wrapped to `width` in the message font;
        0 for no text. */
    static int MessageHeight(const std::string& text, int width);

protected:
    /** Shows the state again in a popup that draws its parts itself. */
    virtual void UpdateContent() {}
    /** The popup's layout step: stores its height besides the message,
        unless the popup is being resized to a message. */
    void StoreHeightBesidesMessage();
    /** The prefix of the names of the popup's parts (empty here). */
    const std::string& GetNamePrefix() const { return mNamePrefix; }

private:
    struct ButtonEntry
    {
        std::string mLabel;
        ButtonCallback mCallback;
        bool mVisible = false;
        bool mCloses = true;
    };

    /** Shows the texts and buttons in the parts found. */
    void ApplyToComponents();
    /** Fits the popup's height to the message part's wrapped text. */
    void ResizeToMessage();

    int mKind = kInfo;
    std::string mTitle = "Info";
    std::string mTitleIcon;
    std::string mMessage;
    std::array<ButtonEntry, kButtonCount> mButtons{};
    bool mCloseOnlyThroughButton = false;

    // the parts found among the children (owned by the component tree)
    DeclarativeUI::SmartComponent* mTitleComponent = nullptr;
    DeclarativeUI::SmartComponent* mTitleIconComponent = nullptr;
    DeclarativeUI::SmartComponent* mMessageComponent = nullptr;
    DeclarativeUI::SmartComponent* mSeparator = nullptr;
    DeclarativeUI::SmartComponent* mCheckboxContainer = nullptr;
    ButtonBase* mCheckbox = nullptr;
    DeclarativeUI::SmartComponent* mCheckboxText = nullptr;
    std::array<Button*, kButtonCount> mButtonComponents{};
    std::function<void()> mCheckboxAction;
    std::vector<int> mCheckboxButtons;
    bool mResizing = false;
    int mHeightBesidesMessage = 0;
    std::string mNamePrefix;
    bool mComponentsFound = false;
    bool mAutoResize = true;
};
} // namespace Quilvane::JuceQuilvaneLib
