#pragma once
// The sample browsers ("newsamplebrowser", and "samplebrowser" of the first
// generation): the user chooses the sample or instrument a slot plays from
// the factory and user banks of the sample root, or, with the user list
// shown, from the user banks and the folders of the bank file, which the
// browser shows as a tree. Choosing writes the file's path into the slot's
// data parameter; the engine loads it from there. The browser also steps to
// the next or previous sample across banks and imports files and folders:
// samples are copied into a user bank, instruments stay where they lie (their
// folder joins the bank file). A failed delete, copy or bank-file write shows
// the loading-failed popup naming the files, and the lists show the disk.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "SampleBrowser/SampleBrowserLists.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;

class NewSampleBrowser : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::IViewControlled,
                         public SampleBankList::Owner,
                         public SampleList::Owner,
                         public juce::MessageListener
{
public:
    /** The largest path a sample parameter holds. */
    static constexpr std::size_t kMaximumPathSize = 256;

    struct Settings
    {
        std::string mRoot;
        std::string mDefaultBank;
        std::string mDefaultSample;
        std::string mDefaultUserBank;
        std::string mSubfolder;
        std::vector<unsigned> mSlots;
        int mCurrentSample = -1;
        int mCue = -1;
        int mFlags = SampleBrowserList::kSecondGeneration;
    };

    NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<unsigned>& paramIds, Settings settings);
    ~NewSampleBrowser() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFirstGeneration(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void handleMessage(const juce::Message& message) override;

    void Show();
    void Hide();

    // Bank list owner
    void OnBankSelected(const std::string& name, bool isFactory) override;
    void OnBankRemoved(const std::string& name) override;
    void FocusSampleList() override;
    // Sample list owner
    void FocusBankList() override;
    void OnSampleSelected(const std::string& path, bool isDefaultSample, std::int64_t depth) override;
    void OnSampleCued(const std::string& path, std::int64_t depth) override;
    void OnSampleDeleted(const std::string& path) override;
    void OnSampleDoubleClicked() override;

    void LoadRelative(int step);
    /** 1 shows the factory banks, 0 the user banks and registered folders. */
    void ViewFactoryBankList(int factory);
    void AddSample(const std::string& path);
    void AddSamples(const std::string& paths);
    void AddFolder(const std::string& path);
    void ClearSelection();
    void LoadInSampleRoot(const std::string& text);
    void ShowLoadingFailedPopup(const std::string& reason);

    /** Rebuilds the lists from the disk now (what the posted rebuild runs). */
    void UpdateLists(bool reloadBanks, bool reloadSamples);

    bool IsShowingFolders() const { return mShowingFolders; }
    const std::string& GetLoadedPath() const { return mLoadedPath; }
    const std::string& GetShownBank() const { return mShownBank; }
    const std::string& GetRoot() const { return mSettings.mRoot; }
    SampleBankList* GetCurrentBankList() const { return mCurrentBankList; }
    SampleList* GetSampleList() const { return mSampleList; }
    /** The slot the current-sample parameter chooses; the first without one. */
    unsigned GetCurrentSlot() const;

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    SampleBrowserList* FindList(const std::string& suffix, const char* missing) const;
    std::string ShownFolder() const;
    void WritePath(unsigned paramId, const std::string& value);
    /** Copies a sample into the shown user bank; the copy's path, or empty (popup shown). */
    std::string CopySampleToBank(const std::string& path);
    /** Registers an instrument's folder in the bank file and shows it. */
    bool RegisterFolder(const std::string& folder);
    void SwitchToFolders(const std::string& folder);
    void PostRebuild(int kind);

    Settings mSettings;
    std::string mShownBank;
    bool mShownFactory = true;
    std::string mLoadedPath;
    std::string mLoadedFolder;
    bool mShowingFolders = false;
    bool mUpdatingFromParameter = false;

    SampleBankList* mFactoryBankList = nullptr;
    SampleBankList* mUserBankList = nullptr;
    SampleBankList* mCurrentBankList = nullptr;
    SampleList* mSampleList = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mButtons;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mImportFolderButton = nullptr;
    DeclarativeUI::SmartComponent* mImportSampleButton = nullptr;
    IMessagePopup* mPopup = nullptr;

    DeclarativeUI::SignalOf<void(const std::string&)> mFileNameChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mSamplePathChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mRemovedSample;
    DeclarativeUI::SignalOf<void(const std::string&)> mRemovedFolder;
    DeclarativeUI::SignalOf<void()> mOpenFileNavigator;
    DeclarativeUI::SignalOf<void()> mOpenFolderNavigator;
    DeclarativeUI::SignalOf<void()> mSampleDoubleClicked;
    DeclarativeUI::SignalOf<void(int)> mSwitchedToFactoryBankList;
};
} // namespace Quilvane::JuceQuilvaneLib
