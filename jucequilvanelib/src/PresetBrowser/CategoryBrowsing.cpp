// Category browsing from a hardware controller: the filter-category tree, the
// encoder's walk through it (a push enters the selected entry, applying it as a
// filter, back goes up), the previous and next buttons, leaving category
// browsing, the summary the hardware screen shows, the playlist and type buttons.

#include "PresetBrowser/CategoryBrowsing.h"

#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/BrowserHardwareOutput.h"
#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/TagAndPlaylistRows.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "Preset/IPresetManager.h"

#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::int32_t kReasonUp = 3;
/** The encoder fraction that makes a whole step. */
constexpr float kEncoderStepThreshold = 0.55f;

/** The entry count of a node: its filter's offered values, or its children. */
std::int32_t EntryCount(const BrowseNode& node)
{
    if (node.mValuesFromFilter)
        return node.mFilter != nullptr ? static_cast<std::int32_t>(node.mFilter->mValues.size()) : 0;
    return static_cast<std::int32_t>(node.mChildren.size());
}

std::string SelectedText(const BrowseNode& node)
{
    if (node.mValuesFromFilter)
        return node.mFilter != nullptr ? node.mFilter->GetValueAt(node.mIndex) : std::string();
    if (node.mIndex >= 0 && static_cast<std::size_t>(node.mIndex) < node.mChildren.size())
        return node.mChildren[static_cast<std::size_t>(node.mIndex)]->mName;
    return std::string();
}
} // namespace

CategoryBrowsing::CategoryBrowsing(ICategoryBrowsingHost& host, PresetBrowserModel& model, BrowserViewState& view,
                                   BrowserHardwareOutput& hardware, ActiveFiltersModel& activeFilters,
                                   BrowseFilterLists filters, PresetStepping& stepping)
    : mHost(host), mModel(model), mView(view), mHardware(hardware), mActiveFilters(activeFilters), mFilters(filters),
      mStepping(stepping)
{
    mBrowseTreeRoot.mName = "Root";
    mBrowseTreeRoot.mKind = kBrowsePresetList;
}

std::int32_t CategoryBrowsing::AccumulateEncoder(std::int32_t steps, float fraction)
{
    mEncoderRemainder += fraction;
    if (mEncoderRemainder >= kEncoderStepThreshold)
    {
        mEncoderRemainder -= 1.0f;
        return steps + 1;
    }
    if (mEncoderRemainder <= -kEncoderStepThreshold)
    {
        mEncoderRemainder += 1.0f;
        return steps - 1;
    }
    return steps;
}

void CategoryBrowsing::OnListModeChanged()
{
    if (BrowseNode* node = mCurrentBrowseNode)
    {
        const bool offered = node->mValuesFromFilter
                                 ? node->mFilter != nullptr && node->mFilter->IndexOf(SelectedText(*node)) >= 0
                                 : node->mIndex >= 0 && node->mIndex < EntryCount(*node);
        if (offered)
            RevealBrowseNode(node);
        else
            StepInBrowseNode(-1, 2, true);
    }
}

void CategoryBrowsing::StepInBrowseNode(std::int32_t steps, std::int32_t reason, bool wrap)
{
    BrowseNode* node = mCurrentBrowseNode;
    if (node == nullptr)
    {
        mCurrentBrowseNode = &mBrowseTreeRoot;
        auto& children = mBrowseTreeRoot.mChildren;
        const auto types = std::find_if(children.begin(), children.end(),
                                        [](const auto& child) { return child->mKind == kBrowseTypes; });
        if (types == children.end())
        {
            GoUpBrowseNode(true);
            return;
        }
        mBrowseTreeRoot.mIndex = static_cast<std::int32_t>(types - children.begin());
        EnterBrowseNode(reason, true);
        return;
    }
    const std::int32_t count = EntryCount(*node);
    if (count > 0)
    {
        const std::int32_t index = node->mIndex;
        std::int32_t next = index;
        if (node->mValuesFromFilter)
            next = node->mFilter->GetNextActiveIndex(index, steps, false);
        else if (wrap && node->mFilter != nullptr)
            next = (((count + steps + index) % count) + count) % count;
        else
            next = std::clamp(index + steps, 0, count - 1);
        if (steps < 0 && (index == -1 || next == index))
        {
            const bool valueList = node->mKind == kBrowseValueList;
            if (mBackEntry && valueList)
            {
                node->mBack = true;
                node->mIndex = -1;
                return;
            }
            if (mStayAtFirstValue && valueList)
                return;
            if (!mHardwarePresetList)
            {
                if (node->mKind == kBrowseTypes)
                    mCurrentBrowseNode = nullptr;
                else
                    GoUpBrowseNode(true);
                return;
            }
        }
        node->mBack = false;
        node->mIndex = next;
        RevealBrowseNode(node);
        HighlightBrowseSelection();
        return;
    }
    if (mHardwarePresetList)
    {
        mStepping.BrowseStep(steps, 0.0f);
        return;
    }
    GoUpBrowseNode(true);
    if (mCurrentBrowseNode != nullptr && mCurrentBrowseNode->mKind == kBrowseValueList)
        GoUpBrowseNode(true);
}

void CategoryBrowsing::EnterBrowseNode(std::int32_t reason, bool apply)
{
    BrowseNode* node = mCurrentBrowseNode;
    if (node == nullptr)
        return;
    if (node->mBack)
    {
        node->mBack = false;
        GoUpBrowseNode(true);
        return;
    }
    mEncoderRemainder = 0.0f;
    const std::string selected = SelectedText(*node);
    BrowseNode* child = nullptr;
    if (!node->mChildren.empty())
    {
        if (node == &mBrowseTreeRoot && mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->UpdateFocusState();
        const auto last = static_cast<std::int32_t>(node->mChildren.size()) - 1;
        child = node->mValuesFromFilter
                    ? node->mChildren.front().get()
                    : node->mChildren[static_cast<std::size_t>(std::clamp(node->mIndex, 0, last))].get();
        if (apply)
            ApplyBrowseSelection();
        if (child->mComponent != nullptr)
            RevealBrowseNode(child);
        else if (child->mKind == kBrowseTag)
        {
            mHost.GetTags()->SetCurrentTag(mModel.TagRows().GetTagNameFromDisplayName(child->mName));
            mHost.SetListMode(PresetBrowserModel::kListTag, true);
        }
        else if (child->mKind == kBrowseLiked)
            mHost.SetListMode(PresetBrowserModel::kListLiked, true);
    }
    else if (mHardwarePresetList)
        mStepping.LoadSelectedPreset();
    if (mTypeOnPresetLevel && child != nullptr && child->mKind == kBrowsePresetList && node->mKind == kBrowseValueList)
    {
        mFilters.types.SetSelection({node->mName}, false);
        if (!mHardwarePresetList)
        {
            mCategoryBrowsing = false;
            if (mView.GetBrowserView() != nullptr)
                mView.GetBrowserView()->OnCategoryBrowsingEnded();
        }
        return;
    }
    const std::int32_t count = EntryCount(*node);
    if (child != nullptr && count > 0)
    {
        if (node->mIndex < 0 || node->mIndex >= count)
            node->mIndex = 0;
        if (node->mValuesFromFilter)
            child->mName = selected;
        mCurrentBrowseNode = child;
        if (EntryCount(*child) == 0)
        {
            mStepping.BrowseStep(0, 0.0f);
            if (mView.GetBrowserView() != nullptr)
                mView.GetBrowserView()->OnCategoryBrowsingEnded();
            if (IOutputHWManager* output = mHardware.GetOutputHWManager())
                output->SetBrowseMode(false);
        }
        else
        {
            if (child->mResetIndexOnEnter)
            {
                child->mIndex = child->mValuesFromFilter ? child->mFilter->GetNextActiveIndex(-1, 1, true) : 0;
                HighlightBrowseSelection();
            }
            if (reason != kReasonUp && child->mValuesFromFilter)
            {
                const std::int32_t values = static_cast<std::int32_t>(child->mFilter->GetActiveIndices().size());
                if (values == 1 && child->mAutoEnter == 1)
                    EnterBrowseNode(reason, true);
                else if ((values == 1 || values == 0) && child->mAutoEnter == 2)
                    EnterBrowseNode(reason, false);
            }
            if (reason != 0)
                mHost.OnCategoryEntered(reason);
        }
    }
    if (mCurrentBrowseNode != nullptr && mCurrentBrowseNode->mKind == kBrowsePlaylist &&
        mHost.GetPlaylistController() != nullptr)
        mHost.GetPlaylistController()->OpenPlaylist(mCurrentBrowseNode->mName);
}

void CategoryBrowsing::GoUpBrowseNode(bool reset)
{
    if (reset)
    {
        mModel.mListMode = PresetBrowserModel::kListAll;
        mStepping.SelectPresetByPath(mModel.mCurrentPath);
        mHost.ResetFilters(true);
    }
    mEncoderRemainder = 0.0f;
    BrowseNode* node = mCurrentBrowseNode;
    BrowseNode* parent = node != nullptr && node->mParent != nullptr ? node->mParent : &mBrowseTreeRoot;
    mCurrentBrowseNode = parent;
    RevealBrowseNode(parent);
    HighlightBrowseSelection();
    if (parent != &mBrowseTreeRoot)
    {
        BrowseNode* grandparent = parent->mParent;
        if (grandparent != nullptr && grandparent->mFilter != nullptr)
        {
            mCurrentBrowseNode = grandparent;
            EnterBrowseNode(kReasonUp, true);
        }
        else
            mHost.OnCategoryEntered(kReasonUp);
        BrowseNode* current = mCurrentBrowseNode;
        if (current == nullptr || current->mAutoEnter == 0)
            return;
        const std::int32_t values = current->mValuesFromFilter
                                        ? static_cast<std::int32_t>(current->mFilter->GetActiveIndices().size())
                                        : EntryCount(*current);
        if (values <= 1)
            GoUpBrowseNode(true);
        return;
    }
    mBrowseTreeRoot.mIndex = -1;
    HighlightBrowseSelection();
    mBrowseTreeRoot.mIndex = 0;
    IOutputHWManager* output = mHardware.GetOutputHWManager();
    if (mHost.GetPresetManager() == nullptr || (output != nullptr && !output->KeepsCategoryList()))
        EnterBrowseNode(kReasonUp, true);
}

void CategoryBrowsing::SetCurrentFilterCategory(std::int32_t kind, bool reset)
{
    mCategoryBrowsing = false;
    GoUpBrowseNode(reset);
    auto& children = mBrowseTreeRoot.mChildren;
    const auto found =
        std::find_if(children.begin(), children.end(), [kind](const auto& child) { return child->mKind == kind; });
    if (found == children.end())
    {
        QUILVANE_LOG_AT("controllers", CLog::kError, "SetCurrentFilterCategory", ": Subvisitable not found - ", kind);
        return;
    }
    mCurrentBrowseNode = found->get();
    mCurrentBrowseNode->mIndex = 0;
    HighlightBrowseSelection();
    RevealBrowseNode(mCurrentBrowseNode);
    const HardwareDisplayInfo info = GetHardwareDisplayInfo();
    mView.Announce("Browsing " + info.contextText + ", " + info.mainText);
    mHardware.ShowOnHardwareDisplay(info);
}

HardwareDisplayInfo CategoryBrowsing::BrowseCategoryStep(std::int32_t steps, float fraction)
{
    steps = AccumulateEncoder(steps, fraction);
    if (mHost.IsPlaylistLive())
    {
        IPlaylistController& playlist = *mHost.GetPlaylistController();
        if (playlist.GetSongNames().size() < 2 || mCurrentBrowseNode == nullptr || EntryCount(*mCurrentBrowseNode) == 0)
            mStepping.BrowseStep(steps, 0.0f);
        else if (steps != 0)
            playlist.SelectAdjacentSong(steps > 0 ? 1 : -1);
        mView.Announce(playlist.GetCurrentSongName());
        HardwareDisplayInfo info;
        info.mainText = playlist.GetItemDisplayName(playlist.GetCurrentPosition(), true);
        info.contextText = playlist.GetCurrentSongName();
        return info;
    }
    StepInBrowseNode(steps, 1, true);
    if (steps != 0)
        mHost.OnCategoryStep();
    const HardwareDisplayInfo info = GetHardwareDisplayInfo();
    mView.Announce(info.mainText);
    return info;
}

HardwareDisplayInfo CategoryBrowsing::BrowseCategoryPush(bool apply)
{
    if (mHost.IsPlaylistLive())
    {
        IPlaylistController& playlist = *mHost.GetPlaylistController();
        const auto entries = playlist.GetEntries();
        const std::int32_t position = playlist.GetCurrentPosition();
        if (position >= 0 && static_cast<std::size_t>(position) < entries.size() &&
            !entries[static_cast<std::size_t>(position)].song)
            playlist.SelectEntry(position, true);
        HardwareDisplayInfo info;
        info.mainText = playlist.GetItemDisplayName(position, true);
        info.contextText = playlist.GetCurrentSongName();
        return info;
    }
    EnterBrowseNode(1, apply);
    const HardwareDisplayInfo info = GetHardwareDisplayInfo();
    if (mPushLoadsFirstPreset && mCurrentBrowseNode != nullptr && mCurrentBrowseNode->mParent != nullptr &&
        mCurrentBrowseNode->mParent->mName != "Root")
        mStepping.LoadFirstResultRow();
    return info;
}

void CategoryBrowsing::ExitCategoryBrowsing(bool refreshView)
{
    mCategoryBrowsing = false;
    mEncoderRemainder = 0.0f;
    if (mCurrentBrowseNode != nullptr)
    {
        mCurrentBrowseNode->mIndex = -1;
        HighlightBrowseSelection();
        mCurrentBrowseNode = nullptr;
    }
    mStepping.BrowseStep(0, 0.0f);
    if (mHost.GetPresetManager() != nullptr)
    {
        mHost.GetPresetManager()->SetBrowseFeedback(1.0f);
        if (!mHost.IsPlaylistLive())
            mHardware.SendPresetToHardware(mStepping.GetBrowsedPresetId());
    }
    if (refreshView && mView.GetBrowserView() != nullptr)
    {
        mView.GetBrowserView()->OnCategoryBrowsingEnded();
        mView.GetBrowserView()->UpdateFocusState();
    }
}

void CategoryBrowsing::ToggleBrowseMode()
{
    mEncoderRemainder = 0.0f;
    if (mHost.IsPlaylistLive() && !mCategoryBrowsing)
    {
        mCategoryBrowsing = true;
        if (mHost.GetPlaylistController()->GetCurrentPosition() < 0)
            mHost.GetPlaylistController()->SelectFirstPreset();
    }
    else if (mHost.GetPlaylistController() != nullptr)
    {
        mHost.GetPlaylistController()->HighlightPlaylist(-1);
        if (mHost.IsPlaylistLive())
            mHost.GetPlaylistController()->ExitPlaylists();
    }
    mCategoryBrowsing = true;
    GoUpBrowseNode(true);
    const HardwareDisplayInfo info = GetHardwareDisplayInfo();
    mView.Announce("Browsing " + info.contextText + ", " + info.mainText);
    mHardware.ShowOnHardwareDisplay(info);
    if (mHost.GetPresetManager() != nullptr)
        mHost.GetPresetManager()->SetBrowseFeedback(0.0f);
}

void CategoryBrowsing::BrowseBack()
{
    GoUpBrowseNode(true);
    mHardware.ShowOnHardwareDisplay(GetHardwareDisplayInfo());
}

void CategoryBrowsing::BrowseAdjacent(std::int32_t direction, bool forcePresets)
{
    if (mHost.IsPlaylistLive())
    {
        IPlaylistController& playlist = *mHost.GetPlaylistController();
        if (!mCategoryBrowsing || forcePresets || playlist.GetSongNames().size() < 2)
            mStepping.BrowseStep(direction, 0.0f);
        else
            playlist.SelectAdjacentSong(direction);
        return;
    }
    if (!mCategoryBrowsing || forcePresets)
    {
        mEncoderRemainder = 0.0f;
        mStepping.BrowseStep(direction, 0.0f);
        mStepping.LoadSelectedPreset();
        return;
    }
    BrowseNode* node = mCurrentBrowseNode;
    if (node == nullptr || node->mParent == nullptr)
        return;
    node->mIndex = -1;
    HighlightBrowseSelection();
    BrowseNode* parent = node->mParent;
    mCurrentBrowseNode = parent;
    if (BrowseNode* grandparent = parent->mParent; grandparent != nullptr && grandparent->mFilter != nullptr)
    {
        mCurrentBrowseNode = grandparent;
        ApplyBrowseSelection();
        mCurrentBrowseNode = parent;
    }
    StepInBrowseNode(direction, 0, true);
    EnterBrowseNode(2, true);
}

void CategoryBrowsing::HighlightBrowseSelection()
{
    mHost.GetTags()->HighlightTag(std::string());
    if (mHost.GetPlaylistController() != nullptr)
        mHost.GetPlaylistController()->HighlightPlaylist(-1);
    BrowseNode* node = mCurrentBrowseNode;
    if (node == nullptr)
        return;
    if (node->mFilter != nullptr)
        node->mFilter->mFocusedIndex = node->mIndex;
    if (node->mValuesFromFilter)
    {
        if (node->mComponent != nullptr)
            node->mComponent->SetHighlighted(node->mIndex == 0);
        return;
    }
    for (std::size_t i = 0; i < node->mChildren.size(); ++i)
    {
        BrowseNode& child = *node->mChildren[i];
        const bool selected = static_cast<std::int32_t>(i) == node->mIndex;
        if (child.mComponent != nullptr)
            child.mComponent->SetHighlighted(selected);
        if (selected && child.mKind == kBrowseTag)
            mHost.GetTags()->HighlightTag(mModel.TagRows().GetTagNameFromDisplayName(child.mName));
    }
    if (node->mKind == kBrowsePlaylists && mHost.GetPlaylistController() != nullptr &&
        (node->mIndex == -1 || node->mIndex < static_cast<std::int32_t>(node->mChildren.size())))
        mHost.GetPlaylistController()->HighlightPlaylist(node->mIndex);
}

void CategoryBrowsing::RevealBrowseNode(BrowseNode* node)
{
    if (node == nullptr || node->mComponent == nullptr || node->mComponent->IsHidden())
        return;
    node->mComponent->SetHighlighted(true);
    node->mComponent->RevealAndRefresh();
    node->mComponent->SetHighlighted(false);
}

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

void CategoryBrowsing::BuildBrowseTree()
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
    if (mFilters.variations.mVisible && mFilters.variations.mEnabled)
        category("Instruments", kBrowseInstruments, mFilters.variations, 0)
            ->AddChild("", kBrowsePresetList, nullptr, nullptr);
    if (mFilters.types.mVisible && mFilters.types.mEnabled)
    {
        BrowseNode* types = category("Types", kBrowseTypes, mFilters.types, 0);
        BrowseNode* subtypes = types->AddChild("", kBrowseValueList, &mFilters.subtypes, types->mComponent);
        subtypes->mValuesFromFilter = true;
        subtypes->mAutoEnter = 2;
        subtypes->AddChild("", kBrowsePresetList, nullptr, nullptr);
    }
    RefreshTagsMenu();
    RefreshPlaylistsMenu();
    if (mFilters.characteristics.mVisible && mFilters.characteristics.mEnabled)
        category("Characteristics", kBrowseCharacteristics, mFilters.characteristics, 2)
            ->AddChild("", kBrowsePresetList, nullptr, nullptr);
    if (mFilters.packs.mVisible && mFilters.packs.mEnabled)
        category("Sound Banks", kBrowseSoundBanks, mFilters.packs, 0)
            ->AddChild("", kBrowsePresetList, nullptr, nullptr);
    if (mFilters.artists.mVisible && mFilters.artists.mEnabled)
        category("Artists", kBrowseArtists, mFilters.artists, 2)->AddChild("", kBrowsePresetList, nullptr, nullptr);
}

void CategoryBrowsing::RefreshTagsMenu()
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

void CategoryBrowsing::RefreshPlaylistsMenu()
{
    if (mHost.GetPlaylistController() == nullptr)
        return;
    const std::vector<std::string> playlists = mHost.GetPlaylistController()->GetPlaylistNames();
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

void CategoryBrowsing::ApplyBrowseSelection()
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
    mHost.ResetFilters(false);
    node->mFilter->SetSelection({value}, true);
    mActiveFilters.Update();
}

// ---------------------------------------------------------------------------
// The hardware screen and announcements

HardwareDisplayInfo CategoryBrowsing::GetHardwareDisplayInfo()
{
    HardwareDisplayInfo info;
    if (mHost.IsPlaylistLive())
    {
        IPlaylistController& playlist = *mHost.GetPlaylistController();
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

void CategoryBrowsing::AnnounceBrowsingStatus(const HardwareDisplayInfo& info)
{
    std::string status = "Browsing " + info.contextText + ", ";
    if (mCurrentBrowseNode != nullptr &&
        (mCurrentBrowseNode->mKind == kBrowsePresetList || mCurrentBrowseNode->mKind == kBrowseLiked ||
         mCurrentBrowseNode->mKind == kBrowseTag))
        status += std::to_string(mModel.mRows.size()) + " presets, ";
    mView.Announce((NoteAnnouncedStatus(status) ? status : std::string()) + info.mainText);
}

bool CategoryBrowsing::NoteAnnouncedStatus(const std::string& status)
{
    if (status == mLastAnnouncedStatus)
        return false;
    mLastAnnouncedStatus = status;
    return true;
}

void CategoryBrowsing::LeaveFilterView()
{
    // The filter level the page browsed ends with it.
    if (mCurrentBrowseNode != nullptr)
    {
        mCurrentBrowseNode->mIndex = -1;
        HighlightBrowseSelection();
        mCurrentBrowseNode = nullptr;
    }
    if (mCategoryBrowsing)
    {
        mCategoryBrowsing = false;
        mStepping.BrowseStep(0, 0.0f);
        if (IPresetBrowserView* view = mView.GetBrowserView())
            view->OnCategoryBrowsingEnded();
    }
}

// ---------------------------------------------------------------------------
// Playlists, type buttons and the hardware output

bool CategoryBrowsing::OpenPlaylistAt(std::int32_t index)
{
    if (mHost.GetPlaylistController() == nullptr)
        return false;
    const std::vector<std::string> names = mHost.GetPlaylistController()->GetPlaylistNames();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size())
        return false;
    mHost.GetPlaylistController()->OpenPlaylist(names[static_cast<std::size_t>(index)]);
    if (auto* own = dynamic_cast<PlaylistController*>(mHost.GetPlaylistController()))
    {
        own->mSelectedSong = -1;
        own->SetSongCursor(-1);
    }
    return true;
}

bool CategoryBrowsing::SelectPlaylistItem(std::int32_t position)
{
    if (mHost.GetPlaylistController() == nullptr || mHost.GetPlaylistController()->GetEntries().empty())
        return false;
    // A pad loads its preset counted from the song the hardware chose, on into the next songs.
    if (auto* own = dynamic_cast<PlaylistController*>(mHost.GetPlaylistController()))
        return own->LoadPresetAtSongCursor(position);
    return mHost.GetPlaylistController()->SelectPresetOfSong(mHost.GetPlaylistController()->GetSelectedSong(), position,
                                                             false);
}

bool CategoryBrowsing::SelectPlaylistSong(std::int32_t index)
{
    if (mHost.GetPlaylistController() == nullptr)
        return false;
    if (index < 0 || static_cast<std::size_t>(index) >= mHost.GetPlaylistController()->GetSongNames().size())
        return false;
    if (auto* own = dynamic_cast<PlaylistController*>(mHost.GetPlaylistController()))
    {
        own->mSelectedSong = index;
        own->SetSongCursor(index);
    }
    return true;
}

bool CategoryBrowsing::HandlePlaylistKey(std::int32_t keyCode)
{
    constexpr std::int32_t kUpArrow = 0xF700;
    constexpr std::int32_t kDownArrow = 0xF701;
    if (!mHost.IsPlaylistLive())
        return false;
    if (keyCode != kUpArrow && keyCode != kDownArrow)
        return false;
    const std::int32_t direction = keyCode == kUpArrow ? -1 : 1;
    const auto entries = mHost.GetPlaylistController()->GetEntries();
    for (std::int32_t i = mHost.GetPlaylistController()->GetCursor() + direction;
         i >= 0 && static_cast<std::size_t>(i) < entries.size(); i += direction)
    {
        if (entries[static_cast<std::size_t>(i)].song)
        {
            if (auto* own = dynamic_cast<PlaylistController*>(mHost.GetPlaylistController()))
                own->mCursor = i;
            continue;
        }
        mHost.GetPlaylistController()->SelectEntry(i, true);
        break;
    }
    return true;
}

bool CategoryBrowsing::SelectTypeCategory(std::int32_t previousButton, std::int32_t button)
{
    static const char* const kTypeButtons[] = {"Piano", "Electric Piano", "Organ",    "Pad",
                                               "Bass",  "Lead",           "Sequence", "Keys"};
    if (button == previousButton)
        button = 0;
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->ClearSearchAndActiveFilters();
    if (mHost.IsPlaylistLive())
    {
        mHost.GetPlaylistController()->ExitPlaylists();
        if (mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->UpdateFocusState();
    }
    mHost.ResetFilters(false);
    if (button >= 1 && button <= 8)
        mFilters.types.SetSelection({kTypeButtons[button - 1]}, false);
    else if (button == 9)
        mFilters.variations.SetSelection({"Multi"}, false);
    if (mFilters.types.mSelection.size() == 1)
        mView.Announce("Select " + *mFilters.types.mSelection.begin());
    else if (mFilters.variations.mSelection.size() == 1)
        mView.Announce("Select " + *mFilters.variations.mSelection.begin());
    mHost.RunFilterQuery(true, true);
    mActiveFilters.Update();
    if (mHost.GetPresetManager() != nullptr)
        mHost.GetPresetManager()->SetCategoryFeedback(button);
    mEncoderRemainder = 0.0f;
    // The first preset of the new list, not the row the current preset happens to have there.
    if (!mModel.mRows.empty())
        mModel.mPendingRow = 0;
    mStepping.BrowseStep(0, 0.0f);
    mStepping.LoadSelectedPreset();
    return true;
}

} // namespace Quilvane::JuceQuilvaneLib
