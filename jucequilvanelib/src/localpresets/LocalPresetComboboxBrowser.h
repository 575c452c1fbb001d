#pragma once
// "localpresetcombobrowser": the combobox face of a local preset manager. It
// shows the current preset of one slot of the manager; a press opens a menu
// of the factory and user presets, optionally followed by "Save", "Save As"
// and one custom entry. Choosing a preset loads it into the slot; a user
// preset can be removed after a confirmation. "localpresetcombobrowser_controlled"
// takes its slot from a discrete parameter.

#include "DeclarativeUI/IViewControlled.h"
#include "actions/LocalPresetManager.h"
#include "widgets/text/ComboboxView.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;
class ITextInputPopup;
class LocalPresetPopupItem;

/** One showing of the browser's menu: it lives while the menu runs. */
struct LocalPresetMenuState
{
    juce::PopupMenu mMenu;
    std::vector<std::unique_ptr<LocalPresetPopupItem>> mItems;
    bool mRemoveRequested = false;
    juce::Font mFont;
    juce::Colour mHighlightColour;
    juce::Colour mTextColour;
    juce::Colour mHighlightedTextColour;
    int mItemHeight = 0;
};

/** The component of one preset entry of the menu. */
class LocalPresetPopupItem : public DeclarativeUI::SmartComponent
{
public:
    LocalPresetPopupItem(const std::string& text, bool deletable, bool ticked, LocalPresetMenuState& state);

    /** Creates the item and adds it to the state's menu under the id. */
    static void Add(LocalPresetMenuState& state, int id, const std::string& text, bool deletable, bool ticked);

    void paint(juce::Graphics& g) override;
    /** A press in the right part of a deletable entry asks for its removal. */
    void mouseDown(const juce::MouseEvent& event) override;

    bool IsDeletable() const { return mDeletable; }
    bool IsTicked() const { return mTicked; }

private:
    bool IsItemHighlighted() const;

    juce::Font mIconFont;
    juce::Font mFont;
    bool mDeletable;
    bool mTicked;
    juce::Colour mTextColour;
    juce::Colour mHighlightedTextColour;
    std::optional<juce::Colour> mHighlightColour;
    juce::Colour mBackgroundColour;
    LocalPresetMenuState& mState;
};

class LocalPresetComboboxBrowser : public ComboboxView, public LocalPresetManager::GuiHandler
{
public:
    /** Shows the menu and answers the chosen id (0 when dismissed). */
    using MenuRunner = std::function<int(LocalPresetMenuState& state, juce::Component& target)>;

    explicit LocalPresetComboboxBrowser(const std::string& name);
    ~LocalPresetComboboxBrowser() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    void ReadAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void OnPresetNameChanged(std::size_t slot, const std::string& name) override;

    /** Fills the state's menu; answers the ids of "Save", "Save As" and the custom entry (-1: none). */
    void BuildMenu(LocalPresetMenuState& state, int& saveId, int& saveAsId, int& customId);
    /** What a menu answer does. False when a load failed. */
    bool HandleMenuResult(int result, bool removeRequested, int saveId, int saveAsId, int customId);
    void SetMenuRunner(MenuRunner runner) { mRunMenu = std::move(runner); }

    const std::string& GetDisplayedName() const { return mDisplayedName; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    std::uint64_t GetTargetSlot() const { return mTargetSlot; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    void PaintOverlay(juce::Graphics& /*g*/) override {}
    void UpdateDisplayedName(bool slotChanged);
    void SaveWithName(const std::string& name, bool mustBeNew);

    std::uint64_t mTargetSlot = 0;

private:
    void DisplayName(const std::string& name);
    void AddPresetMenuItem(LocalPresetMenuState& state, int id, const std::string& name, bool user);
    bool RemovePendingPreset();
    void ShowManagerError();
    void Step(int delta);
    std::size_t FactoryCount() const;
    /** The place of a user preset of that name in the manager's user list. */
    std::optional<std::size_t> FindUserPreset(const std::string& name) const;

    std::string mDisplayedName;
    int mCurrentIndex = -1;
    juce::Colour mHighlightedTextColour;
    juce::Colour mHighlightColour;
    std::string mHeader;
    bool mShowPresetName = false;
    bool mShowSave = false;
    std::string mNoneText = "None";
    std::string mCustomItemText;
    bool mUseGlobal = false;
    ITextInputPopup* mTextInputPopup = nullptr;
    IMessagePopup* mTextInputShown = nullptr;
    IMessagePopup* mMessagePopup = nullptr;
    int mPendingRemoval = -1;
    std::string mMenuFolder;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mCustomItemClicked;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mGlobalPresetClicked;
    MenuRunner mRunMenu;
};

class LocalPresetComboboxBrowserControlled : public LocalPresetComboboxBrowser, public DeclarativeUI::IViewControlled
{
public:
    LocalPresetComboboxBrowserControlled(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<unsigned>& paramIds);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    void UpdateViewFromModel(int index) override;

private:
    int mTargetOffset = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
