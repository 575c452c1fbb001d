// The preset toolbar's two menus, rebuilt at every opening from their section
// builders: the settings menu (new preset, save, opening preset, import and
// export, then the window, help and mode groups) and the preset information
// menu (save, delete, tags, playlists). Every entry carries its own action,
// with copies of what it needs taken when the menu is built.

#include "PresetBrowser/gui/BrowserToolbarPreset.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilder.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetSaveRules.h"
#include "PresetBrowser/PresetLikes.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/BrowserViewState.h"
#include "DeclarativeUI/DeveloperTools.h"
#include "widgets/buttons/Button.h"

#include "CLog.h"

#include <boost/filesystem.hpp>

#include <set>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
/** Logic's host kind: no opening preset there. */
constexpr int kLogicHost = 7;
/** The mode whose marker file offers the debug window. */
constexpr const char* kDebugModeName = "debug";

/** Appends the entries of `part` after one separator (none first, none doubled). */
void AppendSection(std::vector<juce::PopupMenu::Item>& items, const juce::PopupMenu& part, bool separatorFirst)
{
    const auto addSeparator = [&items] {
        if (!items.empty() && !items.back().isSeparator)
        {
            juce::PopupMenu::Item separator;
            separator.isSeparator = true;
            items.push_back(separator);
        }
    };
    if (separatorFirst)
        addSeparator();
    for (juce::PopupMenu::MenuItemIterator it(part); it.next();)
    {
        if (it.getItem().isSeparator)
            addSeparator();
        else
            items.push_back(it.getItem());
    }
}

juce::PopupMenu MenuOf(std::vector<juce::PopupMenu::Item> items)
{
    while (!items.empty() && items.back().isSeparator)
        items.pop_back();
    juce::PopupMenu menu;
    for (juce::PopupMenu::Item& item : items)
        menu.addItem(std::move(item));
    return menu;
}
} // namespace

bool BrowserToolbarPreset::CanSaveCurrentPreset() const
{
    return RequireBrowserController().Saves().CanSaveCurrentPreset();
}

bool BrowserToolbarPreset::CanSaveAs() const
{
    IBrowserCore& browser = RequireBrowserController();
    return browser.View().GetBrowserView() == nullptr || browser.View().GetBrowserView()->GetSelectedRows().size() < 2;
}

std::string BrowserToolbarPreset::GetDefaultPresetTemplatePath() const
{
    IBrowserCore& browser = RequireBrowserController();
    PresetDataId id = mPresetManager->GetCurrentPresetData().id;
    id.name = "Default";
    id.packName = browser.GetDefaultBankName();
    id.isFactory = true;
    if (mPresetManager->GetPresetFolder().empty())
        return {};
    return (boost::filesystem::path(mPresetManager->GetPresetFolder()) / PresetData::GetPresetRelativePath(id))
        .string();
}

juce::PopupMenu BrowserToolbarPreset::BuildSettingsMenu()
{
    using Section = bool (BrowserToolbarPreset::*)(juce::PopupMenu&);
    std::vector<std::vector<Section>> groups;
    groups.push_back({&BrowserToolbarPreset::BuildSettingsMenuNewPreset});
    if (mEnableSave)
        groups.push_back({&BrowserToolbarPreset::BuildSettingsMenuSave,
                          &BrowserToolbarPreset::BuildSettingsMenuSaveAsOpeningPreset,
                          &BrowserToolbarPreset::BuildSettingsMenuImportExport});
    groups.push_back({&BrowserToolbarPreset::BuildSettingsMenuResolution, &BrowserToolbarPreset::BuildSettingsMenuSkins,
                      &BrowserToolbarPreset::BuildSettingsMenuMIDI});
    groups.push_back({&BrowserToolbarPreset::BuildSettingsMenuTutos, &BrowserToolbarPreset::BuildSettingsMenuHelp,
                      &BrowserToolbarPreset::BuildSettingsMenuAbout});
    groups.push_back({&BrowserToolbarPreset::BuildSettingsMenuModes, &BrowserToolbarPreset::BuildSettingsMenuExtra});
    // One separator between groups; none first, last or doubled, whichever sections are empty.
    std::vector<juce::PopupMenu::Item> items;
    for (const std::vector<Section>& group : groups)
    {
        bool first = true;
        for (const Section section : group)
        {
            juce::PopupMenu part;
            if (!(this->*section)(part))
                continue;
            AppendSection(items, part, first);
            first = false;
        }
    }
    return MenuOf(std::move(items));
}

juce::PopupMenu BrowserToolbarPreset::BuildPresetInfoMenu()
{
    (void)RequireBrowserController();
    const PresetDataId id = mPresetManager->GetCurrentPresetData().id;
    std::vector<juce::PopupMenu::Item> items;
    using Section = bool (BrowserToolbarPreset::*)(juce::PopupMenu&);
    // The recommendation entry waits for a manager that asks for it (this product never does).
    for (const Section section :
         {&BrowserToolbarPreset::BuildSettingsMenuSave, &BrowserToolbarPreset::BuildSettingsMenuDeletePreset})
    {
        juce::PopupMenu part;
        if ((this->*section)(part))
            AppendSection(items, part, false);
    }
    using PresetSection = bool (BrowserToolbarPreset::*)(juce::PopupMenu&, const PresetDataId&);
    for (const PresetSection section :
         {&BrowserToolbarPreset::BuildSettingsMenuTags, &BrowserToolbarPreset::BuildSettingsMenuPlaylists})
    {
        juce::PopupMenu part;
        // Each of them is a section of its own, after a separator.
        if ((this->*section)(part, id))
            AppendSection(items, part, true);
    }
    return MenuOf(std::move(items));
}

void BrowserToolbarPreset::ShowSettingsMenu()
{
    juce::PopupMenu menu = BuildSettingsMenu();
    if (menu.getNumItems() == 0)
    {
        if (mSettingsButton != nullptr)
            mSettingsButton->SetToggleState(false);
        return;
    }
    juce::PopupMenu::Options options;
    if (mSettingsButton != nullptr)
    {
        mSettingsButton->SetToggleState(true);
        options = options.withTargetComponent(mSettingsButton).withMinimumWidth(mSettingsButton->getWidth());
    }
    juce::Component::SafePointer<Button> button(mSettingsButton);
    menu.showMenuAsync(options, [button](int) {
        if (button != nullptr)
            button->SetToggleState(false);
    });
}

void BrowserToolbarPreset::ShowPresetInfoMenu()
{
    juce::PopupMenu menu = BuildPresetInfoMenu();
    if (menu.getNumItems() > 0)
        menu.showMenuAsync(juce::PopupMenu::Options());
}

// ---------------------------------------------------------------------------
// The preset sections

bool BrowserToolbarPreset::BuildSettingsMenuNewPreset(juce::PopupMenu& menu)
{
    const std::string path = GetDefaultPresetTemplatePath();
    if (path.empty())
        return false;
    boost::system::error_code error;
    if (!boost::filesystem::exists(path, error) || error)
        return false;
    menu.addItem("New Preset", true, false, [this, path] {
        Guarded("New Preset", [this, &path] {
            BeforeNewPreset();
            RequireBrowserController().Stepping().LoadPresetFromPath(0, 0, path, 3);
            RequireBrowserController().Likes().SetCurrentPresetFavorite(false);
        });
    });
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuSave(juce::PopupMenu& menu)
{
    (void)RequireBrowserController();
    menu.addItem(mPresetManager->IsSoundDesignMode() ? "Save (SD)" : "Save Preset", CanSaveCurrentPreset(), false,
                 [this] { Guarded("Save Preset", [this] { RequestSave(); }); });
    menu.addItem("Save Preset As...", CanSaveAs(), false, [this] {
        Guarded("Save Preset As", [this] {
            SaveRequest request{true, 0};
            Save(request);
        });
    });
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuDeletePreset(juce::PopupMenu& menu)
{
    (void)RequireBrowserController();
    const PresetDataId id = mPresetManager->GetCurrentPresetData().id;
    if (!CanSaveCurrentPreset() || id.isConvertedToMulti)
        return false;
    const bool playlist = id.playlistPreset != 0;
    menu.addItem("Delete Preset", true, false, [this, playlist] {
        if (playlist)
            mDeletePlaylistPreset();
        else
            mDeletePreset();
    });
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuSaveAsOpeningPreset(juce::PopupMenu& menu)
{
    if (mIsStandalone || mHost == kLogicHost)
        return false;
    (void)RequireBrowserController();
    menu.addItem("Save as Opening Preset", CanSaveAs(), false, [this] {
        Guarded("Save as Opening Preset", [this] {
            if (mMessagePopup == nullptr)
                return;
            const std::string message = "Are you sure you want to change the opening preset?";
            mMessagePopup->Reset(IMessagePopup::kSave);
            mMessagePopup->SetTitle("Default Preset");
            mMessagePopup->SetMessage(message);
            mMessagePopup->SetButton(
                0, "Overwrite",
                [this] {
                    PresetData current = mPresetManager->GetCurrentPresetData();
                    return WritePresetFile(PresetData::GetDefaultPresetPath(""), current);
                },
                true);
            mMessagePopup->SetButton(
                1, "Cancel", [] { return true; }, true);
            mMessagePopup->Show();
        });
    });
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuImportExport(juce::PopupMenu& menu)
{
    menu.addItem("Import...", true, false, [this] {
        Guarded("Import", [this] {
            IBrowserCore& browser = RequireBrowserController();
            Transfers().Import(browser.View().GetPresetFileWildcards());
            browser.GetActiveFilters().Update();
        });
    });
    IBrowserCore& browser = RequireBrowserController();
    juce::PopupMenu banks;
    for (const std::string& bank : browser.Lists().GetPackNames(mPresetManager->IsSoundDesignMode() ? 2 : 1))
        banks.addItem(bank, true, false,
                      [this, bank] { Guarded("Export Bank", [this, &bank] { Transfers().onExportPack(bank); }); });
    juce::PopupMenu exports;
    exports.addItem("Export Preset...", true, false,
                    [this] { Guarded("Export Preset", [this] { Transfers().onExportPreset(); }); });
    exports.addSubMenu("Export Bank", banks, true);
    menu.addSubMenu("Export", exports, true);
    return true;
}

// ---------------------------------------------------------------------------
// Settings, help and about

std::string BrowserToolbarPreset::GetProductInfoUrl(const std::string& key) const
{
    std::string json;
    if (!mPresetManager->GetProductInfo(json, static_cast<std::int32_t>(InstrumentCatalog::kProductIndex)))
        return {};
    const juce::var info = juce::JSON::parse(juce::String(json));
    const juce::var value = info.getProperty(juce::Identifier(juce::String(key)), juce::var());
    return value.isString() ? value.toString().toStdString() : std::string();
}

bool BrowserToolbarPreset::BuildSettingsMenuMIDI(juce::PopupMenu& menu)
{
    if (!mAudioSettingsEnabled)
        return false;
    menu.addItem("Audio Midi Settings", true, false, [this] { mOpenAudioSettings(); });
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuTutos(juce::PopupMenu& menu)
{
    menu.addItem("Tutorials", true, false, [this] { mTutoClicked(); });
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuHelp(juce::PopupMenu& menu)
{
    juce::PopupMenu help;
    for (const auto& [text, key] : {std::pair("User Manual", "ResourcesUrl"), std::pair("FAQ", "FAQUrl")})
        help.addItem(text, true, false, [this, urlKey = std::string(key)] {
            Guarded("Help", [this, &urlKey] {
                const std::string url = GetProductInfoUrl(urlKey);
                if (!url.empty())
                    juce::URL(juce::String(url)).launchInDefaultBrowser();
            });
        });
    menu.addSubMenu("Help", help, true);
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuAbout(juce::PopupMenu& menu)
{
    menu.addItem("About", true, false, [this] { mOpenAbout(); });
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuRecommendation(juce::PopupMenu& menu)
{
    menu.addItem("Discover Similar Presets", true, false, [this] { mDiscoverSimilarPresets(); });
    return true;
}
// ---------------------------------------------------------------------------
// Tags and playlists

namespace
{
/** A tag's colour square: filled while the presets carry the tag, else its outline. */
std::unique_ptr<juce::Drawable> TagSquare(const std::string& colour, bool assigned)
{
    constexpr int kSide = 100;
    juce::Image image(juce::Image::ARGB, kSide, kSide, true);
    juce::Graphics g(image);
    g.setColour(juce::Colour::fromString("FF" + juce::String(colour).getLastCharacters(6)));
    if (assigned)
        g.fillRect(0, 0, kSide, kSide);
    else
        g.drawRect(0, 0, kSide, kSide, kSide / 10);
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage(image);
    return drawable;
}
} // namespace

std::vector<std::string> BrowserToolbarPreset::GetTargetPresetPaths(IBrowserCore* browser, const PresetDataId& preset)
{
    if (browser == nullptr)
        throw std::runtime_error(kNoBrowserController);
    if (browser->View().GetBrowserView() != nullptr)
    {
        const std::vector<std::int32_t> rows = browser->View().GetBrowserView()->GetSelectedRows();
        if (rows.size() > 1)
            return browser->Stepping().GetPresetPathsFromRows(rows);
    }
    return {browser->GetPresetPathByIdentity(preset, true)};
}

bool BrowserToolbarPreset::BuildSettingsMenuTags(juce::PopupMenu& menu, const PresetDataId& preset)
{
    if (InstrumentCatalog::GetCategoryCode(InstrumentCatalog::kProductIndex) == InstrumentCatalog::kEffectCategory ||
        preset.playlistPreset != 0)
        return false;
    IBrowserCore& browser = RequireBrowserController();
    menu.addSeparator();
    const std::set<std::string> carried =
        browser.GetModel().TagRows().GetTagsOfPresets(GetTargetPresetPaths(&browser, preset));
    for (const PresetBrowserModel::TagRow& tag : browser.GetModel().TagRows().GetTags(false))
    {
        const bool assigned = carried.count(tag.name) != 0;
        juce::PopupMenu::Item item(juce::String(tag.display_name));
        item.isTicked = assigned;
        item.image = TagSquare(tag.color, assigned);
        item.action = [this, preset, name = tag.name, assigned] {
            Guarded("Tag", [&] {
                IBrowserCore& owner = RequireBrowserController();
                const std::vector<std::string> paths = GetTargetPresetPaths(&owner, preset);
                if (owner.GetTags() == nullptr)
                    return;
                const std::int32_t changed = assigned ? owner.GetTags()->RemovePresetsFromTag(paths, name)
                                                      : owner.GetTags()->AddPresetsToTag(paths, name);
                if (changed == TagsController::kTagFileNotWritten)
                    ShowErrorPopup(IMessagePopup::kError, "Error", owner.GetTags()->TagFileFailureMessage(name));
            });
        };
        menu.addItem(std::move(item));
    }
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuPlaylists(juce::PopupMenu& menu, const PresetDataId& preset)
{
    IBrowserCore& browser = RequireBrowserController();
    if (!mUsesPlaylists || preset.playlistPreset != 0)
        return false;
    const std::vector<std::string> names =
        browser.GetModel().TagRows().GetPlaylistNames(std::to_string(InstrumentCatalog::kProductIndex));
    menu.addSeparator();
    juce::PopupMenu playlists;
    for (const std::string& name : names)
        playlists.addItem(name, true, false, [this, name, preset] {
            Guarded("Add To Playlist", [&] {
                IBrowserCore& owner = RequireBrowserController();
                const std::vector<std::string> paths = GetTargetPresetPaths(&owner, preset);
                if (IPlaylistController* playlistController = owner.GetPlaylistController())
                    playlistController->AddPresetsToPlaylist(paths, name);
            });
        });
    if (!names.empty())
        playlists.addSeparator();
    playlists.addItem("+ New Playlist", true, false, [this] { mCreateNewPlaylist(); });
    menu.addSubMenu("Add To Playlist", playlists, true);
    return true;
}

// ---------------------------------------------------------------------------
// The window and authoring sections

bool BrowserToolbarPreset::BuildSettingsMenuResolution(juce::PopupMenu& menu)
{
    // The standalone application and host kind 1 take the zoom shortcuts.
    const bool shortcuts = mIsStandalone || mHost == 1;
    juce::PopupMenu sizes;
    sizes.addItem(shortcuts ? "Zoom Out (Cmd -)" : "Zoom Out", true, false, [this] { mZoomOut(); });
    sizes.addItem(shortcuts ? "Zoom In (Cmd +)" : "Zoom In", true, false, [this] { mZoomIn(); });
    if (mBuilder != nullptr)
        for (const ui::UIBuilder::Resolution& resolution : mBuilder->Resolutions().GetResolutions())
        {
            const std::string name = resolution.mName;
            sizes.addItem(name, true, name == mBuilder->Resolutions().GetCurrentResolutionName(), [this, name] {
                Guarded("Resize Window", [this, &name] {
                    if (mBuilder != nullptr)
                        mBuilder->Resolutions().SetResolution(name);
                });
            });
        }
    menu.addSubMenu("Resize Window", sizes, true);
    return true;
}

bool BrowserToolbarPreset::BuildSettingsMenuSkins(juce::PopupMenu& menu)
{
    if (mBuilder == nullptr || mBuilder->GetShared().mSkins.size() < 2)
        return false;
    const ui::SShared& shared = mBuilder->GetShared();
    juce::PopupMenu themes;
    for (const ui::SkinRecord& skin : shared.mSkins)
        themes.addItem(skin.mDisplayName, true, skin.mName == shared.mCurrentSkin, [this, skin] {
            Guarded("Theme", [this, &skin] {
                if (mBuilder != nullptr)
                    mBuilder->SetSkin(skin.mName, true);
            });
        });
    menu.addSubMenu("Theme", themes, true);
    return true;
}

void BrowserToolbarPreset::OpenTutoEditorWindow()
{
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto& create = ui::DeveloperTools::Get().mCreateTutoEditorWindow;
    if (display == nullptr || mTutoEditorWindow != nullptr || !create)
        return;
    mTutoEditorWindow = create(mPresetManager, mBuilder != nullptr ? &mBuilder->GetShared() : nullptr,
                               ui::BuilderDebugTools::HasModeFile(kDebugModeName));
    auto* window = dynamic_cast<ui::IDebugToolWindow*>(mTutoEditorWindow.get());
    if (window == nullptr)
    {
        mTutoEditorWindow.reset();
        return;
    }
    window->SetCloseCallback([this] {
        if (mBuilder != nullptr)
            mBuilder->DebugTools().SetTutoEditorListener(nullptr);
        // The window is running this callback: it is forgotten now, deleted after it.
        std::shared_ptr<juce::Component> closing(std::move(mTutoEditorWindow));
        closing->setVisible(false);
        juce::MessageManager::callAsync([closing] {});
    });
    // 6/8 of the main display's user area wide, 4/5 high (its origin not added).
    const int w = display->userArea.getWidth();
    const int h = display->userArea.getHeight();
    mTutoEditorWindow->setBounds(w / 2 - (6 * w) / 16, h / 2 - (7 * h) / 16, (6 * w) / 8, (4 * h) / 5);
    if (auto* document = dynamic_cast<juce::DocumentWindow*>(mTutoEditorWindow.get()))
        document->setUsingNativeTitleBar(true);
    mTutoEditorWindow->setVisible(true);
    if (mBuilder != nullptr)
        mBuilder->DebugTools().SetTutoEditorListener(window->GetListener(), [this] {
            // The builder goes before this toolbar (an editor closing): the window goes with
            // it, and nothing here reaches the builder again.
            mBuilder = nullptr;
            mTutoEditorWindow.reset();
        });
}

bool BrowserToolbarPreset::BuildSettingsMenuModes(juce::PopupMenu& menu)
{
    bool added = false;
    if (mPresetManager->IsSoundDesignerModeAvailable())
    {
        menu.addSeparator();
        menu.addItem("Sound Designer Mode ", true, mPresetManager->IsSoundDesignMode(), [this] {
            Guarded("Sound Designer Mode", [this] {
                mPresetManager->SetSoundDesignerMode(!mPresetManager->IsSoundDesignMode());
                // The whole GUI is built again in the new mode.
                if (mBuilder != nullptr && mBuilder->GetBaseView() != nullptr)
                    ui::UIBuilder::RequestRebuild(mBuilder->GetBaseView());
            });
        });
        added = true;
    }
    if (mPresetManager->IsSoundDesignMode() || mPresetManager->IsValidatorMode())
    {
        menu.addItem("Open Sound Design Window ", true, false,
                     [this] { Guarded("Open Sound Design Window", [this] { OpenSoundDesignWindow(); }); });
        added = true;
    }
    if (mBuilder != nullptr && ui::BuilderDebugTools::HasModeFile("nks2"))
    {
        menu.addItem("NKS2 Viewer ", true, false,
                     [this] { Guarded("NKS2 Viewer", [this] { mPresetManager->ShowNKS2Viewer(); }); });
        added = true;
    }
    if (mBuilder != nullptr && ui::BuilderDebugTools::HasModeFile(kDebugModeName))
    {
        menu.addItem("Open Debug Window ", true, false, [this] {
            Guarded("Open Debug Window", [this] {
                if (mBuilder != nullptr)
                    mBuilder->DebugTools().OpenDebugWindow(false);
            });
        });
        added = true;
    }
    if (mBuilder != nullptr && ui::BuilderDebugTools::HasModeFile("tutoeditor"))
    {
        menu.addItem("Open Tuto Editor Window ", true, false,
                     [this] { Guarded("Open Tuto Editor Window", [this] { OpenTutoEditorWindow(); }); });
        added = true;
    }
    return added;
}
} // namespace Quilvane::JuceQuilvaneLib
