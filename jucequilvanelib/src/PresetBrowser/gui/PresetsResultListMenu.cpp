// The result list's context menu and tag actions: what a set of rows stands
// for, the tag toggle with its screen-reader announcement, and the menu of
// deletion, tags, playlists and bank copies with its actions.

#include "PresetBrowser/gui/PresetsResultList.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/gui/BankSubMenu.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/BrowserViewState.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/TextInputPopup.h"

#include <algorithm>
#include <filesystem>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** A small round image of a tag's colour ("RRGGBB" or "AARRGGBB"), ticked with a dot. */
std::unique_ptr<juce::Drawable> TagColourIcon(const std::string& colour, bool ticked)
{
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(image);
    juce::Colour fill = juce::Colour::fromString(juce::String(colour));
    if (colour.size() <= 6)
        fill = fill.withAlpha(1.0f);
    g.setColour(fill);
    g.fillEllipse(1.0f, 1.0f, 14.0f, 14.0f);
    if (ticked)
    {
        g.setColour(fill.contrasting());
        g.fillEllipse(5.0f, 5.0f, 6.0f, 6.0f);
    }
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage(image);
    return drawable;
}

} // namespace

void PresetsResultList::RunReported(IMessagePopup* popup, const char* what, const std::function<void()>& work)
{
    try
    {
        work();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("gui", CLog::kError, what, ": ", error.what());
        ShowFailure(popup, error.what());
    }
}

void PresetsResultList::ShowFailure(IMessagePopup* popup, const std::string& message)
{
    if (popup == nullptr)
        return;
    popup->Reset(IMessagePopup::kError);
    popup->SetMessage(message);
    popup->Show();
}

SelectedPresetsInfo PresetsResultList::GetSelectedPresetsInfo(const std::vector<int>& rows) const
{
    SelectedPresetsInfo info;
    PresetBrowserModel* model = mController != nullptr ? mController->GetModel() : nullptr;
    for (const auto& [row, path] : PresetRowPaths(rows))
    {
        // A preset hidden in the browser has no file to act on.
        if (path.empty())
            continue;
        info.mPaths.push_back(path);
        for (std::string& tag : model->TagRows().GetPresetTags(path))
            info.mTagNames.insert(std::move(tag));
    }
    return info;
}

bool PresetsResultList::ToggleTag(const std::string& tag, const SelectedPresetsInfo& info)
{
    IBrowserCore* browser = GetBrowser();
    if (info.mPaths.empty() || browser == nullptr || browser->GetTags() == nullptr)
        return false;
    // Off only when every preset carries it; otherwise every one of them gets it.
    bool remove = info.mTagNames.count(tag) != 0;
    if (remove && info.mPaths.size() > 1)
        for (const std::string& path : info.mPaths)
        {
            const std::vector<std::string> own = browser->GetModel().TagRows().GetPresetTags(path);
            if (std::find(own.begin(), own.end(), tag) == own.end())
            {
                remove = false;
                break;
            }
        }
    const std::int32_t changed = remove ? browser->GetTags()->RemovePresetsFromTag(info.mPaths, tag)
                                        : browser->GetTags()->AddPresetsToTag(info.mPaths, tag);
    if (changed == TagsController::kTagFileNotWritten)
    {
        ShowFailure(mMessagePopup, browser->GetTags()->TagFileFailureMessage(tag));
        return false;
    }
    std::string text = "Preset ";
    for (std::size_t i = 0; i < info.mPaths.size(); ++i)
    {
        text += std::filesystem::path(info.mPaths[i]).filename().string();
        if (i + 1 < info.mPaths.size())
            text += ",";
        text += " ";
    }
    text += std::string(remove ? "removed from" : "added to") + " tag " + tag;
    if (browser->View().AreAnnouncementsEnabled())
    {
        browser->View().Announce(text);
        if (auto* handler = getAccessibilityHandler())
            handler->postAnnouncement(juce::String(text), juce::AccessibilityHandler::AnnouncementPriority::medium);
    }
    return true;
}

void PresetsResultList::ToggleTagAtIndex(int index, const SelectedPresetsInfo& info)
{
    PresetBrowserModel* model = mController != nullptr ? mController->GetModel() : nullptr;
    if (model == nullptr || index < 0)
        return;
    const std::vector<PresetBrowserModel::TagRow> tags = model->TagRows().GetTags(false);
    if (static_cast<std::size_t>(index) >= tags.size())
        return;
    ToggleTag(tags[static_cast<std::size_t>(index)].name, info);
}

std::vector<int> PresetsResultList::PrepareContextRows(const juce::MouseEvent& event)
{
    const int h = GetRowHeight();
    const int row = std::clamp(event.y / h, 0, GetNumRows());
    if (mSelection.size() >= 2)
        return mSelection;
    if (row < GetNumRows() && !mRows[static_cast<std::size_t>(row)].mText1.empty() && !IsRowSelected(row))
    {
        // The row becomes the selection the menu acts on; it is not activated
        // (a right click loads nothing).
        if (IsRowClickable(row))
        {
            SetSelection({}, false);
            SelectRow(row);
            NotifySelectionChanged(mSelection);
        }
        return mSelection.size() >= 2 ? mSelection : std::vector<int>{row};
    }
    return {row};
}

bool PresetsResultList::BuildContextMenu(const std::vector<int>& rows, juce::PopupMenu& menu)
{
    IBrowserCore* browser = GetBrowser();
    PresetBrowserModel* model = mController != nullptr ? mController->GetModel() : nullptr;
    if (browser == nullptr || model == nullptr)
        return false;
    const SelectedPresetsInfo info = GetSelectedPresetsInfo(rows);
    if (info.mPaths.empty())
        return false;
    juce::Component::SafePointer<PresetsResultList> self(this);

    const bool soundDesign = browser->GetPresetManager() != nullptr && browser->GetPresetManager()->IsSoundDesignMode();
    const bool visibleFactory = std::any_of(rows.begin(), rows.end(), [this](int row) {
        const PresetDataId id = GetPresetIdAtRow(row);
        return id.isFactory && id.playlistPreset == 0;
    });
    if (mDeleteKeyEnabled && (!visibleFactory || soundDesign))
    {
        juce::PopupMenu::Item item("Delete Preset");
        item.action = [self, rows, paths = info.mPaths] {
            if (self != nullptr)
                self->ConfirmDelete(rows, paths);
        };
        menu.addItem(std::move(item));
        menu.addSeparator();
    }
    menu.addItem(1, "Tags...", false);
    const std::vector<PresetBrowserModel::TagRow> tags = model->TagRows().GetTags(false);
    for (std::size_t i = 0; i < tags.size(); ++i)
    {
        const bool ticked = info.mTagNames.count(tags[i].name) != 0;
        juce::PopupMenu::Item item(juce::String(tags[i].display_name.empty() ? tags[i].name : tags[i].display_name));
        item.itemID = static_cast<int>(i) + 2;
        item.isTicked = ticked;
        item.image = TagColourIcon(tags[i].color, ticked);
        menu.addItem(std::move(item));
    }
    if (mUsePlaylists)
    {
        juce::PopupMenu playlists;
        const std::vector<std::string> names =
            model->TagRows().GetPlaylistNames(std::to_string(IBrowserCore::kProductKey));
        for (const std::string& name : names)
        {
            juce::PopupMenu::Item item{juce::String(name)};
            item.action = [self, name, paths = info.mPaths] {
                if (self == nullptr)
                    return;
                RunReported(self->mMessagePopup, "Add To Playlist", [&] {
                    if (IBrowserCore* owner = self->GetBrowser())
                        if (IPlaylistController* playlistsOwner = owner->GetPlaylistController())
                            playlistsOwner->AddPresetsToPlaylist(paths, name);
                });
            };
            playlists.addItem(std::move(item));
        }
        if (!names.empty())
            playlists.addSeparator();
        juce::PopupMenu::Item create("+ New Playlist");
        create.action = [self] {
            if (self != nullptr)
                self->mCreateNewPlaylist();
        };
        playlists.addItem(std::move(create));
        menu.addSubMenu("Add To Playlist", playlists, true);
    }

    // The controller's bank sub-menus ("Copy To Bank"), with the list's shared popups.
    const SubMenuDescription banks = BankSubMenu(*browser, dynamic_cast<MessagePopup*>(mMessagePopup),
                                                 dynamic_cast<TextInputPopup*>(mTextInputPopup))
                                         .Build(info.mPaths);
    if (!banks.subMenus.empty())
        menu.addSeparator();
    for (const auto& [title, subMenu] : banks.subMenus)
        if (subMenu.containsAnyActiveItems())
            menu.addSubMenu(title, subMenu, true);
    return true;
}

void PresetsResultList::TakeContextMenuResult(int result, const std::vector<int>& rows)
{
    PresetBrowserModel* model = mController != nullptr ? mController->GetModel() : nullptr;
    if (model == nullptr || result < 2)
        return;
    const auto tags = model->TagRows().GetTags(false);
    if (static_cast<std::size_t>(result) <= tags.size() + 1)
        ToggleTagAtIndex(result - 2, GetSelectedPresetsInfo(rows));
}

void PresetsResultList::HandleRightClick(const juce::MouseEvent& event)
{
    const std::vector<int> rows = PrepareContextRows(event);
    juce::PopupMenu menu;
    if (!BuildContextMenu(rows, menu))
        return;
    const int result = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition());
    TakeContextMenuResult(result, rows);
}

void PresetsResultList::ConfirmDelete(const std::vector<int>& /*rows*/, std::vector<std::string> paths)
{
    const std::size_t n = paths.size();
    if (n == 0 || mMessagePopup == nullptr)
        return;
    const std::string s = n != 1 ? "s" : "";
    mMessagePopup->Reset(IMessagePopup::kDelete);
    mMessagePopup->SetTitle("Delete Preset" + s);
    mMessagePopup->SetMessage("Are you sure you want to delete " + std::to_string(n) + " preset" + s + "?");
    juce::Component::SafePointer<PresetsResultList> self(this);
    mMessagePopup->SetButton(
        0, "Ok",
        [self, paths] {
            if (self == nullptr)
                return true;
            RunReported(self->mMessagePopup, "Delete Preset", [&] {
                IBrowserCore* browser = self->GetBrowser();
                if (browser == nullptr)
                    return;
                // The presets the user confirmed, wherever the rows stand now.
                std::vector<std::int32_t> rows;
                const auto& results = browser->GetModel().mRows;
                for (const std::string& path : paths)
                    for (std::size_t i = 0; i < results.size(); ++i)
                        if (results[i].mFilePath == path)
                        {
                            rows.push_back(static_cast<std::int32_t>(i));
                            break;
                        }
                browser->View().SetSelectedRows(rows);
                browser->DeleteSelectedPresets();
            });
            return true;
        },
        true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true);
    mMessagePopup->Show();
}
} // namespace Quilvane::JuceQuilvaneLib
