// The filter-category tree that hardware browsing walks, the summary the
// hardware screen shows, the playlist and type buttons and the operations
// handed on to the hardware output.

#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/IPresetManager.h"

#include "CLog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kFavoritesBranch = "My Favorites";
constexpr const char* kPlaylistsBranch = "My Playlists";
} // namespace

// ---------------------------------------------------------------------------
// Nodes

BrowseNode* BrowseNode::AddChild(const std::string& name, std::int32_t kind, SmartFilledController* filter,
                                 IBrowseCategoryView* component)
{
    auto child = std::make_unique<BrowseNode>();
    child->mName = name;
    child->mKind = kind;
    child->mFilter = filter;
    child->mComponent = component;
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

BrowseNode* BrowseNode::FindOrAddChild(const std::string& name, std::int32_t kind)
{
    for (const auto& child : mChildren)
        if (child->mKind == kind && child->mName == name)
            return child.get();
    return AddChild(name, kind, nullptr, nullptr);
}

std::int32_t BrowseNode::ValueCount() const
{
    if (mValuesFromFilter)
        return mFilter != nullptr ? static_cast<std::int32_t>(mFilter->GetActiveIndices().size()) : 0;
    return static_cast<std::int32_t>(mChildren.size());
}

// ---------------------------------------------------------------------------
// The tree

void PresetBrowserController::BuildBrowseTree()
{
    // Every node below the root goes: browsing starts again from the root.
    mCurrentBrowseNode = nullptr;
    mBrowseTreeRoot.mChildren.clear();
    mBrowseTreeRoot.mValuesFromFilter = false;
    mBrowseTreeRoot.mChildren.reserve(5);
    const auto view = [this](std::int32_t kind) {
        return mView.GetBrowserView() != nullptr ? mView.GetBrowserView()->GetCategoryView(kind) : nullptr;
    };
    const auto category = [&](const char* name, std::int32_t kind, SmartFilledController& filter,
                              std::int32_t autoEnter) {
        BrowseNode* node = mBrowseTreeRoot.AddChild(name, kind, &filter, view(kind));
        node->mValuesFromFilter = true;
        node->mAutoEnter = autoEnter;
        return node;
    };
    if (mVariationsFilter.mVisible && mVariationsFilter.mEnabled)
        category("Instruments", kBrowseInstruments, mVariationsFilter, 0)
            ->AddChild("", kBrowsePresetList, nullptr, nullptr);
    if (mTypesFilter.mVisible && mTypesFilter.mEnabled)
    {
        BrowseNode* types = category("Types", kBrowseTypes, mTypesFilter, 0);
        BrowseNode* subtypes = types->AddChild("", kBrowseValueList, &mSubtypesFilter, types->mComponent);
        subtypes->mValuesFromFilter = true;
        subtypes->mAutoEnter = 2;
        subtypes->AddChild("", kBrowsePresetList, nullptr, nullptr);
    }
    RefreshTagsMenu();
    RefreshPlaylistsMenu();
    if (mCharacteristicsFilter.mVisible && mCharacteristicsFilter.mEnabled)
        category("Characteristics", kBrowseCharacteristics, mCharacteristicsFilter, 2)
            ->AddChild("", kBrowsePresetList, nullptr, nullptr);
    if (mPacksFilter.mVisible && mPacksFilter.mEnabled)
        category("Sound Banks", kBrowseSoundBanks, mPacksFilter, 0)->AddChild("", kBrowsePresetList, nullptr, nullptr);
    if (mArtistsFilter.mVisible && mArtistsFilter.mEnabled)
        category("Artists", kBrowseArtists, mArtistsFilter, 2)->AddChild("", kBrowsePresetList, nullptr, nullptr);
}

void PresetBrowserController::RefreshTagsMenu()
{
    BrowseNode* favorites = mBrowseTreeRoot.FindOrAddChild(kFavoritesBranch, kBrowseFavorites);
    if (mCurrentBrowseNode != nullptr && mCurrentBrowseNode->mParent == favorites)
        mCurrentBrowseNode = favorites;
    favorites->mChildren.clear();
    favorites->mValuesFromFilter = false;
    favorites->mChildren.reserve(8);
    favorites->AddChild("Liked Sounds", kBrowseLiked, nullptr,
                        mView.GetBrowserView() != nullptr ? mView.GetBrowserView()->GetCategoryView(kBrowseLiked)
                                                          : nullptr);
    for (const auto& tag : mModel.TagRows().GetTags(true))
        favorites->AddChild(tag.display_name, kBrowseTag, nullptr, nullptr);
}

void PresetBrowserController::RefreshPlaylistsMenu()
{
    if (mPlaylistController == nullptr)
        return;
    const std::vector<std::string> playlists = mPlaylistController->GetPlaylistNames();
    if (playlists.empty())
        return;
    BrowseNode* branch = mBrowseTreeRoot.FindOrAddChild(kPlaylistsBranch, kBrowsePlaylists);
    if (mCurrentBrowseNode != nullptr && mCurrentBrowseNode->mParent == branch)
        mCurrentBrowseNode = branch;
    branch->mChildren.clear();
    branch->mValuesFromFilter = false;
    branch->mChildren.reserve(playlists.size());
    for (const std::string& name : playlists)
        branch->AddChild(name, kBrowsePlaylist, nullptr, nullptr);
}

void PresetBrowserController::ApplyBrowseSelection()
{
    BrowseNode* node = mCurrentBrowseNode;
    if (node == nullptr || node->mFilter == nullptr)
        return;
    std::string value;
    if (node->mValuesFromFilter)
        value = node->mFilter->GetValueAt(node->mIndex);
    else if (node->mIndex >= 0 && static_cast<std::size_t>(node->mIndex) < node->mChildren.size())
        value = node->mChildren[static_cast<std::size_t>(node->mIndex)]->mName;
    if (node->mFilter->ShowsAllEntry() && value == SmartFilledController::kAllEntry)
        return;
    ResetFilters(false);
    node->mFilter->SetSelection({value}, true);
    mActiveFilters.Update();
}

// ---------------------------------------------------------------------------
// The hardware screen and announcements

HardwareDisplayInfo PresetBrowserController::GetHardwareDisplayInfo()
{
    HardwareDisplayInfo info;
    if (IsPlaylistLive())
    {
        IPlaylistController& playlist = *mPlaylistController;
        const auto entries = playlist.GetEntries();
        if (playlist.GetCurrentPosition() < 0)
        {
            const auto first = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return !e.song; });
            if (first != entries.end())
                playlist.SelectEntry(static_cast<std::int32_t>(first - entries.begin()), false);
        }
        const std::int32_t position = playlist.GetCurrentPosition();
        if (position >= 0 && static_cast<std::size_t>(position) < entries.size() &&
            !entries[static_cast<std::size_t>(position)].song)
            info.mainText = playlist.GetItemDisplayName(position, true);
        info.contextText = playlist.GetCurrentSongName();
        return info;
    }
    const BrowseNode* node = mCurrentBrowseNode;
    if (node == nullptr)
        return info;
    info.contextText = node->mName;
    if (node->mBack)
    {
        info.mainText = "Back";
        return info;
    }
    if (node->mChildren.empty() && mHardwarePresetList)
    {
        const std::int32_t row = mModel.mPendingRow != -1 ? mModel.mPendingRow : mModel.mCurrentRow;
        if (row >= 0 && static_cast<std::size_t>(row) < mModel.mRows.size())
        {
            const PresetDataId& id = mModel.mRows[static_cast<std::size_t>(row)].mId;
            info.mainText = id.name;
            if (IOutputHWManager* output = mHardware.GetOutputHWManager(); output != nullptr && id.isFavorite)
                info.favoriteMark = output->GetFavoriteMark();
        }
        info.isCurrentPreset = row == mModel.mCurrentRow;
        return info;
    }
    if (node->mValuesFromFilter)
    {
        if (node->mFilter != nullptr)
            info.mainText = node->mFilter->GetValueAt(node->mIndex);
    }
    else if (node->mIndex >= 0 && static_cast<std::size_t>(node->mIndex) < node->mChildren.size())
        info.mainText = node->mChildren[static_cast<std::size_t>(node->mIndex)]->mName;
    return info;
}

void PresetBrowserController::AnnounceBrowsingStatus(const HardwareDisplayInfo& info)
{
    std::string status = "Browsing " + info.contextText + ", ";
    if (mCurrentBrowseNode != nullptr &&
        (mCurrentBrowseNode->mKind == kBrowsePresetList || mCurrentBrowseNode->mKind == kBrowseLiked ||
         mCurrentBrowseNode->mKind == kBrowseTag))
        status += std::to_string(mModel.mRows.size()) + " presets, ";
    std::string announcement;
    if (status != mLastAnnouncedStatus)
    {
        mLastAnnouncedStatus = status;
        announcement = status;
    }
    mView.Announce(announcement + info.mainText);
}

// ---------------------------------------------------------------------------
// Playlists, type buttons and the hardware output

bool PresetBrowserController::OpenPlaylistAt(std::int32_t index)
{
    if (mPlaylistController == nullptr)
        return false;
    const std::vector<std::string> names = mPlaylistController->GetPlaylistNames();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size())
        return false;
    mPlaylistController->OpenPlaylist(names[static_cast<std::size_t>(index)]);
    if (auto* own = dynamic_cast<PlaylistController*>(mPlaylistController))
    {
        own->mSelectedSong = -1;
        own->SetSongCursor(-1);
    }
    return true;
}

bool PresetBrowserController::SelectPlaylistItem(std::int32_t position)
{
    if (mPlaylistController == nullptr || mPlaylistController->GetEntries().empty())
        return false;
    // A pad loads its preset counted from the song the hardware chose, on into the next songs.
    if (auto* own = dynamic_cast<PlaylistController*>(mPlaylistController))
        return own->LoadPresetAtSongCursor(position);
    return mPlaylistController->SelectPresetOfSong(mPlaylistController->GetSelectedSong(), position, false);
}

bool PresetBrowserController::SelectPlaylistSong(std::int32_t index)
{
    if (mPlaylistController == nullptr)
        return false;
    if (index < 0 || static_cast<std::size_t>(index) >= mPlaylistController->GetSongNames().size())
        return false;
    if (auto* own = dynamic_cast<PlaylistController*>(mPlaylistController))
    {
        own->mSelectedSong = index;
        own->SetSongCursor(index);
    }
    return true;
}

bool PresetBrowserController::HandlePlaylistKey(std::int32_t keyCode)
{
    constexpr std::int32_t kUpArrow = 0xF700;
    constexpr std::int32_t kDownArrow = 0xF701;
    if (!IsPlaylistLive())
        return false;
    if (keyCode != kUpArrow && keyCode != kDownArrow)
        return false;
    const std::int32_t direction = keyCode == kUpArrow ? -1 : 1;
    const auto entries = mPlaylistController->GetEntries();
    for (std::int32_t i = mPlaylistController->GetCursor() + direction;
         i >= 0 && static_cast<std::size_t>(i) < entries.size(); i += direction)
    {
        if (entries[static_cast<std::size_t>(i)].song)
        {
            if (auto* own = dynamic_cast<PlaylistController*>(mPlaylistController))
                own->mCursor = i;
            continue;
        }
        mPlaylistController->SelectEntry(i, true);
        break;
    }
    return true;
}

bool PresetBrowserController::SelectTypeCategory(std::int32_t previousButton, std::int32_t button)
{
    static const char* const kTypeButtons[] = {"Piano", "Electric Piano", "Organ",    "Pad",
                                               "Bass",  "Lead",           "Sequence", "Keys"};
    if (button == previousButton)
        button = 0;
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->ClearSearchAndActiveFilters();
    if (IsPlaylistLive())
    {
        mPlaylistController->ExitPlaylists();
        if (mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->UpdateFocusState();
    }
    ResetFilters(false);
    if (button >= 1 && button <= 8)
        mTypesFilter.SetSelection({kTypeButtons[button - 1]}, false);
    else if (button == 9)
        mVariationsFilter.SetSelection({"Multi"}, false);
    if (mTypesFilter.mSelection.size() == 1)
        mView.Announce("Select " + *mTypesFilter.mSelection.begin());
    else if (mVariationsFilter.mSelection.size() == 1)
        mView.Announce("Select " + *mVariationsFilter.mSelection.begin());
    RunFilterQuery(true, true);
    mActiveFilters.Update();
    if (mPresetManager != nullptr)
        mPresetManager->SetCategoryFeedback(button);
    mEncoderRemainder = 0.0f;
    // The first preset of the new list, not the row the current preset happens to have there.
    if (!mModel.mRows.empty())
        mModel.mPendingRow = 0;
    BrowseStep(0, 0.0f);
    LoadSelectedPreset();
    return true;
}

bool PresetBrowserController::IsBrowserShowing() const
{
    return mView.GetToolbar() != nullptr && mView.GetToolbar()->IsShowingBrowser();
}
} // namespace Quilvane::JuceQuilvaneLib
