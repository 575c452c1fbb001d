#pragma once
// The controls the popups are made of that have no widget of their own yet:
// the preset browser's combobox with its text box and menu button
// ("browsercombobox"). The popups' buttons, text boxes and progress bar are
// the GUI's Button (widgets/buttons/Button.h), TextBox (widgets/text/TextBox.h) and the
// window frame's status bar (widgets/meters/StatusBars.h).

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/text/TextBox.h"
// The popups' progress bar is the status bar of the window frame.
#include "widgets/meters/StatusBars.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI
class ButtonBase;
class IPresetManager;

/** The characters a user may type into a preset, bank, sound designer or artist text. */
extern const char* const kPresetTextCharacters;
/** The further characters that types and comments also allow. */
extern const char* const kPresetTextExtraCharacters;

/** The selector of a bank ("Packs": bank names, a new one may be typed) or of a sound
    subtype ("Types": one sub-menu per type, each ending with " + New" through which a new
    subtype of that type is typed). Its two children are a text box (name holding "text")
    and a button (name holding "button"); without such names the first text box and the
    first button among the children are taken. Message thread only. */
class BrowserCombobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    enum ItemType : std::int32_t
    {
        kTypes = 0,
        kPacks = 1,
        kNone = 2
    };
    static constexpr const char* kNewSubtypeItem = " + New";

    /** Throws std::runtime_error "The preset Browser Controller hasn't been created yet" when
        the manager has no browser controller. A null manager (a GUI built without preset
        services) gives a combobox whose menus stay empty. */
    BrowserCombobox(const std::string& name, IPresetManager* manager, bool fixedButtonWidth);
    ~BrowserCombobox() override;

    /** "browsercombobox": "item-type" ("Types", "Packs", other: none) is required (CException),
        "fixed-button-w" optional (style fallback). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** Finds the text box and the button (CException when a child named for one is of
        another type, or when either is missing). */
    void UpdateAfterChildrenLoading() override;

    /** The text box; null before the children are found. */
    TextBox* GetTextBox() const { return mTextBox; }
    ButtonBase* GetButton() const { return mButton; }
    /** Puts the text into the text box. */
    void SetText(std::string_view text) override;
    /** The text box's text. */
    std::string GetText() const override;

    ItemType GetItemType() const { return mItemType; }
    void SetItemType(ItemType type) { mItemType = type; }
    /** Refills the item list: bank names (all in sound-design mode, else the user banks) or
        the sound type names; left empty for no item type. */
    void RefreshItems();
    const std::vector<std::string>& GetItems() const { return mItems; }
    /** Every subtype of the last types menu, in menu order. */
    const std::vector<std::string>& GetSubtypeList() const { return mSubtypes; }

    /** The menu the button opens, built from the item list (refilled first). */
    juce::PopupMenu BuildMenu();
    /** What a choice of the menu does (0: nothing). */
    void ApplyMenuResult(int result);
    /** Builds and shows the menu below the combobox; the choice comes back later. */
    void OpenMenu();

    /** Commits the typed text, leaves editing, disables the editor and emits
        "TextIsEditable" with false. */
    void EndTextEntry();

    const std::string& GetCurrentType() const { return mCurrentType; }
    void SetCurrentType(const std::string& type) { mCurrentType = type; }
    const std::string& GetPreviousType() const { return mPreviousType; }
    void SetPreviousType(const std::string& type) { mPreviousType = type; }
    bool IsNewEntry() const { return mNewEntry; }
    void SetNewEntry(bool on) { mNewEntry = on; }
    std::int32_t GetSelectedIndex() const { return mSelectedIndex; }
    bool IsEllipsisMode() const { return mEllipsisMode; }

    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void enablementChanged() override;

    // Notices of its own children.
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnReturnKeyPressed(DeclarativeUI::SmartComponent* component) override;
    void OnTextEditingEnded(DeclarativeUI::SmartComponent* component, bool validated) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** The slots "SetEllipsis" and "SetNoEllipsis". */
    void SetEllipsis(bool on);

private:
    void EmitTextEditable(bool editable);
    void StartNewSubtype(const std::string& type);
    void CommitChoice(const std::string& text);
    /** Narrows (or widens) the text box by the combobox's height for the button. */
    void MakeRoomForButton(bool room);
    IPresetManager* mManager;
    TextBox* mTextBox = nullptr;
    ButtonBase* mButton = nullptr;
    bool mEllipsisMode = false;
    std::int32_t mSelectedIndex = -1;
    bool mNewEntry = false;
    std::vector<std::string> mItems;
    std::vector<std::string> mSubtypes;
    ItemType mItemType = kNone;
    std::string mCurrentType;
    std::string mPreviousType;
    bool mFixedButtonWidth = false;
    DeclarativeUI::SignalOf<void(int)> mTextIsEditable;
};

/** Registers "browsercombobox" (the window frame registers "statusbar"). */
void RegisterPopupControls(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
