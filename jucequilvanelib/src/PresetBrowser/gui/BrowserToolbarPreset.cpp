// The preset toolbar's structure: construction, its signals and slots, the
// two initialisation passes, its creation from GUI XML and its destruction.

#include "PresetBrowser/gui/BrowserToolbarPreset.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Preset/IPresetManager.h"
#include "DeclarativeUI/DeveloperTools.h"
#include "Utils/QuilvaneImageManager.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "Utils/XMLText.h"
#include "widgets/frame/ATopLevelComponent.h"
#include "widgets/buttons/Button.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <climits>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace fs = std::filesystem;
namespace ui = DeclarativeUI;

constexpr const char* kClassName = "BrowserToolbarPreset";
/** What the main toolbar looks up on the browser's page. */
constexpr const char* kPresetBackgroundName = "preset info viewer image background";
constexpr const char* kSavePopupName = "PresetSavePopup";
constexpr const char* kSavePopupContext = "(in BrowserToolbarPreset)";

/** A shared component of the build by name; null when there is none. */
ui::SmartComponent* FindShared(ui::SShared& shared, const std::string& name)
{
    const auto found = shared.mComponents.find(name);
    return found != shared.mComponents.end() ? found->second : nullptr;
}

/** The element's own attribute (no style), or null. */
const rapidxml::xml_attribute<>* OwnAttribute(const rapidxml::xml_node<>* element, std::string_view name)
{
    return element != nullptr ? element->first_attribute(name.data(), name.size()) : nullptr;
}

using XMLUtils::TextOf;

/** A boolean attribute that may name a numeric constant ("${NAME}"); the default when absent. */
bool BoolWithConstants(const rapidxml::xml_node<>* element, std::string_view name, const ui::SShared& shared,
                       bool defaultValue)
{
    const auto* attribute = OwnAttribute(element, name);
    if (attribute == nullptr)
        return defaultValue;
    return xml_tools::ParseBoolWithConstants(TextOf(attribute), std::string_view(element->name(), element->name_size()),
                                             name, shared.mNumericConstants);
}
} // namespace

std::string WrongComponentTypeMessage(const std::string& name, const std::string& context, const std::string& extra)
{
    std::string message;
    if (!context.empty())
        message += "[" + context + "] ";
    message += "Mandatory component " + name + " has wrong type.";
    if (!extra.empty())
        message += " " + extra;
    return message;
}

ui::SmartComponent* RequiredSharedComponent(ui::SShared& shared, const std::string& name, const std::string& context,
                                            const std::string& extra)
{
    return ui::GetRequiredComponent(shared, name, context, extra);
}

BrowserToolbarPreset::BrowserToolbarPreset(const std::string& name, IPresetManager& presetManager,
                                           const std::string& /*text*/, bool isStandalone, Host host,
                                           unsigned int partIndex)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(&presetManager),
      mPartIndex(partIndex), mIsStandalone(isStandalone), mPresetPopupMenu(presetManager, 2, true), mHost(host)
{
    mBackgroundVariantCounts.max_load_factor(1.0f);
    mLoadDelayMs = kDefaultLoadDelayMs;
    mPresetManager->mListeners.insert(this);
    mVersionErrorMessage = std::string("This preset can't be opened in this version of ") + "Orvella" +
                           ".\nPlease update to the latest version.";
    RegisterSignalsAndSlots();
}

BrowserToolbarPreset::~BrowserToolbarPreset()
{
    if (auto* window = dynamic_cast<ui::IDebugToolWindow*>(mTutoEditorWindow.get());
        window != nullptr && mBuilder != nullptr &&
        mBuilder->DebugTools().GetTutoEditorListener() == window->GetListener())
        mBuilder->DebugTools().SetTutoEditorListener(nullptr);
    mTutoEditorWindow.reset();
    stopTimer(kPreviousNextReloadTimer);
    for (Button* button : {mPresetNameButton, mSettingsButton, mNextButton, mPreviousButton, mLikeButton})
        if (button != nullptr)
            button->RemoveListener(this);
    mPresetManager->mListeners.erase(this);
    // The browser controller outlives the editor: it must not keep pointing here.
    if (IBrowserCore* browser = CoreOf(mPresetManager->GetBrowserController()))
    {
        browser->View().ForgetToolbar(this);
        browser->View().ForgetBrowserViewMaker(this);
    }
}

void BrowserToolbarPreset::RegisterSignalsAndSlots()
{
    using ui::e_void_int;
    using ui::e_void_string;
    using ui::e_void_void;
    RegisterSignal("CustomItemClicked", e_void_int, &mCustomItemClicked);
    RegisterSignal("LoadAnyPreset", e_void_void, &mLoadAnyPreset);
    RegisterSignal("LoadPreset", e_void_void, &mLoadPresetSignal);
    RegisterSignal("LoadPresetMulti", e_void_void, &mLoadPresetMulti);
    RegisterSignal("IsPlaylistPreset", e_void_int, &mIsPlaylistPresetSignal);
    RegisterSignal("ChangeCurrentPresetName", e_void_string, &mChangeCurrentPresetName);
    RegisterSignal("ChangeCurrentPresetMultiName", e_void_string, &mChangeCurrentPresetMultiName);
    RegisterSignal("StartLoadPresetMulti", e_void_void, &mStartLoadPresetMulti);
    RegisterSignal("StopLoadPresetMulti", e_void_void, &mStopLoadPresetMulti);
    RegisterSignal("StartLoadPreset", e_void_void, &mStartLoadPreset);
    RegisterSignal("StopLoadPreset", e_void_void, &mStopLoadPreset);
    RegisterSignal("OpenAudioSettings", e_void_void, &mOpenAudioSettings);
    RegisterSignal("OpenAbout", e_void_void, &mOpenAbout);
    RegisterSignal("ImportSuccessful", e_void_void, &mImportSuccessful);
    RegisterSignal("Save", e_void_int, &mSaveSignal);
    RegisterSignal("SaveDone", e_void_void, &mSaveDone);
    RegisterSignal("TutoClicked", e_void_void, &mTutoClicked);
    RegisterSignal("ZoomIn", e_void_void, &mZoomIn);
    RegisterSignal("ZoomOut", e_void_void, &mZoomOut);
    RegisterSignal("PresetLoadedAllDone", e_void_void, &mPresetLoadedAllDone);
    RegisterSignal("DeletePreset", e_void_void, &mDeletePreset);
    RegisterSignal("DeletePlaylistPreset", e_void_void, &mDeletePlaylistPreset);
    RegisterSignal("IsStandalone", e_void_int, &mIsStandaloneSignal);
    RegisterSignal("CreateNewPlaylist", e_void_void, &mCreateNewPlaylist);
    RegisterSignal("PresetSelectedInToolbar", e_void_void, &mPresetSelectedInToolbar);
    RegisterSignal("DiscoverSimilarPresets", e_void_void, &mDiscoverSimilarPresets);

    using Void = ui::SlotFunction<void()>;
    using Int = ui::SlotFunction<void(int)>;
    RegisterSlot("SetAudioSettingsEnabled", e_void_int, Int([this](int value) { mAudioSettingsEnabled = value > 0; }));
    RegisterSlot("ResultListChanged", e_void_void, Void([] {}));
    RegisterSlot("NewPresetToLoad", ui::e_void_string_int,
                 ui::SlotFunction<void(const std::string&, int)>([this](const std::string& path, int part) {
                     Guarded("NewPresetToLoad", [&] {
                         if (mPartIndex != 0 && part == 0)
                         {
                             if (path.empty())
                                 return;
                             CLog::LogParts("preset", CLog::kNotice,
                                            "A preset loaded on a part toolbar goes to the main browser");
                             part = static_cast<int>(mPartIndex);
                         }
                         RequireBrowserController().Stepping().LoadPresetFromPath(1, part, path, 3);
                     });
                 }));
    RegisterSlot("Save", e_void_void, Void([this] {
                     Guarded("Save", [this] {
                         SaveRequest request{false, 0};
                         Save(request);
                     });
                 }));
    RegisterSlot("SaveAs", e_void_void, Void([this] {
                     Guarded("SaveAs", [this] {
                         SaveRequest request{true, 0};
                         Save(request);
                     });
                 }));
    RegisterSlot("OpenSettingsMenu", e_void_void,
                 Void([this] { Guarded("OpenSettingsMenu", [this] { ShowSettingsMenu(); }); }));
    RegisterSlot("ConvertSingleToMulti", e_void_void, Void([this] {
                     Guarded("ConvertSingleToMulti", [this] { mPresetManager->ConvertSingleToMulti(true); });
                 }));
    RegisterSlot("ConvertSingleToMultiWithoutDuplicatingChild", e_void_void, Void([this] {
                     Guarded("ConvertSingleToMulti", [this] { mPresetManager->ConvertSingleToMulti(false); });
                 }));
    RegisterSlot("ConvertMultiToSingle", e_void_void,
                 Void([this] { Guarded("ConvertMultiToSingle", [this] { mPresetManager->ConvertMultiToSingle(); }); }));
    RegisterSlot("PresetInfoMenuClicked", e_void_void,
                 Void([this] { Guarded("PresetInfoMenuClicked", [this] { ShowPresetInfoMenu(); }); }));
    RegisterSlot("LoadPreviousOrNextPreset", e_void_int, Int([this](int value) {
                     Guarded("LoadPreviousOrNextPreset", [this, value] {
                         if (value != 0)
                             LoadNextPreset(1.0);
                         else
                             LoadPreviousPreset(1.0);
                     });
                 }));
    RegisterSlot("FocusToolbar", e_void_void, Void([this] { FocusLibraryButton(); }));
}

void BrowserToolbarPreset::LogFailure(const char* what, const char* message)
{
    CLog::LogParts("preset", CLog::kError, kClassName, " [", what, "] ", message);
}

IBrowserCore& BrowserToolbarPreset::RequireBrowserController() const
{
    return RequireBrowserCore(*mPresetManager);
}

void BrowserToolbarPreset::ShowErrorPopup(int kind, const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(kind);
    if (!title.empty())
        mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->Show();
}

void BrowserToolbarPreset::ShowImportResult(int kind, const std::string& message)
{
    ShowErrorPopup(kind, "", message);
    if (mMessagePopup != nullptr)
        mMessagePopup->SetButton(
            0, "Ok",
            [this] {
                mImportSuccessful();
                return true;
            },
            true);
    RequireBrowserController().RunFilterQuery(true, true);
}

// ---------------------------------------------------------------------------
// The two initialisation passes

void BrowserToolbarPreset::ScanBackgroundFolder()
{
    // Image names are relative to the resource folders, where the image manager finds them.
    mImagesFolder = std::string("images") + "/" + "qz8_images" + "/" + "bmp" + "/";
    mPresetBackgroundFolder = mImagesFolder + "__SIZE__" + "/" + "preset_bg" + "/";
    const fs::path folder = fs::path(Resources::GetInstance()->GetResourcesFolder()) / mImagesFolder /
                            QuilvaneImageManager::GetInstance()->GetImageSize() / "preset_bg";
    if (!fs::is_directory(folder))
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        if (!entry.is_directory())
            continue;
        int count = 0;
        for (const fs::directory_entry& variant : fs::directory_iterator(entry.path()))
            if (variant.is_directory())
                ++count;
        mBackgroundVariantCounts.emplace(entry.path().filename().string(), count);
    }
}

void BrowserToolbarPreset::UpdateAfterChildrenLoading()
{
    ScanBackgroundFolder();
    if (mPartIndex != 0)
        return;
    RequireBrowserController().View().SetToolbarBrowser(this);
    const auto findButton = [this](const char* name) { return dynamic_cast<Button*>(FindChild(name, true)); };
    mPresetNameButton = findButton("Toolbar_Preset_Preset");
    mSettingsButton = findButton("Toolbar_Settings_Button");
    mBanner = dynamic_cast<ui::SmartComponent*>(FindChild("Toolbar_banner", true));
    mPreviousButton = findButton("Toolbar_Preset_Previous");
    mNextButton = findButton("Toolbar_Preset_Next");
    mLikeButton = findButton("Toolbar_Preset_Favorite");
    mLibraryButton = findButton("Toolbar_Preset_Lib");
    if (!IsMandatoryButtonsDefined())
    {
        const std::string location = std::string(kClassName) + ":187 [IsMandatoryButtonsDefined] ";
        CLog::LogParts("internal", CLog::kError, location, "Missing mandatory button in toolbar. ", location);
        throw CException("Missing at least one mandatory button",
                         "jucequilvanelib/src/PresetBrowser/BrowserToolbarPreset", 217);
    }
    for (Button* button : {mPresetNameButton, mSettingsButton, mNextButton, mPreviousButton, mLikeButton})
        button->AddListener(this);
    TextDrawable& text = mPresetNameButton->GetDrawable().GetTextPart();
    if (!text.GetEllipsize())
    {
        text.SetEllipsize(true);
        mPresetNameButton->repaint();
    }
}

void BrowserToolbarPreset::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    for (Button** button :
         {&mPresetNameButton, &mSettingsButton, &mNextButton, &mPreviousButton, &mLikeButton, &mLibraryButton})
        if (static_cast<ui::SmartComponent*>(*button) == component)
            *button = nullptr;
}

bool BrowserToolbarPreset::IsMandatoryButtonsDefined() const
{
    return mPresetNameButton != nullptr && mPreviousButton != nullptr && mNextButton != nullptr &&
           mSettingsButton != nullptr && mLikeButton != nullptr;
}

void BrowserToolbarPreset::InitAfterAllGUILoaded(ui::SShared& shared)
{
    if (mPartIndex == 0)
    {
        mMessagePopup = dynamic_cast<IMessagePopup*>(FindShared(shared, "MessagePopup"));
        mBoundBrowser = &RequireBrowserController();
    }
    TakeBrowserPageComponents(shared);
    OnPresetManagerRefresh();
    if (isVisible() && mMessagePopup != nullptr)
    {
        if (!RequireBrowserController().GetDatabase().IsLoaded())
        {
            mMessagePopup->Reset(IMessagePopup::kError);
            mMessagePopup->SetMessage("Some critical files are corrupted. Please reinstall your plugin.");
            mMessagePopup->Show();
        }
    }
    mIsStandaloneSignal(mIsStandalone ? 1 : 0);
    mPopupContainer = dynamic_cast<ATopLevelComponent*>(FindShared(shared, "PresetToolbarPopup Container"));
}

void BrowserToolbarPreset::TakeBrowserPageComponents(ui::SShared& shared)
{
    // A name the shared table is asked for builds the page that waits with it: a
    // waiting page's components are taken when it is built, by whatever builds it.
    const juce::Component::SafePointer<BrowserToolbarPreset> self(this);
    if (!shared.WhenBuilt(kPresetBackgroundName, [self](ui::SmartComponent* background) {
            if (self == nullptr)
                return;
            self->mPresetBackground = background;
            self->UpdatePresetBackground(self->GetToolbarIdentity());
        }))
        mPresetBackground = FindShared(shared, kPresetBackgroundName);
    if (mPartIndex != 0)
        return;
    mShared = &shared;
    mSharedLife = shared.LifeToken();
    if (!shared.WhenBuilt(kSavePopupName, [self](ui::SmartComponent* popup) {
            if (self != nullptr)
                self->mSavePopup = popup;
        }))
        LookUpSavePopup(shared);
    if (!mBrowserViewName.empty() && shared.IsWaiting(mBrowserViewName))
    {
        // The browser opens on its filtered results, as a panel built with the GUI sets; the
        // panel built later keeps the mode chosen meanwhile (SHIFT held at a controller's choice).
        mPresetManager->SetFilterModeParameter(1.0f);
        shared.WhenBuilt(mBrowserViewName, [](ui::SmartComponent* panel) {
            if (auto* browser = dynamic_cast<PresetBrowser*>(panel))
                browser->TakeFilterModeOfTheOpening();
        });
        // The controller asks for its view (a shortcut, the hardware): the panel's page is built.
        mBoundBrowser->View().SetBrowserViewMaker(
            [self] {
                if (self != nullptr)
                    if (ui::SShared* live = self->LiveShared())
                        FindShared(*live, self->mBrowserViewName);
            },
            this);
    }
}

ui::SShared* BrowserToolbarPreset::LiveShared() const
{
    return mSharedLife.expired() ? nullptr : mShared;
}

void BrowserToolbarPreset::LookUpSavePopup(ui::SShared& shared)
{
    mSavePopup = GetRequiredComponentAs<ui::SmartComponent>(shared, kSavePopupName, kSavePopupContext, "");
}

ui::SmartComponent* BrowserToolbarPreset::RequireSavePopup()
{
    if (mSavePopup == nullptr)
        if (ui::SShared* live = LiveShared(); live != nullptr && live->IsWaiting(kSavePopupName))
            LookUpSavePopup(*live);
    return mSavePopup;
}

IPresetBrowserView* BrowserToolbarPreset::GetBoundBrowserView() const
{
    return mPartIndex == 0 && mBoundBrowser != nullptr ? mBoundBrowser->View().GetBrowserView() : nullptr;
}

// ---------------------------------------------------------------------------
// Creation from GUI XML

void BrowserToolbarPreset::ApplyCreationAttributes(const rapidxml::xml_node<>* element, ui::SShared& shared,
                                                   ui::UIBuilder& builder)
{
    const std::string_view tag(element->name(), element->name_size());
    if (const auto* inlineDelete = OwnAttribute(element, "inline-delete"))
        mInlineDelete = xml_tools::ParseBool(TextOf(inlineDelete), tag, "inline-delete");
    if (const auto* images = OwnAttribute(element, "instruments-img-path"))
        SetInstrumentsImagePath(shared.Substitute(TextOf(images)));
    mEnableSave = BoolWithConstants(element, "enable-save", shared, true);
    mTransfers.SetUpdatesFiltersAfterImport(BoolWithConstants(element, "update-filters-after-import", shared, true));
    const bool showSubtype = BoolWithConstants(element, "popup-show-subtype", shared, false);
    const bool preserveOrder = BoolWithConstants(element, "popup-preserve-type-order", shared, true);
    std::string characteristics;
    if (const auto* shown = OwnAttribute(element, "popup-shown-characs"))
        characteristics = shared.Substitute(TextOf(shown));
    std::string subtypeTypes;
    if (const auto* types = OwnAttribute(element, "popup-show-subtype-for-types"))
        subtypeTypes = shared.Substitute(TextOf(types));
    mPresetPopupMenu.mSubtypeTypes.clear();
    stlutils::Split(subtypeTypes, mPresetPopupMenu.mSubtypeTypes, ",", false);
    mPresetPopupMenu.SetDisplayOptions(showSubtype, characteristics, preserveOrder);
    mBuilder = &builder;
    if (const auto* browser = OwnAttribute(element, "browser"))
        mBrowserViewName = shared.Substitute(TextOf(browser));
    mLoadDelayMs =
        XMLUtils::GetIntAttributeMax("preset-load-delay", element, nullptr, shared, kDefaultLoadDelayMs, INT_MAX);
    const auto playlists = shared.mNumericConstants.find("IS_USING_PLAYLISTS");
    mUsesPlaylists = playlists == shared.mNumericConstants.end() || playlists->second == 1.0;
}

std::unique_ptr<ui::SmartComponent> BrowserToolbarPreset::Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name, IPresetManager& presetManager,
                                                                 ui::SShared& shared, ui::UIBuilder& builder)
{
    return CreateWith<BrowserToolbarPreset>(
        element, presetManager, shared, builder,
        [&] {
            return std::make_unique<BrowserToolbarPreset>(name, presetManager, std::string(), builder.IsStandalone(),
                                                          builder.GetHostFormat(),
                                                          static_cast<unsigned int>(shared.mSlotIndex));
        },
        [](BrowserToolbarPreset&) {});
}

// ---------------------------------------------------------------------------
// Menus (their sections come with the settings menu's entries)

} // namespace Quilvane::JuceQuilvaneLib
