#include "SampleBrowser/NewSampleBrowser.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Preset/ISamplesManager.h"
#include "SampleBrowser/SampleLibrary.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "stlutils.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
namespace sbfs = std::filesystem;

constexpr const char* kBrowserLogCategory = "sample";

/** What the browser posts to itself: the lists are rebuilt after the
    handler that changed the disk has returned. */
struct RebuildMessage : juce::Message
{
    explicit RebuildMessage(int kind) : mKind(kind) {}
    /** 0: the banks changed on the disk, 1: the samples. */
    int mKind;
};

std::string ParentFolderOf(const std::string& path)
{
    return sbfs::path(path).parent_path().string();
}

/** Whether `path` lies in `folder` or below it, compared as texts by components. */
bool IsPathInside(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

std::string RequiredBrowserAttribute(const Node* element, const char* name, const Node* style,
                                     DeclarativeUI::SShared& shared)
{
    if (XMLUtils::FindAttributeWithFallback(name, element, style) == nullptr)
        QUILVANE_THROW(std::string("Attribute (") + name + ") required not defined");
    return XMLUtils::GetExpandedAttribute(element, name, shared, "", style);
}

std::unique_ptr<DeclarativeUI::SmartComponent> CreateBrowser(const Node* element, const std::string& name,
                                                             DeclarativeUI::SShared& shared, int flags)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    NewSampleBrowser::Settings settings;
    settings.mFlags = flags;
    std::vector<unsigned> ids;
    for (std::size_t i = 0; i < declared.mParamIds.size(); ++i)
    {
        const auto id = static_cast<unsigned>(declared.mParamIds[i]);
        const std::string& title = declared.mParamTitles[i];
        ids.push_back(id);
        if (title.rfind("sample-path", 0) == 0)
            settings.mSlots.push_back(id);
        else if (title == "current-sample")
            settings.mCurrentSample = static_cast<int>(id);
        else if (title == "cue-sample-path")
            settings.mCue = static_cast<int>(id);
    }
    if (ids.empty() && declared.mMainParamId != DeclarativeUI::kNoParamId)
    {
        ids.push_back(static_cast<unsigned>(declared.mMainParamId));
        settings.mSlots.push_back(static_cast<unsigned>(declared.mMainParamId));
    }
    std::sort(settings.mSlots.begin(), settings.mSlots.end());
    if (const auto* samples = static_cast<ISamplesManager*>(shared.mSamplesManager))
        settings.mRoot = samples->GetSamplesFolder();
    while (settings.mRoot.size() > 1 && settings.mRoot.back() == '/')
        settings.mRoot.pop_back();
    settings.mDefaultBank = RequiredBrowserAttribute(element, "default-bank", style, shared);
    settings.mDefaultSample = RequiredBrowserAttribute(element, "default-sample", style, shared);
    settings.mDefaultUserBank = RequiredBrowserAttribute(element, "default-user-bank", style, shared);
    settings.mSubfolder = XMLUtils::GetExpandedAttribute(element, "bank-subfolder", shared, "", style);
    if (settings.mSlots.empty())
        QUILVANE_THROW("SampleBrowser : a sample-path parameter is required.");
    return std::make_unique<NewSampleBrowser>(name, shared.mParamGenerator, ids, std::move(settings));
}
} // namespace

NewSampleBrowser::NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<unsigned>& paramIds, Settings settings)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), IViewControlled(generator, paramIds, this, 0),
      mSettings(std::move(settings))
{
    if (mSettings.mCurrentSample != DeclarativeUI::kNoParamId)
    {
        const DeclarativeUI::IParameterController* current =
            GetParamControllerById(static_cast<unsigned>(mSettings.mCurrentSample));
        if (current == nullptr || current->GetNbDiscreteValues() != static_cast<int>(mSettings.mSlots.size()))
            QUILVANE_THROW("SampleBrowser : Invalid correspondance between current slot discrete values and nb of "
                           "samples.");
    }
    for (const unsigned slot : mSettings.mSlots)
    {
        const DeclarativeUI::IParameterController* controller = GetParamControllerById(slot);
        if (controller == nullptr || !controller->IsData())
            QUILVANE_THROW("SampleBrowser : Sample path param must be a data.");
    }
    if (mSettings.mRoot.empty())
        QUILVANE_THROW("SampleBrowser : sample root folder not defined.");
    setWantsKeyboardFocus(true);
}

NewSampleBrowser::~NewSampleBrowser()
{
    for (DeclarativeUI::SmartComponent* button : {mCloseButton, mImportFolderButton, mImportSampleButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> NewSampleBrowser::Create(const Node* element, const std::string& name,
                                                                        DeclarativeUI::SShared& shared)
{
    return CreateBrowser(element, name, shared, SampleBrowserList::kSecondGeneration);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
NewSampleBrowser::CreateFirstGeneration(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateBrowser(element, name, shared, SampleBrowserList::kFirstGeneration);
}

SampleBrowserList* NewSampleBrowser::FindList(const std::string& suffix, const char* missing) const
{
    auto* found = dynamic_cast<SampleBrowserList*>(
        const_cast<NewSampleBrowser*>(this)->FindChild(SmartComponent::GetName() + suffix, true));
    if (found == nullptr && missing != nullptr)
        QUILVANE_THROW(missing);
    return found;
}

void NewSampleBrowser::UpdateAfterChildrenLoading()
{
    const bool first = (mSettings.mFlags & SampleBrowserList::kFirstGeneration) != 0;
    if (first)
    {
        // The first generation has one list with every bank.
        mFactoryBankList = dynamic_cast<SampleBankList*>(
            FindList("_BankList", "SampleBrowser : couldn't find sample bank list component."));
        if (mFactoryBankList == nullptr)
            QUILVANE_THROW("SampleBrowser : couldn't find sample bank list component.");
        mFactoryBankList->SetOwner(this, SampleBankList::Kind::kAll, mSettings.mDefaultUserBank, mSettings.mSubfolder);
    }
    else
    {
        mFactoryBankList = dynamic_cast<SampleBankList*>(FindList("_FactoryBankList", nullptr));
        if (mFactoryBankList == nullptr)
            QUILVANE_THROW("SampleBrowser : couldn't find sample factory bank list component.");
        mUserBankList = dynamic_cast<SampleBankList*>(FindList("_UserBankList", nullptr));
        if (mUserBankList == nullptr)
            QUILVANE_THROW("SampleBrowser : couldn't find sample user bank list component.");
        mFactoryBankList->SetOwner(this, SampleBankList::Kind::kFactory, mSettings.mDefaultUserBank,
                                   mSettings.mSubfolder);
        mUserBankList->SetOwner(this, SampleBankList::Kind::kUser, mSettings.mDefaultUserBank, mSettings.mSubfolder);
        mUserBankList->SetFolderMode(true);
        mUserBankList->SetShown(false);
    }
    mSampleList = dynamic_cast<SampleList*>(FindList("_SampleList", nullptr));
    if (mSampleList == nullptr)
        QUILVANE_THROW("SampleBrowser : couldn't find sample list component.");
    mSampleList->SetOwner(this, mSettings.mDefaultSample);
    const std::pair<const char*, DeclarativeUI::SmartComponent**> buttons[] = {
        {"_Close", &mCloseButton}, {"_ImportFolder", &mImportFolderButton}, {"_ImportSample", &mImportSampleButton}};
    for (const auto& [suffix, button] : buttons)
    {
        *button = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(SmartComponent::GetName() + suffix, true));
        if (*button == nullptr)
            QUILVANE_THROW(std::string("SampleBrowser : couldn't find ") +
                           (button == &mCloseButton ? "close button."
                                                    : (button == &mImportFolderButton ? "import folder button."
                                                                                      : "import sample button.")));
        (*button)->AddListener(this);
    }
    mCurrentBankList = mFactoryBankList;
}

void NewSampleBrowser::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    const auto found = shared.mComponents.find("MessagePopup");
    mPopup = found != shared.mComponents.end() ? dynamic_cast<IMessagePopup*>(found->second) : nullptr;
    if (mPopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
    UpdateViewFromModel(GetParamIdxFromId(GetCurrentSlot()));
}

unsigned NewSampleBrowser::GetCurrentSlot() const
{
    std::size_t slot = 0;
    if (mSettings.mCurrentSample != DeclarativeUI::kNoParamId)
        if (const auto* current = GetParamControllerById(static_cast<unsigned>(mSettings.mCurrentSample)))
            slot = static_cast<std::size_t>(current->GetDiscreteIndex());
    return mSettings.mSlots[std::min(slot, mSettings.mSlots.size() - 1)];
}

// ---------------------------------------------------------------- parameters

void NewSampleBrowser::UpdateViewFromModel(int index)
{
    if (index < 0)
        return;
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(index));
    if (static_cast<int>(id) == mSettings.mCurrentSample)
    {
        mUpdatingFromParameter = true;
        UpdateViewFromModel(GetParamIdxFromId(GetCurrentSlot()));
        mUpdatingFromParameter = false;
        return;
    }
    if (id != GetCurrentSlot())
        return;
    const DeclarativeUI::IParameterController* controller = GetParamControllerById(id);
    std::string text = controller != nullptr ? controller->GetDataAsString() : std::string();
    text = text.substr(0, text.find('\0'));
    mLoadedPath = text;
    mLoadedFolder = text.empty() ? std::string() : ParentFolderOf(text);
    UpdateLists(false, false);
    mFileNameChanged(text.empty() ? std::string("Empty") : sbfs::path(text).stem().string());
    if (!text.empty())
        mSamplePathChanged(text);
}

void NewSampleBrowser::WritePath(unsigned paramId, const std::string& value)
{
    if (value.size() > kMaximumPathSize)
    {
        CLog::LogParts(kBrowserLogCategory, CLog::kError, "The selected sample path is too long to be loaded. (", value,
                       ").");
        ShowLoadingFailedPopup("Sample path is too long.");
        return;
    }
    DeclarativeUI::IParameterController* controller = GetParamControllerById(paramId);
    if (controller == nullptr)
        return;
    controller->SetData(value, true);
    // The model tells the parameter's other views; this one shows the value itself.
    UpdateViewFromModel(GetParamIdxFromId(paramId));
}

void NewSampleBrowser::OnSampleSelected(const std::string& path, bool isDefaultSample, std::int64_t /*depth*/)
{
    WritePath(GetCurrentSlot(), isDefaultSample ? std::string() : path);
}

void NewSampleBrowser::OnSampleCued(const std::string& path, std::int64_t /*depth*/)
{
    if (mSettings.mCue != DeclarativeUI::kNoParamId)
        WritePath(static_cast<unsigned>(mSettings.mCue), path);
}

// ---------------------------------------------------------------- lists

std::string NewSampleBrowser::ShownFolder() const
{
    if (mShowingFolders)
        return mShownBank;
    const std::string bank = mShownBank.empty() ? mSettings.mDefaultBank : mShownBank;
    return SampleLibrary::BankFolder(mSettings.mRoot, mSettings.mSubfolder, {bank, mShownFactory, false});
}

void NewSampleBrowser::UpdateLists(bool reloadBanks, bool reloadSamples)
{
    try
    {
        if (mCurrentBankList != nullptr)
        {
            mCurrentBankList->ShowFolder(mSettings.mRoot, reloadBanks, mShownFactory, false);
            const std::string bank = mShownBank.empty() && !mShowingFolders ? mSettings.mDefaultBank : mShownBank;
            mCurrentBankList->MarkItem(bank, false);
        }
        if (mSampleList == nullptr)
            return;
        const std::string folder = ShownFolder();
        if (folder.empty())
        {
            mSampleList->ShowFolder({}, reloadSamples, false, false);
            return;
        }
        const bool withDefault = !mShowingFolders && mShownFactory &&
                                 (mShownBank.empty() || mShownBank == mSettings.mDefaultBank) &&
                                 !mSettings.mDefaultSample.empty();
        mSampleList->ShowFolder(folder, reloadSamples, mShownFactory && !mShowingFolders, withDefault);
        if (mLoadedPath.empty() ? withDefault : (mLoadedFolder == folder || IsPathInside(mLoadedPath, folder)))
            mSampleList->MarkItem(mLoadedPath.empty() ? mSettings.mDefaultSample : mLoadedPath, false);
        else
            mSampleList->SetIndex(-1, true);
    }
    catch (const std::exception& error)
    {
        // The lists keep what they listed.
        CLog::LogParts(kBrowserLogCategory, CLog::kError, "Cannot list the samples of ", mSettings.mRoot, ": ",
                       error.what());
    }
}

void NewSampleBrowser::OnBankSelected(const std::string& name, bool isFactory)
{
    mShownBank = name;
    mShownFactory = isFactory;
    UpdateLists(false, false);
}

void NewSampleBrowser::ViewFactoryBankList(int factory)
{
    if (mUserBankList == nullptr)
        return;
    const bool folders = factory == 0;
    if (folders == mShowingFolders && mCurrentBankList != nullptr)
        return;
    mShowingFolders = folders;
    mSampleList->mExplorerIcons = folders;
    mCurrentBankList = folders ? mUserBankList : mFactoryBankList;
    mFactoryBankList->SetShown(!folders);
    mUserBankList->SetShown(folders);
    mShownFactory = !folders;
    mShownBank = folders ? std::string() : mSettings.mDefaultBank;
    if (folders && mUserBankList->GetRowCount() > 0)
        mShownBank = mUserBankList->GetRow(0)->GetPath();
    UpdateLists(true, true);
    if (folders && mShownBank.empty() && mUserBankList->GetRowCount() > 0)
    {
        mShownBank = mUserBankList->GetRow(0)->GetPath();
        UpdateLists(false, true);
    }
    mSwitchedToFactoryBankList(folders ? 0 : 1);
}

void NewSampleBrowser::SwitchToFolders(const std::string& folder)
{
    if (!mShowingFolders)
        ViewFactoryBankList(0);
    mShownBank = folder;
    mShownFactory = false;
    UpdateLists(true, true);
}

void NewSampleBrowser::LoadRelative(int step)
{
    if (mCurrentBankList == nullptr || mSampleList == nullptr || mCurrentBankList->GetRowCount() == 0)
        return;
    // Every bank's samples, in the bank list's order; where the samples are
    // listed as a folder tree, those of its sub-folders too, in the tree's
    // order: the arrows step into the folders (free instruments come one
    // folder each).
    const bool tree = dynamic_cast<const SampleFolderExplorer*>(mSampleList) != nullptr;
    std::vector<std::vector<std::string>> banks;
    for (std::size_t i = 0; i < mCurrentBankList->GetRowCount(); ++i)
    {
        const SampleBrowserItem& row = *mCurrentBankList->GetRow(i);
        const std::string folder = mShowingFolders ? row.GetPath()
                                                   : SampleLibrary::BankFolder(mSettings.mRoot, mSettings.mSubfolder,
                                                                               {row.GetPath(), row.IsFactory(), false});
        banks.push_back(tree ? SampleLibrary::ListSamplesInTree(folder, mSampleList->mAcceptedExtensions, folder)
                             : SampleLibrary::ListSamples(folder, mSampleList->mAcceptedExtensions, folder));
    }
    const std::string next = SampleLibrary::StepSample(banks, mLoadedPath, step);
    if (next.empty())
        return;
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (std::find(banks[i].begin(), banks[i].end(), next) != banks[i].end())
        {
            const SampleBrowserItem& row = *mCurrentBankList->GetRow(i);
            mShownBank = row.GetPath();
            mShownFactory = row.IsFactory();
            break;
        }
    OnSampleSelected(next, false, 0);
}

void NewSampleBrowser::FocusSampleList()
{
    if (mSampleList != nullptr && mSampleList->isShowing())
        mSampleList->grabKeyboardFocus();
}

void NewSampleBrowser::FocusBankList()
{
    if (mCurrentBankList != nullptr && mCurrentBankList->isShowing())
        mCurrentBankList->grabKeyboardFocus();
}

void NewSampleBrowser::OnSampleDoubleClicked()
{
    Hide();
    mSampleDoubleClicked();
}

// ---------------------------------------------------------------- disk changes

void NewSampleBrowser::ShowLoadingFailedPopup(const std::string& reason)
{
    if (mPopup == nullptr)
        return;
    mPopup->Reset(IMessagePopup::kError);
    mPopup->SetTitle("Loading failed");
    mPopup->SetMessage(reason.empty() ? std::string("Failed to load sample") + "."
                                      : std::string("Failed to load sample") + ": " + reason);
    mPopup->SetButton(0, "Ok", {}, true);
    mPopup->Show();
}

void NewSampleBrowser::PostRebuild(int kind)
{
    postMessage(new RebuildMessage(kind));
}

void NewSampleBrowser::handleMessage(const juce::Message& message)
{
    if (const auto* rebuild = dynamic_cast<const RebuildMessage*>(&message))
        UpdateLists(rebuild->mKind == 0, true);
}

void NewSampleBrowser::OnSampleDeleted(const std::string& path)
{
    if (path.empty())
        return;
    if (mShowingFolders)
    {
        // Folder mode never deletes from the disk: a registered folder only
        // leaves the bank file.
        OnBankRemoved(path);
        return;
    }
    if (!SampleLibrary::RemoveUserSample(mSettings.mRoot, path))
        ShowLoadingFailedPopup("Cannot delete " + path + ".");
    else
        mRemovedSample(path);
    PostRebuild(1);
}

void NewSampleBrowser::OnBankRemoved(const std::string& name)
{
    if (mShowingFolders)
    {
        const std::vector<std::string> registered = SampleLibrary::ReadBankFile(mSettings.mRoot);
        if (std::find(registered.begin(), registered.end(), name) == registered.end())
            return;
        if (!SampleLibrary::RemoveBankFolder(mSettings.mRoot, name))
            ShowLoadingFailedPopup("Cannot write " + mSettings.mRoot + "/" + SampleLibrary::kBankFileName + ".");
        else
        {
            mRemovedFolder(name);
            if (mShownBank == name || IsPathInside(mShownBank, name))
                mShownBank.clear();
        }
        PostRebuild(0);
        return;
    }
    const std::string folder = SampleLibrary::BankFolder(mSettings.mRoot, mSettings.mSubfolder, {name, false, false});
    if (!SampleLibrary::RemoveUserBank(mSettings.mRoot, mSettings.mSubfolder, name))
        ShowLoadingFailedPopup("Cannot delete " + folder + ".");
    else
    {
        if (mShownBank == name && !mShownFactory)
        {
            mShownBank = mSettings.mDefaultBank;
            mShownFactory = true;
        }
        mRemovedFolder(folder);
    }
    PostRebuild(0);
}

std::string NewSampleBrowser::CopySampleToBank(const std::string& path)
{
    // Imports go into a user bank: the shown one, else the default user bank.
    std::string folder;
    if (mShowingFolders && !mShownBank.empty())
        folder = mShownBank;
    else
    {
        const std::string bank = !mShownFactory && !mShownBank.empty() ? mShownBank : mSettings.mDefaultUserBank;
        folder = SampleLibrary::BankFolder(mSettings.mRoot, mSettings.mSubfolder, {bank, false, false});
        if (mShownFactory)
        {
            mShownFactory = false;
            mShownBank = bank;
        }
    }
    std::error_code error;
    sbfs::create_directories(folder, error);
    if (error)
        CLog::LogParts(kBrowserLogCategory, CLog::kError, "Cannot create directory ", folder, ": ", error.message());
    const std::optional<std::string> copy = SampleLibrary::ImportFile(path, folder);
    if (!copy)
    {
        ShowLoadingFailedPopup("Cannot copy " + path + " to " + folder + ".");
        return {};
    }
    return *copy;
}

bool NewSampleBrowser::RegisterFolder(const std::string& folder)
{
    if (!SampleLibrary::AddBankFolder(mSettings.mRoot, folder))
    {
        ShowLoadingFailedPopup("Cannot write " + mSettings.mRoot + "/" + SampleLibrary::kBankFileName + " with " +
                               folder + ".");
        UpdateLists(true, true);
        return false;
    }
    SwitchToFolders(folder);
    return true;
}

void NewSampleBrowser::AddSample(const std::string& path)
{
    if (path.empty())
        return;
    if (mSampleList != nullptr && mSampleList->IsInstrumentList())
    {
        // An instrument stays beside its samples: its folder joins the bank
        // file and the file loads where it lies.
        if (RegisterFolder(ParentFolderOf(path)))
            OnSampleSelected(path, false, 0);
        return;
    }
    const std::string copy = CopySampleToBank(path);
    UpdateLists(false, true);
    if (!copy.empty())
        OnSampleSelected(copy, false, 0);
}

void NewSampleBrowser::AddSamples(const std::string& paths)
{
    std::vector<std::string> parts;
    stlutils::Split(paths, parts, ";", false);
    if (parts.size() == 1)
    {
        AddSample(parts.front());
        return;
    }
    for (const std::string& part : parts)
    {
        if (mSampleList != nullptr && mSampleList->IsInstrumentList())
            RegisterFolder(ParentFolderOf(part));
        else
            CopySampleToBank(part);
    }
    UpdateLists(false, true);
}

void NewSampleBrowser::AddFolder(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !sbfs::is_directory(path, error))
    {
        CLog::LogParts(kBrowserLogCategory, CLog::kError, path, " is not a valid folder path.");
        return;
    }
    if (mShowingFolders || (mSampleList != nullptr && mSampleList->IsInstrumentList()))
    {
        RegisterFolder(path);
        return;
    }
    const std::string parent =
        (sbfs::path(mSettings.mRoot) / "User" / (mSettings.mSubfolder.empty() ? "" : mSettings.mSubfolder)).string();
    const std::optional<std::string> copy = SampleLibrary::ImportFolder(path, parent);
    if (!copy)
    {
        ShowLoadingFailedPopup("Cannot copy " + path + " to " + parent + ".");
        UpdateLists(true, true);
        return;
    }
    mShownBank = sbfs::path(*copy).filename().string();
    mShownFactory = false;
    UpdateLists(true, true);
}

void NewSampleBrowser::ClearSelection()
{
    mLoadedPath.clear();
    mLoadedFolder.clear();
    UpdateLists(true, true);
}

void NewSampleBrowser::LoadInSampleRoot(const std::string& text)
{
    std::vector<std::string> parts;
    stlutils::Split(text, parts, "/", false);
    if (parts.size() != 2 || !SampleLibrary::IsSafeName(parts[0]) || !SampleLibrary::IsSafeName(parts[1]))
        return;
    OnBankSelected(parts[0], true);
    OnSampleSelected(ShownFolder() + "/" + parts[1], parts[1] == mSettings.mDefaultSample, 0);
}

// ---------------------------------------------------------------- show, keys, clicks

void NewSampleBrowser::Show()
{
    // The shown location goes back to the loaded one.
    if (!mLoadedPath.empty())
    {
        const std::string factory = SampleLibrary::BankFolder(mSettings.mRoot, mSettings.mSubfolder, {"", true, false});
        const std::string user = SampleLibrary::BankFolder(mSettings.mRoot, mSettings.mSubfolder, {"", false, false});
        if (!mShowingFolders && IsPathInside(mLoadedPath, factory))
        {
            mShownFactory = true;
            mShownBank = sbfs::path(mLoadedFolder).filename().string();
        }
        else if (mUserBankList != nullptr && !IsPathInside(mLoadedPath, factory))
        {
            if (!mShowingFolders)
                ViewFactoryBankList(0);
            mUserBankList->ShowFolder(mSettings.mRoot, true, false, false);
            for (std::size_t i = 0; i < mUserBankList->GetRowCount(); ++i)
                if (IsPathInside(mLoadedPath, mUserBankList->GetRow(i)->GetPath()))
                    mShownBank = mUserBankList->GetRow(i)->GetPath();
        }
        else if (IsPathInside(mLoadedPath, user))
        {
            mShownFactory = false;
            mShownBank = sbfs::path(mLoadedFolder).filename().string();
        }
    }
    UpdateLists(true, true);
    setVisible(true);
    toFront(false);
    // The loaded bank and sample are in view.
    for (SampleBrowserList* list :
         {static_cast<SampleBrowserList*>(mCurrentBankList), static_cast<SampleBrowserList*>(mSampleList)})
        if (list != nullptr)
            list->RevealMarkedRow();
    if (isShowing())
        FocusBankList();
}

void NewSampleBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    setVisible(false);
    setWantsKeyboardFocus(true);
}

bool NewSampleBrowser::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        Hide();
        return false;
    }
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        LoadRelative(key == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }
    return false;
}

void NewSampleBrowser::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mCloseButton)
        Hide();
    else if (component == mImportFolderButton)
        mOpenFolderNavigator();
    else if (component == mImportSampleButton)
        mOpenFileNavigator();
}

bool NewSampleBrowser::RegisterSignalImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    const std::pair<const char*, SignalOf<void(const std::string&)>*> texts[] = {
        {"FileNameChanged", &mFileNameChanged},
        {"SamplePathChanged", &mSamplePathChanged},
        {"RemovedSample", &mRemovedSample},
        {"RemovedFolder", &mRemovedFolder}};
    for (const auto& [signalName, signal] : texts)
        if (name == signalName)
        {
            RegisterSignal(name, e_void_string, signal);
            return true;
        }
    const std::pair<const char*, SignalOf<void()>*> voids[] = {{"OpenFileNavigator", &mOpenFileNavigator},
                                                               {"OpenFolderNavigator", &mOpenFolderNavigator},
                                                               {"SampleDoubleClicked", &mSampleDoubleClicked}};
    for (const auto& [signalName, signal] : voids)
        if (name == signalName)
        {
            RegisterSignal(name, e_void_void, signal);
            return true;
        }
    if (name == "SwitchedToFactoryBankList")
    {
        RegisterSignal(name, e_void_int, &mSwitchedToFactoryBankList);
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool NewSampleBrowser::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    using Text = SlotFunction<void(const std::string&)>;
    using Void = SlotFunction<void()>;
    const std::pair<const char*, void (NewSampleBrowser::*)(const std::string&)> texts[] = {
        {"AddFolder", &NewSampleBrowser::AddFolder},
        {"AddSample", &NewSampleBrowser::AddSample},
        {"AddSamples", &NewSampleBrowser::AddSamples},
        {"AddMultipleSamples", &NewSampleBrowser::AddSamples},
        {"LoadInSampleRoot", &NewSampleBrowser::LoadInSampleRoot}};
    for (const auto& [slotName, method] : texts)
        if (name == slotName)
        {
            RegisterSlot(name, e_void_string, Text([this, method = method](const std::string& text) {
                             try
                             {
                                 (this->*method)(text);
                             }
                             catch (const std::exception& error)
                             {
                                 CLog::LogParts(kBrowserLogCategory, CLog::kError, "Cannot import ", text, ": ",
                                                error.what());
                             }
                         }));
            return true;
        }
    if (name == "LoadPrevious" || name == "LoadNext")
        RegisterSlot(name, e_void_void, Void([this, step = name == "LoadNext" ? 1 : -1] { LoadRelative(step); }));
    else if (name == "LoadingFailed")
        RegisterSlot(name, e_void_void, Void([this] { ShowLoadingFailedPopup({}); }));
    else if (name == "ViewFactoryBankList")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int factory) { ViewFactoryBankList(factory); }));
    else if (name == "CloseBrowser")
        RegisterSlot(name, e_void_void, Void([this] { Hide(); }));
    else if (name == "ShowBrowser")
        RegisterSlot(name, e_void_void, Void([this] { Show(); }));
    else if (name == "ClearSelection")
        RegisterSlot(name, e_void_void, Void([this] { ClearSelection(); }));
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

void RegisterSampleBrowserWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("newsamplebrowser", {WidgetRegistry::Adapt(&NewSampleBrowser::Create)});
    registry.Register("samplebrowser", {WidgetRegistry::Adapt(&NewSampleBrowser::CreateFirstGeneration)});
    registry.Register("newsamplebanklist", {WidgetRegistry::Adapt(&SampleBankList::Create)});
    registry.Register("samplebanklist", {WidgetRegistry::Adapt(&SampleBankList::CreateFirstGeneration)});
    registry.Register("newsamplelist", {WidgetRegistry::Adapt(&SampleList::Create)});
    registry.Register("samplelist", {WidgetRegistry::Adapt(&SampleList::CreateFirstGeneration)});
    registry.Register("samplefolderexplorer", {WidgetRegistry::Adapt(&SampleFolderExplorer::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
