// Category browsing from a hardware controller: the encoder walks the
// entries of a node of the filter-category tree, a push enters the selected
// entry (applying it as a filter), back goes up; the list mode switch, the
// previous and next buttons and leaving category browsing.

#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/IPresetManager.h"

#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::int32_t kReasonUp = 3;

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

void PresetBrowserController::SetListMode(std::int32_t mode, bool resetFilters)
{
    const std::int32_t previous = mModel.mListMode;
    if (previous == mode)
        return;
    mModel.mListMode = mode;
    if (mode != PresetBrowserModel::kListUser)
    {
        if (mode == PresetBrowserModel::kListLiked || mode == PresetBrowserModel::kListTag)
            ResetFilters(false);
        else if (previous != PresetBrowserModel::kListUser && resetFilters)
            ResetFilters(true);
        else
            RunFilterQuery(true, true);
    }
    if (mode != PresetBrowserModel::kListAll)
    {
        if (mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->ScrollResultsToTop();
        RunFilterQuery(true, true);
    }
    if (IOutputHWManager* output = mHardware.GetOutputHWManager();
        output != nullptr && (previous == PresetBrowserModel::kListLiked || mode == PresetBrowserModel::kListLiked))
        output->ShowLikedList(mode == PresetBrowserModel::kListLiked);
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
    mHardware.ShowOnHardwareDisplay(GetHardwareDisplayInfo());
    SelectPresetByPath(mModel.mCurrentPath);
}

void PresetBrowserController::StepInBrowseNode(std::int32_t steps, std::int32_t reason, bool wrap)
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
        BrowseStep(steps, 0.0f);
        return;
    }
    GoUpBrowseNode(true);
    if (mCurrentBrowseNode != nullptr && mCurrentBrowseNode->mKind == kBrowseValueList)
        GoUpBrowseNode(true);
}

void PresetBrowserController::EnterBrowseNode(std::int32_t reason, bool apply)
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
            mTagsController->SetCurrentTag(mModel.TagRows().GetTagNameFromDisplayName(child->mName));
            SetListMode(PresetBrowserModel::kListTag, true);
        }
        else if (child->mKind == kBrowseLiked)
            SetListMode(PresetBrowserModel::kListLiked, true);
    }
    else if (mHardwarePresetList)
        LoadSelectedPreset();
    if (mTypeOnPresetLevel && child != nullptr && child->mKind == kBrowsePresetList && node->mKind == kBrowseValueList)
    {
        mTypesFilter.SetSelection({node->mName}, false);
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
            BrowseStep(0, 0.0f);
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
                OnCategoryEntered(reason);
        }
    }
    if (mCurrentBrowseNode != nullptr && mCurrentBrowseNode->mKind == kBrowsePlaylist && mPlaylistController != nullptr)
        mPlaylistController->OpenPlaylist(mCurrentBrowseNode->mName);
}

void PresetBrowserController::GoUpBrowseNode(bool reset)
{
    if (reset)
    {
        mModel.mListMode = PresetBrowserModel::kListAll;
        SelectPresetByPath(mModel.mCurrentPath);
        ResetFilters(true);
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
            OnCategoryEntered(kReasonUp);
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
    if (mPresetManager == nullptr || (output != nullptr && !output->KeepsCategoryList()))
        EnterBrowseNode(kReasonUp, true);
}

void PresetBrowserController::SetCurrentFilterCategory(std::int32_t kind, bool reset)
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

HardwareDisplayInfo PresetBrowserController::BrowseCategoryStep(std::int32_t steps, float fraction)
{
    steps = AccumulateEncoder(steps, fraction);
    if (IsPlaylistLive())
    {
        IPlaylistController& playlist = *mPlaylistController;
        if (playlist.GetSongNames().size() < 2 || mCurrentBrowseNode == nullptr || EntryCount(*mCurrentBrowseNode) == 0)
            BrowseStep(steps, 0.0f);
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
        OnCategoryStep();
    const HardwareDisplayInfo info = GetHardwareDisplayInfo();
    mView.Announce(info.mainText);
    return info;
}

HardwareDisplayInfo PresetBrowserController::BrowseCategoryPush(bool apply)
{
    if (IsPlaylistLive())
    {
        IPlaylistController& playlist = *mPlaylistController;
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
        LoadFirstResultRow();
    return info;
}

void PresetBrowserController::ExitCategoryBrowsing(bool refreshView)
{
    mCategoryBrowsing = false;
    mEncoderRemainder = 0.0f;
    if (mCurrentBrowseNode != nullptr)
    {
        mCurrentBrowseNode->mIndex = -1;
        HighlightBrowseSelection();
        mCurrentBrowseNode = nullptr;
    }
    BrowseStep(0, 0.0f);
    if (mPresetManager != nullptr)
    {
        mPresetManager->SetBrowseFeedback(1.0f);
        if (!IsPlaylistLive())
            mHardware.SendPresetToHardware(GetBrowsedPresetId());
    }
    if (refreshView && mView.GetBrowserView() != nullptr)
    {
        mView.GetBrowserView()->OnCategoryBrowsingEnded();
        mView.GetBrowserView()->UpdateFocusState();
    }
}

void PresetBrowserController::ToggleBrowseMode()
{
    mEncoderRemainder = 0.0f;
    if (IsPlaylistLive() && !mCategoryBrowsing)
    {
        mCategoryBrowsing = true;
        if (mPlaylistController->GetCurrentPosition() < 0)
            mPlaylistController->SelectFirstPreset();
    }
    else if (mPlaylistController != nullptr)
    {
        mPlaylistController->HighlightPlaylist(-1);
        if (IsPlaylistLive())
            mPlaylistController->ExitPlaylists();
    }
    mCategoryBrowsing = true;
    GoUpBrowseNode(true);
    const HardwareDisplayInfo info = GetHardwareDisplayInfo();
    mView.Announce("Browsing " + info.contextText + ", " + info.mainText);
    mHardware.ShowOnHardwareDisplay(info);
    if (mPresetManager != nullptr)
        mPresetManager->SetBrowseFeedback(0.0f);
}

void PresetBrowserController::BrowseBack()
{
    GoUpBrowseNode(true);
    mHardware.ShowOnHardwareDisplay(GetHardwareDisplayInfo());
}

void PresetBrowserController::BrowseAdjacent(std::int32_t direction, bool forcePresets)
{
    if (IsPlaylistLive())
    {
        IPlaylistController& playlist = *mPlaylistController;
        if (!mCategoryBrowsing || forcePresets || playlist.GetSongNames().size() < 2)
            BrowseStep(direction, 0.0f);
        else
            playlist.SelectAdjacentSong(direction);
        return;
    }
    if (!mCategoryBrowsing || forcePresets)
    {
        mEncoderRemainder = 0.0f;
        BrowseStep(direction, 0.0f);
        LoadSelectedPreset();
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

void PresetBrowserController::HighlightBrowseSelection()
{
    mTagsController->HighlightTag(std::string());
    if (mPlaylistController != nullptr)
        mPlaylistController->HighlightPlaylist(-1);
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
            mTagsController->HighlightTag(mModel.TagRows().GetTagNameFromDisplayName(child.mName));
    }
    if (node->mKind == kBrowsePlaylists && mPlaylistController != nullptr &&
        (node->mIndex == -1 || node->mIndex < static_cast<std::int32_t>(node->mChildren.size())))
        mPlaylistController->HighlightPlaylist(node->mIndex);
}

void PresetBrowserController::RevealBrowseNode(BrowseNode* node)
{
    if (node == nullptr || node->mComponent == nullptr || node->mComponent->IsHidden())
        return;
    node->mComponent->SetHighlighted(true);
    node->mComponent->RevealAndRefresh();
    node->mComponent->SetHighlighted(false);
}
} // namespace Quilvane::JuceQuilvaneLib
