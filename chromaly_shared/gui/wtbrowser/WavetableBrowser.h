#pragma once
// The panel in which a wavetable oscillator's wavetable is chosen: the bank
// list and the wavetable list of the library below the sample root (see
// WavetableLibrary). Choosing a wavetable writes its path into the bound
// data parameter (the default wavetable writes the empty value); every change
// of that parameter shows its bank and selects its wavetable, and tells the
// editor the names ("WTNameChanged", "BankChanged"). The panel also steps
// through the wavetables across banks, imports files and folders into the
// user's banks, deletes user wavetables and banks (asked by the lists), and
// shows an error when the engine could not load a wavetable.
//
// Children, found by the browser's name and a suffix: "_BankList",
// "_WTList", "_Close", "_ImportFolder", "_ImportFile".

#include "chromaly_shared/gui/wtbrowser/WTBrowserLists.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
class WavetableBrowser : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlled,
                         public DeclarativeUI::ISmartComponentListener,
                         public WavetableBankList::Owner,
                         public WavetableList::Owner,
                         private juce::MessageListener
{
public:
    struct Settings
    {
        std::string mSampleRoot;
        std::string mDefaultBank;
        std::string mDefaultWavetable;
        std::string mDefaultUserBank;
        std::string mBankSubfolder;
    };

    /** "wavetablebrowser": "param" (a data parameter), "default-bank",
        "default-wt", "default-user-bank", "bank-subfolder"; the sample root
        from the samples manager. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    WavetableBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId,
                     Settings settings);
    ~WavetableBrowser() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void OnBankSelected(const std::string& bankName, bool isFactory) override;
    void OnBankDeleteRequested(const std::string& bankName) override;
    void OnWavetableSelected(const std::string& fileName, bool isDefault) override;
    void OnWavetableDeleteRequested(const std::string& fileName) override;
    void OnCloseRequested(const std::string& fileName) override;

    void Show();
    void Hide();
    /** Steps to the previous (-1) or next (+1) wavetable across the banks. */
    void SelectRelativeWavetable(int step);
    /** The slots' imports; failures are shown in the message popup. */
    void ImportFolder(const std::string& path, bool refresh);
    void ImportFile(const std::string& path, bool refresh, bool load);
    void ImportMultiple(const std::string& paths);
    void LoadInSampleRoot(const std::string& bankAndFile);
    void ShowLoadingFailed();
    /** Rebuilds the deferred lists now (the message a deletion posts). */
    void HandlePendingRebuilds();

    const std::string& GetCurrentGroup() const { return mCurrentGroup; }
    const std::string& GetCurrentBank() const { return mCurrentBank; }
    const std::string& GetCurrentWavetable() const { return mCurrentWavetable; }
    const std::string& GetBrowsedGroup() const { return mBrowsedGroup; }
    const std::string& GetBrowsedBank() const { return mBrowsedBank; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void handleMessage(const juce::Message& message) override;
    void RefreshLists(bool rescanBanks, bool rescanWavetables);
    std::string Factory() const;
    std::string User() const;
    void ShowError(const std::string& title, const std::string& text);
    /** The wavetable list's extensions (the default ones without a list). */
    std::vector<std::string> AcceptedExtensions() const;
    void WriteValue(const std::string& value);

    Settings mSettings;
    std::string mCurrentGroup;
    std::string mCurrentBank;
    std::string mCurrentWavetable;
    /** The value is empty: the default entry stands for the current wavetable. */
    bool mCurrentIsDefault = true;
    std::string mBrowsedGroup;
    std::string mBrowsedBank;
    std::unique_ptr<DeclarativeUI::SignalOf<void(const std::string&)>> mWTNameChanged;
    std::unique_ptr<DeclarativeUI::SignalOf<void(const std::string&)>> mBankChanged;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mOpenFolderNavigator;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mOpenFileNavigator;
    WavetableList* mWavetableList = nullptr;
    WavetableBankList* mBankList = nullptr;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mImportFolderButton = nullptr;
    DeclarativeUI::SmartComponent* mImportFileButton = nullptr;
    IMessagePopup* mMessagePopup = nullptr;
    bool mBanksPending = false;
    bool mWavetablesPending = false;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
