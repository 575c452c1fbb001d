#include "chromaly_shared/gui/wtbrowser/WavetableBrowser.h"

#include "chromaly_shared/gui/wtbrowser/WavetableLibrary.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/ISamplesManager.h"
#include "SampleBrowser/SampleLibrary.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "stlutils.h"

#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace fs = std::filesystem;
namespace lib = WavetableLibrary;

namespace
{
constexpr const char* kWavetableBrowserSource = "chromaly_shared/gui/wtbrowser/WavetableBrowser";
constexpr const char* kLogCategory = "sample";

/** A deferred rebuild after a deletion: 0 the banks, 1 the wavetables. */
struct RebuildMessage : juce::Message
{
    explicit RebuildMessage(int kind) : mKind(kind) {}
    int mKind;
};

bool IsDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(fs::u8path(path), error);
}

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::u8path(path), error);
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent>
WavetableBrowser::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const unsigned paramId = DeclarativeUI::RequireMainParamId(element, name, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    Settings settings;
    if (const auto* samples = static_cast<ISamplesManager*>(shared.mSamplesManager))
        settings.mSampleRoot = samples->GetSamplesFolder();
    const auto required = [&](const char* attribute) {
        if (XMLUtils::FindAttributeWithFallback(attribute, element, style) == nullptr)
            throw CException(std::string("Attribute (") + attribute + ") required not defined", kWavetableBrowserSource,
                             __LINE__);
        return XMLUtils::GetExpandedAttribute(element, attribute, shared, "", style);
    };
    settings.mDefaultBank = required("default-bank");
    settings.mDefaultWavetable = required("default-wt");
    settings.mDefaultUserBank = required("default-user-bank");
    settings.mBankSubfolder = XMLUtils::GetExpandedAttribute(element, "bank-subfolder", shared, "", style);
    auto browser = std::make_unique<WavetableBrowser>(name, shared.mParamGenerator, paramId, settings);
    const DeclarativeUI::IParameterController* controller = browser->GetParamController(0);
    if (controller == nullptr || !controller->IsData())
        throw CException("WavetableBrowser : Sample path param muts be a data.", kWavetableBrowserSource, __LINE__);
    if (settings.mSampleRoot.empty())
        throw CException("WavetableBrowser : sample root folder not defined.", kWavetableBrowserSource, __LINE__);
    return browser;
}

WavetableBrowser::WavetableBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   unsigned paramId, Settings settings)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0), ISmartComponentListener(name),
      mSettings(std::move(settings))
{
    mCurrentGroup = mBrowsedGroup = Factory();
    mCurrentBank = mBrowsedBank = mSettings.mDefaultBank;
    mCurrentWavetable = mSettings.mDefaultWavetable;
}

WavetableBrowser::~WavetableBrowser()
{
    for (DeclarativeUI::SmartComponent* button : {mCloseButton, mImportFolderButton, mImportFileButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

std::string WavetableBrowser::Factory() const
{
    return lib::GroupPath(lib::kFactory, mSettings.mBankSubfolder);
}

std::string WavetableBrowser::User() const
{
    return lib::GroupPath(lib::kUser, mSettings.mBankSubfolder);
}

// ---------------------------------------------------------------------------
// Wiring

void WavetableBrowser::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    mBankList = dynamic_cast<WavetableBankList*>(FindChild(name + "_BankList", true));
    if (mBankList == nullptr)
        throw CException("WavetableBrowser : couldn't find wavetable bank list component.", kWavetableBrowserSource,
                         __LINE__);
    mBankList->SetOwner(this);
    mBankList->SetDefaultUserBank(mSettings.mDefaultUserBank);
    mBankList->SetBankSubfolder(mSettings.mBankSubfolder);
    mWavetableList = dynamic_cast<WavetableList*>(FindChild(name + "_WTList", true));
    if (mWavetableList == nullptr)
        throw CException("WavetableBrowser : couldn't find wavetable list component.", kWavetableBrowserSource,
                         __LINE__);
    mWavetableList->SetOwner(this);
    mWavetableList->SetDefaultItemName(mSettings.mDefaultWavetable);
    const std::pair<const char*, DeclarativeUI::SmartComponent**> buttons[] = {
        {"_Close", &mCloseButton}, {"_ImportFolder", &mImportFolderButton}, {"_ImportFile", &mImportFileButton}};
    const char* missing[] = {"WavetableBrowser : couldn't find close button.",
                             "WavetableBrowser : couldn't find import folder button.",
                             "WavetableBrowser : couldn't find import file button."};
    for (std::size_t i = 0; i < 3; ++i)
    {
        auto* button = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(name + buttons[i].first, true));
        if (button == nullptr)
            throw CException(missing[i], kWavetableBrowserSource, __LINE__);
        *buttons[i].second = button;
        button->AddListener(this);
    }
}

void WavetableBrowser::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SmartComponent::InitAfterAllGUILoaded(shared);
    UpdateViewFromModel(0);
    const auto found = shared.mComponents.find("MessagePopup");
    mMessagePopup = found != shared.mComponents.end() ? dynamic_cast<IMessagePopup*>(found->second) : nullptr;
    for (WTBrowserList* list : {static_cast<WTBrowserList*>(mBankList), static_cast<WTBrowserList*>(mWavetableList)})
        if (list != nullptr)
            list->SetMessagePopup(mMessagePopup);
}

// ---------------------------------------------------------------------------
// The parameter

void WavetableBrowser::UpdateViewFromModel(int index)
{
    if (index != 0)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    std::string value = controller != nullptr ? controller->GetDataAsString() : std::string();
    value = value.substr(0, std::min(value.find('\0'), value.size()));
    mCurrentIsDefault = value.empty();
    if (value.empty())
    {
        mCurrentGroup = Factory();
        mCurrentBank = mSettings.mDefaultBank;
        mCurrentWavetable = mSettings.mDefaultWavetable;
    }
    else
    {
        const lib::Location location =
            lib::Decompose(value, mSettings.mSampleRoot, mSettings.mBankSubfolder, mSettings.mDefaultBank);
        mCurrentGroup = location.mGroup;
        mCurrentBank = location.mBank;
        mCurrentWavetable = location.mWavetable;
    }
    mBrowsedGroup = mCurrentGroup;
    mBrowsedBank = mCurrentBank;
    RefreshLists(false, false);
    if (mWTNameChanged)
        (*mWTNameChanged)(mCurrentWavetable.empty() ? std::string("Empty")
                                                    : fs::u8path(mCurrentWavetable).stem().u8string());
    if (mBankChanged)
        (*mBankChanged)(mCurrentBank);
}

void WavetableBrowser::WriteValue(const std::string& value)
{
    DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const std::string cut = value.substr(0, lib::kMaxValueSize);
    controller->SetData(cut, true);
    // The model may not answer its own writes: the view follows at once.
    UpdateViewFromModel(0);
}

void WavetableBrowser::RefreshLists(bool rescanBanks, bool rescanWavetables)
{
    const bool factory = mBrowsedGroup == Factory();
    if (mImportFileButton != nullptr)
        mImportFileButton->setEnabled(!factory);
    if (mBankList != nullptr)
    {
        mBankList->SetFolder(mSettings.mSampleRoot, rescanBanks, true, false);
        mBankList->SelectItemByName(mBrowsedBank);
    }
    if (mWavetableList != nullptr)
    {
        const bool withDefault =
            mBrowsedBank == mSettings.mDefaultBank && !mSettings.mDefaultWavetable.empty() && factory;
        mWavetableList->SetFolder(mSettings.mSampleRoot + "/" + mBrowsedGroup + "/" + mBrowsedBank, rescanWavetables,
                                  factory, withDefault);
        const bool current = mBrowsedGroup == mCurrentGroup && mBrowsedBank == mCurrentBank;
        mWavetableList->SelectItemByName(current ? mCurrentWavetable : std::string(), mCurrentIsDefault);
    }
}

// ---------------------------------------------------------------------------
// The lists' reports

void WavetableBrowser::OnBankSelected(const std::string& bankName, bool isFactory)
{
    mBrowsedBank = bankName;
    mBrowsedGroup = isFactory ? Factory() : User();
    RefreshLists(false, false);
}

void WavetableBrowser::OnWavetableSelected(const std::string& fileName, bool isDefault)
{
    WriteValue(isDefault ? std::string() : lib::Compose(mSettings.mSampleRoot, mBrowsedGroup, mBrowsedBank, fileName));
    if (!hasKeyboardFocus(false) && isShowing())
    {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
}

void WavetableBrowser::OnWavetableDeleteRequested(const std::string& fileName)
{
    const std::string target = mSettings.mSampleRoot + "/" + mBrowsedGroup + "/" + mBrowsedBank + "/" + fileName;
    // Only the user's files go; what a link points to stays.
    if (!SampleLibrary::RemoveUserSample(mSettings.mSampleRoot, target))
    {
        ShowError("Delete failed", "Cannot delete the wavetable " + fileName + ".");
        return;
    }
    postMessage(new RebuildMessage(1));
}

void WavetableBrowser::OnBankDeleteRequested(const std::string& bankName)
{
    if (!SampleLibrary::RemoveUserBank(mSettings.mSampleRoot, mSettings.mBankSubfolder, bankName))
    {
        ShowError("Delete failed", "Cannot delete the bank " + bankName + ".");
        return;
    }
    if (mBrowsedBank == bankName)
    {
        mBrowsedGroup = Factory();
        mBrowsedBank = mSettings.mDefaultBank;
    }
    // The parameter goes back to the default wavetable, so that no preset
    // keeps the name of a deleted file.
    if (mCurrentBank == bankName && mCurrentGroup == User())
        WriteValue({});
    postMessage(new RebuildMessage(0));
}

void WavetableBrowser::OnCloseRequested(const std::string&)
{
    Hide();
}

void WavetableBrowser::handleMessage(const juce::Message& message)
{
    if (const auto* rebuild = dynamic_cast<const RebuildMessage*>(&message))
    {
        if (rebuild->mKind == 0)
            mBanksPending = true;
        else
            mWavetablesPending = true;
        HandlePendingRebuilds();
    }
}

void WavetableBrowser::HandlePendingRebuilds()
{
    if (!mBanksPending && !mWavetablesPending)
        return;
    const bool banks = mBanksPending;
    const bool wavetables = mWavetablesPending;
    mBanksPending = mWavetablesPending = false;
    RefreshLists(banks, wavetables || banks);
}

// ---------------------------------------------------------------------------
// Showing, keys, buttons

void WavetableBrowser::Show()
{
    mBrowsedGroup = mCurrentGroup;
    mBrowsedBank = mCurrentBank;
    RefreshLists(true, true);
    setVisible(true);
    toFront(false);
}

void WavetableBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    setVisible(false);
}

bool WavetableBrowser::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::upKey)
        SelectRelativeWavetable(-1);
    else if (key == juce::KeyPress::downKey)
        SelectRelativeWavetable(1);
    else
        return false;
    return true;
}

void WavetableBrowser::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mCloseButton)
        Hide();
    else if (component == mImportFolderButton && mOpenFolderNavigator)
        (*mOpenFolderNavigator)();
    else if (component == mImportFileButton && mOpenFileNavigator)
        (*mOpenFileNavigator)();
}

void WavetableBrowser::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    for (DeclarativeUI::SmartComponent** button : {&mCloseButton, &mImportFolderButton, &mImportFileButton})
        if (*button == component)
            *button = nullptr;
}

void WavetableBrowser::SelectRelativeWavetable(int step)
{
    if (mBrowsedGroup != mCurrentGroup || mBrowsedBank != mCurrentBank)
    {
        mBrowsedGroup = mCurrentGroup;
        mBrowsedBank = mCurrentBank;
        RefreshLists(false, false);
    }
    if (mWavetableList == nullptr || mBankList == nullptr)
        return;
    const auto selected = mWavetableList->GetSelectedIndex();
    const auto count = static_cast<std::int64_t>(mWavetableList->GetItemCount());
    const std::int64_t target = selected + step;
    // Each chosen row is scrolled into view.
    const auto choose = [](WTBrowserList& list, std::int64_t index) {
        list.OnItemSelected(list.GetItem(std::size_t(index)));
        list.RevealItem(index);
    };
    if (target >= 0 && target < count)
    {
        if (target != selected)
            choose(*mWavetableList, target);
        return;
    }
    // Past either end: the neighbouring bank that holds wavetables, each bank tried once.
    const auto banks = static_cast<std::int64_t>(mBankList->GetItemCount());
    if (banks == 0)
        return;
    for (std::int64_t attempt = 0; attempt < banks; ++attempt)
    {
        const std::int64_t bank = mBankList->GetSelectedIndex();
        const std::int64_t next = ((bank + step) % banks + banks) % banks;
        if (next != bank)
            choose(*mBankList, next);
        if (mWavetableList->GetItemCount() > 0 || next == bank)
            break;
    }
    const auto s = mWavetableList->GetSelectedIndex();
    const auto n = static_cast<std::int64_t>(mWavetableList->GetItemCount());
    if (n == 0)
        return;
    const std::int64_t chosen = step < 0 ? ((s + n) % n + n) % n : ((s + 1) % n + n) % n;
    if (chosen != s)
        choose(*mWavetableList, chosen);
}

// ---------------------------------------------------------------------------
// Importing

std::vector<std::string> WavetableBrowser::AcceptedExtensions() const
{
    return mWavetableList != nullptr ? mWavetableList->GetExtensions()
                                     : std::vector<std::string>{".wav", ".aif", ".aiff"};
}

void WavetableBrowser::ShowError(const std::string& title, const std::string& text)
{
    CLog::LogParts(kLogCategory, CLog::kError, "WavetableBrowser: ", text);
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::kError);
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(text);
    mMessagePopup->SetButton(0, "OK", {}, true);
    mMessagePopup->Show();
}

void WavetableBrowser::ImportFolder(const std::string& path, bool refresh)
{
    const std::vector<std::string> accepted =
        mWavetableList != nullptr ? mWavetableList->GetExtensions() : std::vector<std::string>{".wav", ".aif", ".aiff"};
    const lib::FolderImport imported = lib::ImportFolder(mSettings.mSampleRoot + "/" + User(), path, accepted);
    if (!imported.mBank.empty())
    {
        mBrowsedGroup = User();
        mBrowsedBank = imported.mBank;
    }
    if (!imported.mOk)
        ShowError("Import failed", imported.mError);
    if (refresh)
        RefreshLists(true, true);
}

void WavetableBrowser::ImportFile(const std::string& path, bool refresh, bool load)
{
    // Only a regular file of a wavetable type enters the library.
    if (!IsRegularFile(path) || !lib::IsAccepted(fs::u8path(path).extension().u8string(), AcceptedExtensions()))
    {
        ShowError("Import failed", "Cannot import " + path + ": not a wavetable file.");
        return;
    }
    if (mBrowsedGroup == Factory())
    {
        mBrowsedGroup = User();
        mBrowsedBank = mSettings.mDefaultUserBank;
    }
    const std::string folder = mSettings.mSampleRoot + "/" + mBrowsedGroup + "/" + mBrowsedBank;
    std::error_code error;
    fs::create_directories(fs::u8path(folder), error);
    const std::optional<std::string> copy = error ? std::nullopt : SampleLibrary::ImportFile(path, folder);
    if (!copy)
    {
        ShowError("Import failed", "Cannot import " + path + ".");
        if (refresh)
            RefreshLists(true, true);
        return;
    }
    if (load)
        OnWavetableSelected(fs::u8path(*copy).filename().u8string(), false);
    if (refresh)
        RefreshLists(false, true);
}

void WavetableBrowser::ImportMultiple(const std::string& paths)
{
    std::vector<std::string> entries;
    stlutils::Split(paths, entries, ";", true);
    const std::vector<std::string> accepted = AcceptedExtensions();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const std::string& entry = entries[i];
        if (entry.empty())
            continue;
        if (IsDirectory(entry))
            ImportFolder(entry, false);
        else if (IsRegularFile(entry) && lib::IsAccepted(fs::u8path(entry).extension().u8string(), accepted))
            ImportFile(entry, false, i + 1 == entries.size());
    }
    RefreshLists(true, true);
}

void WavetableBrowser::LoadInSampleRoot(const std::string& bankAndFile)
{
    std::vector<std::string> parts;
    stlutils::Split(bankAndFile, parts, "/", false);
    if (parts.size() != 2)
        return;
    OnBankSelected(parts[0], true);
    OnWavetableSelected(parts[1], parts[1] == mSettings.mDefaultWavetable);
}

void WavetableBrowser::ShowLoadingFailed()
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::kError);
    mMessagePopup->SetTitle("Loading failed");
    mMessagePopup->SetMessage(
        "Failed to load wavetable.\nWavetables are .wav files that must contain 1 to 256 waves of 2048 samples each.");
    mMessagePopup->SetButton(
        0, "OK", [] { return true; }, true);
    mMessagePopup->Show();
}

// ---------------------------------------------------------------------------
// Signals and slots

bool WavetableBrowser::RegisterSignalImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "WTNameChanged" || name == "BankChanged")
    {
        // The registry keeps the first registration: the signal is made once.
        auto& signal = name == "WTNameChanged" ? mWTNameChanged : mBankChanged;
        if (!signal)
            signal = std::make_unique<SignalOf<void(const std::string&)>>();
        RegisterSignal(name, e_void_string, signal.get());
        return true;
    }
    if (name == "OpenFolderNavigator" || name == "OpenFileNavigator")
    {
        auto& signal = name == "OpenFolderNavigator" ? mOpenFolderNavigator : mOpenFileNavigator;
        if (!signal)
            signal = std::make_unique<SignalOf<void()>>();
        RegisterSignal(name, e_void_void, signal.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool WavetableBrowser::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    using Text = SlotFunction<void(const std::string&)>;
    using Void = SlotFunction<void()>;
    // Nothing a slot meets on the disk reaches the caller's loop.
    const auto guarded = [this](const std::string& what, const std::function<void()>& action) {
        try
        {
            action();
        }
        catch (const std::exception& error)
        {
            ShowError("Import failed", "Cannot import " + what + ": " + error.what());
        }
    };
    if (name == "AddFolder")
        RegisterSlot(name, e_void_string, Text([this, guarded](const std::string& path) {
                         guarded(path, [&] { ImportFolder(path, true); });
                     }));
    else if (name == "AddFile")
        RegisterSlot(name, e_void_string, Text([this, guarded](const std::string& path) {
                         guarded(path, [&] { ImportFile(path, true, true); });
                     }));
    else if (name == "AddMultipleFiles")
        RegisterSlot(name, e_void_string, Text([this, guarded](const std::string& paths) {
                         guarded(paths, [&] { ImportMultiple(paths); });
                     }));
    else if (name == "LoadInSampleRoot")
        RegisterSlot(name, e_void_string, Text([this](const std::string& text) { LoadInSampleRoot(text); }));
    else if (name == "LoadPrevious" || name == "LoadNext")
        RegisterSlot(name, e_void_void,
                     Void([this, step = name == "LoadNext" ? 1 : -1] { SelectRelativeWavetable(step); }));
    else if (name == "LoadingFailed")
        RegisterSlot(name, e_void_void, Void([this] { ShowLoadingFailed(); }));
    else if (name == "ShowBrowser")
        RegisterSlot(name, e_void_void, Void([this] { Show(); }));
    else if (name == "CloseBrowser")
        RegisterSlot(name, e_void_void, Void([this] { Hide(); }));
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
