#pragma once
// The bank filter grids: the banks as a list of names or as a grid of bank
// pictures, bound to the browser's packs list like every filter grid. A
// right-click (or Ctrl-click) on a bank opens its menu: delete, rename or
// export the bank, import or delete its picture (one PNG per bank in the pack
// pictures folder, named after the bank). The factory banks have no menu.
// Message thread only.

#include "PresetBrowser/gui/SmartFilledComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IBrowserCore;

template <class Base>
class ISmartFilledBank : public Base
{
public:
    /** The menu's results. */
    enum MenuResult
    {
        kDeleteBank = 1,
        kRenameBank = 2,
        kExportBank = 3,
        kImportImage = 4,
        kDeleteImage = 5
    };
    static constexpr int kMaxBankNameLength = 24;
    static constexpr const char* kRenameTitle = "Please choose a new name for this bank :";

    template <class... Args>
    explicit ISmartFilledBank(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        CreateIcons();
    }
    ~ISmartFilledBank() override;

    /** The banks no menu is offered for: "Factory", the product's second factory bank and
        the preset player's factory bank. */
    static bool IsProtectedBank(const std::string& bank);

    /** A click on an item: the filter grid's click, unless the press was a popup-menu press
        (right button or Ctrl), which opens the bank's menu. */
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event);

    /** The bank's menu as it would open now; false (nothing added) without a bound list or for
        a protected bank. */
    bool BuildBankMenu(const std::string& bank, juce::PopupMenu& menu);
    /** Runs a menu result for the bank (0: nothing); `item` is the clicked item. Never throws. */
    void TakeBankMenuResult(int result, const std::string& bank, DeclarativeUI::SmartComponent* item);

    /** The picture file of a bank; empty when there is no pack pictures folder. */
    std::string GetBankImagePath(const std::string& bank) const;
    /** Replaces the bank's picture by `image`, or removes it when the image is not valid. */
    void SetBankImage(const std::string& bank, const std::string& path, const juce::Image& image);
    /** Stores the centred square of the picture file as the bank's picture; false (nothing
        changed) for a file that is no image, an empty image or no pictures folder. */
    bool ImportBankImageFile(const std::string& bank, const juce::File& file);
    /** The confirmation's "Ok": deletes the pending bank; false (the popup stays) without a
        browser controller. */
    bool DeletePendingBank();
    /** The rename popup's answer: checks the move with the browser's save rules and renames;
        a refusal is shown in the "Operation canceled" popup. Always true (the popup closes). */
    bool RenameBank(const std::string& oldName, const std::string& newName);

    const std::string& GetPendingBank() const { return mPendingBank; }

protected:
    /** After a picture was written. */
    virtual void OnBankImageChanged(const std::string& path) = 0;

    IBrowserCore* Browser() const;
    void RefreshControllerViews();

private:
    void CreateIcons();
    void ConfirmDeleteBank(const std::string& bank, DeclarativeUI::SmartComponent* item);
    void OpenRename(const std::string& bank);
    void ChooseBankImage(const std::string& bank, DeclarativeUI::SmartComponent* item);
    bool IsPopupPressOn(const juce::Component* component) const;
    /** A right press, or a press with control. */
    static bool IsPopupPress(const juce::ModifierKeys& held);

    /** Records the modifiers of the last press on an item (the click arrives without them). */
    struct PressWatcher : juce::MouseListener
    {
        void mouseDown(const juce::MouseEvent& event) override
        {
            mComponent = event.eventComponent;
            mMods = event.mods;
        }
        juce::Component::SafePointer<juce::Component> mComponent;
        juce::ModifierKeys mMods;
    };

    std::string mPendingBank;
    std::unique_ptr<juce::DrawableText> mDeleteIcon, mRenameIcon, mExportIcon, mImportImageIcon;
    /** The open "Import image" chooser, while it asks. */
    std::unique_ptr<juce::FileChooser> mImageChooser;
    PressWatcher mPressWatcher;

protected:
    void WatchItem(juce::Component& item) { item.addMouseListener(&mPressWatcher, false); }
};

/** The banks as a list of names ("smartfilledbanklist"). */
class SmartFilledBankList : public ISmartFilledBank<SmartFilledComponent>
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateSmartFilledBankList(const rapidxml::xml_node<>* element,
                                                                                    const std::string& name,
                                                                                    DeclarativeUI::SShared& shared);

    SmartFilledBankList(const std::string& name, const SFilledComponentData& data);

    void SetupItem(EditableButton& item, const std::string& name, bool selected, bool available) override;

protected:
    void OnBankImageChanged(const std::string& path) override;
};

/** The banks as a grid of their pictures ("smartfilledbankimage"). */
class SmartFilledBankImage : public ISmartFilledBank<SmartFilledWithImage>
{
public:
    static constexpr const char* kBankHelp =
        ": preset bank. Navigate through banks with Tab, Press Enter to select one or Escape to stop browsing.";

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateSmartFilledBankImage(const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::SShared& shared);

    SmartFilledBankImage(const std::string& name, const SFilledComponentData& data, int horizontalPadding,
                         int topPadding, int corner);

    /** The picture grid's item setup, then the banks' help text. */
    void SetupItem(EditableButton& item, const std::string& name, bool selected, bool available) override;

protected:
    void OnBankImageChanged(const std::string& path) override;
};

extern template class ISmartFilledBank<SmartFilledComponent>;
extern template class ISmartFilledBank<SmartFilledWithImage>;
} // namespace Quilvane::JuceQuilvaneLib
