#pragma once
// A drop-down list bound to one discrete parameter ("combobox"): its entries
// are the parameter's value texts. The closed box shows the current value's
// text; a click opens a list, and choosing an entry writes the value as one
// host edit. Entries can be reordered, left out, disabled, renamed, grouped in
// sub-menus and shown as icon items; an optional two-valued parameter is a
// tickable entry at the end.

#include "DeclarativeUI/IHidesTooltipOnClick.h"
#include "DeclarativeUI/IViewControlled.h"
#include "Midi/MidiLearnBinding.h"
#include "widgets/text/ComboboxView.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IMidiAssignmentLayout;
struct ParametersAttributes;
} // namespace DeclarativeUI

/** A sub-menu of a combobox's list: its title and display positions. */
struct ComboboxSubMenu
{
    std::string mTitle;
    std::vector<int> mEntries;
    bool mEnabled = true;
};

class Combobox : public ComboboxView, public DeclarativeUI::IViewControlled, public DeclarativeUI::IHidesTooltipOnClick
{
public:
    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<unsigned>& paramIds);
    ~Combobox() override;

    /** Throws CException when the parameter is unknown or not discrete, or an
        attribute is malformed. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                        DeclarativeUI::SShared& shared);
    /** Reads the combobox's attributes (the list's order, exclusions,
        disabled and renamed entries, sub-menus, header, icons). */
    void SetComboboxAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

    void ResetDisplayOrder();
    /** The list shows these value indices, in this order. */
    void SetDisplayOrder(const std::vector<int>& order);
    /** Builds the list and shows it; the choice is applied when it closes. */
    void RebuildItems();
    /** Shows the list as RebuildItems does; `closed` hears, after the choice was applied,
        whether an entry was picked. */
    void ShowList(std::function<void(bool picked)> closed);
    /** false: a click opens no list (its owner opens it with ShowList). */
    void SetShowPopup(bool show) { mShowPopup = show; }
    /** The main parameter's value texts, in value order. */
    std::vector<std::string> GetValueTexts() const { return TextArray(); }
    /** The value text of the displayed position; empty for none. */
    std::string GetDisplayedValueText() const;
    /** The list as it would be shown now (ids from 1; 0 is no choice). */
    std::unique_ptr<juce::PopupMenu> BuildMenu();
    /** Applies the list's result (0: dismissed). */
    void ApplyMenuResult(int result);
    /** The value index of the displayed position; -1 for none. */
    int GetParamIdxDisplayed() const;
    int GetDisplayValue() const { return mDisplayValue; }
    /** "old,new;old,new": the closed box shows new for the value text old. */
    void AddMainViewReplacementText(const std::string& text);
    /** Writes the value of the displayed position (one host edit). */
    virtual void ApplyDisplayedValue();
    /** Shows the current value's text. */
    virtual void UpdateTextValue();
    void UpdateViewFromModel(int index) override;

    const std::vector<int>& GetDisplayToParam() const { return mDisplayToParam; }
    const std::vector<int>& GetParamToDisplay() const { return mParamToDisplay; }
    std::size_t GetNbMainItems() const { return mNbMainItems; }
    int GetNbDisplayed() const { return mNbDisplayed; }
    const std::vector<bool>& GetDisabledItems() const { return mDisabledItems; }
    /** Marks a value index as offered disabled in the list (nothing past the flags). */
    void SetItemDisabled(std::size_t index, bool disabled)
    {
        if (index < mDisabledItems.size())
            mDisabledItems[index] = disabled;
    }
    const std::vector<ComboboxSubMenu>& GetSubMenus() const { return mSubMenus; }
    bool HasAdditionalParam() const { return mHasAdditionalParam; }
    /** Called with each list before it is shown (tests and tools watch it). */
    void SetMenuObserver(std::function<void(juce::PopupMenu&)> observer) { mMenuObserver = std::move(observer); }

    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& event) override;
    /** The click was reported at the press. */
    void mouseUp(const juce::MouseEvent& event) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** One learn record per bound parameter, registered with the builder's
        assignment manager (nothing without one). */
    void InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager);
    /** An entry bound to another parameter (a block switch, a link) takes its learn record along. */
    void UpdateMapping(std::size_t index, int paramId) override;
    MidiLearnBinding& GetMidiLearn() { return mMidiLearn; }

protected:
    /** "SwitchIdx", "ClickOnItem", "ClickOnItemString", "DiscreteParameterValueChanged"
        and "ParameterValueChangedWithParamId". */
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    /** The parameter's learn overlay, in the shape of the background image
        when there is one; nothing outside MIDI learn. */
    void PaintOverlay(juce::Graphics& g) override;
    MidiLearnBinding mMidiLearn;

    DeclarativeUI::IParameterController* Controller() const { return GetParamController(0); }
    /** The main parameter's value texts. */
    std::vector<std::string> TextArray() const;
    int ValueCount() const { return static_cast<int>(TextArray().size()); }
    /** The normalised value of a value index: i / (n - 1), 0 when n = 1. */
    float IndexValue(int index) const;
    /** Emits "ParameterValueChangedWithParamId" when it exists. */
    void EmitValueWithId(float value);
    void EmitClickOnItem();
    /** Emits "ClickOnItem" with the value index when it exists. */
    void EmitClickOnItemIndex(int index);
    /** The value indices a positions text ("2_0-1") lists; throws CException
        with `origin` for a malformed one. */
    std::vector<int> ReadPositions(const std::string& text, const char* origin) const;
    void AddSubMenu(const std::string& title, const std::string& positions);

    int mDisplayValue = 0;
    bool mHeader = true;
    bool mUsesIcon = false;
    juce::Colour mBgActiveColour{kUnsetColour};
    int mItemHeight = -1;
    bool mUpdateSelectedText = true;
    bool mForceNotifyParam = false;
    bool mAlignPopupRight = false;
    std::vector<int> mParamToDisplay;
    std::vector<int> mDisplayToParam;
    int mNbDisplayed = 0;
    std::size_t mNbMainItems = 0;
    bool mHasAdditionalParam = false;
    std::vector<bool> mDisabledItems;
    std::unordered_map<int, std::string> mItemTexts;
    std::unordered_map<std::string, std::string> mRenamedElements;
    std::string mHeaderName;
    bool mShowPopup = true;
    float mItemHeightRatio = 1.0f;
    std::vector<ComboboxSubMenu> mSubMenus;

private:
    struct ComboSignals;
    std::unique_ptr<ComboSignals> mSignals;
    std::function<void(juce::PopupMenu&)> mMenuObserver;
    /** The icon items of the list being shown (the list does not own them). */
    std::vector<std::unique_ptr<ComboboxIconItem>> mIconItems;
    /** The id of the additional parameter's entry in the list last built; 0 without. */
    int mAdditionalItemId = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
