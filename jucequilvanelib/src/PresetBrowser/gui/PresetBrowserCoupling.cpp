// The panel between the controller's result rows and the result list with
// its header: the display rows, the selection kept in step with the current
// preset, and the list's and header's events turned into query changes.

#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetLikes.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/PresetFilterQuery.h"

#include "Preset/IPresetManager.h"
#include "widgets/buttons/Button.h"

#include <filesystem>
#include <tuple>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    return a == b || std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

std::int32_t ThirdColumnSortKey(std::size_t option)
{
    static const std::int32_t keys[] = {PresetBrowserModel::kSortSoundDesigner, PresetBrowserModel::kSortPack,
                                        PresetBrowserModel::kSortInstrument};
    return option < 3 ? keys[option] : PresetBrowserModel::kSortNone;
}

bool ShowsThirdColumn(std::int32_t key)
{
    return key == PresetBrowserModel::kSortSoundDesigner || key == PresetBrowserModel::kSortInstrument ||
           key == PresetBrowserModel::kSortPack;
}

bool NameLike(std::int32_t key)
{
    return key == PresetBrowserModel::kSortName || key == PresetBrowserModel::kSortFeaturedThenName;
}

/** The type label of a row: the subtype ("Other" with its type), else the type. */
std::string TypeLabel(const PresetDataId& id)
{
    if (id.subtype.empty())
        return id.type;
    if (id.subtype == "Other")
        return "Other " + id.type;
    return id.subtype;
}
} // namespace

std::vector<SBrowserRow> PresetBrowser::BuildRows() const
{
    const auto& results = mBrowserController->GetModel().mRows;
    std::vector<SBrowserRow> rows;
    rows.reserve(results.size());
    std::size_t third = 0;
    if (mResultHeader != nullptr && mResultHeader->GetColumns().size() >= 3)
        third = mResultHeader->GetColumns()[2].mOptionIndex;
    for (const PresetBrowserModel::ResultRow& result : results)
    {
        const PresetDataId& id = result.mId;
        SBrowserRow row;
        row.mText1 = id.name;
        row.mText2 = TypeLabel(id);
        row.mText3 = third == 1   ? id.packName
                     : third == 2 ? mBrowserController->GetInstrumentDisplayName(id.instrumentIndex)
                                  : id.soundDesigner;
        row.mMulti = id.mode == 1 && (id.instrumentIndex == 1 || id.instrumentIndex == 60) && id.instrumentPart1 != 0 &&
                     id.instrumentPart2 != 0;
        row.mLiked = id.isFavorite;
        row.mFeatured = result.mFeatured;
        rows.push_back(std::move(row));
    }
    return rows;
}

void PresetBrowser::RefreshResultList(bool selectCurrent)
{
    if (mResultList == nullptr)
        return;
    mResultList->SetRows(BuildRows());
    if (selectCurrent)
        SelectCurrentPreset();
}

void PresetBrowser::SelectCurrentPreset()
{
    if (mResultList == nullptr)
        return;
    PresetBrowserModel& model = mBrowserController->GetModel();
    const PresetDataId id = mPresetManager.GetCurrentPresetIdentity().id;
    const std::string path = mBrowserController->GetPresetPathForId(id);
    const auto& rows = model.mRows;
    int index = -1;
    if (id.playlistPreset == 0)
    {
        const int current = model.mCurrentRow;
        if (current >= 0 && static_cast<std::size_t>(current) < rows.size() &&
            SameFile(rows[static_cast<std::size_t>(current)].mFilePath, path))
            index = current;
        else
        {
            const auto& banks = mBrowserController->Filters().GetPacksFilter().mSelection;
            const bool bankShown = banks.empty() || std::find(banks.begin(), banks.end(), id.packName) != banks.end();
            for (std::size_t i = 0; bankShown && i < rows.size(); ++i)
                if (SameFile(rows[i].mFilePath, path))
                {
                    index = static_cast<int>(i);
                    break;
                }
        }
    }
    if (mResultHeader != nullptr)
        mResultHeader->SetCounts(0, rows.size());
    SelectResultRow(index, mBrowserController->KeepsSelectionVisible());
    if (index != -1)
        mBrowserController->Stepping().SetCurrentPreset(id, rows[static_cast<std::size_t>(index)].mFilePath, index);
}

void PresetBrowser::SelectResultRow(int index, bool reveal)
{
    if (mResultList == nullptr)
        return;
    const std::vector<int> selection = index < 0 ? std::vector<int>() : std::vector<int>{index};
    mResultList->SetSelection(selection, reveal);
    if (reveal)
        if (auto* viewport = mResultList->findParentComponentOfClass<juce::Viewport>())
        {
            const int h = mResultList->GetRowHeight();
            if (index < 0)
                viewport->setViewPosition(0, 0);
            else
            {
                // A border of three rows around the revealed row.
                const int top = index * h;
                const int view = viewport->getViewPositionY();
                const int height = viewport->getViewHeight();
                if (top - 3 * h < view)
                    viewport->setViewPosition(viewport->getViewPositionX(), std::max(0, top - 3 * h));
                else if (top + 4 * h > view + height)
                    viewport->setViewPosition(viewport->getViewPositionX(), top + 4 * h - height);
            }
        }
    if (mResultHeader != nullptr)
        mResultHeader->SetCounts(selection.size(), mBrowserController->GetModel().mRows.size());
}

void PresetBrowser::OnListSelectionChanged(const std::vector<int>& /*selection*/)
{
    OnSelectionChanged();
}

void PresetBrowser::OnSelectionChanged()
{
    if (mResultList == nullptr)
        return;
    mBrowserController->View().SetSelectedRows(mResultList->GetSelectedRows());
    if (mResultHeader != nullptr)
        mResultHeader->SetCounts(mBrowserController->View().GetSelectedRows().size(),
                                 mBrowserController->GetModel().mRows.size());
    mNewPresetToDisplay(std::string(), 0);
    mInSelectionNotification = true;
    mResultListSelectionChanged();
    mInSelectionNotification = false;
}

void PresetBrowser::OnListRowClicked(int row, int kind)
{
    if (kind == 0)
        return; // single clicks load; a double click adds nothing
    Guarded("load", [&] {
        mBrowserController->Stepping().LoadPresetAtIndex(row);
        const PresetDataId current = mPresetManager.GetCurrentPresetIdentity().id;
        mBrowserController->RecordUsageEvent("Preset", "Clicked", current.name);
    });
}

void PresetBrowser::OnRowsLikedChanged(const std::map<int, SBrowserRow>& changed)
{
    Guarded("like", [&] {
        PresetBrowserModel& model = mBrowserController->GetModel();
        // Keys first: storing a like may run the query again and move the rows.
        std::vector<std::tuple<std::string, bool, bool>> likes;
        std::vector<std::string> keys;
        bool liked = false;
        for (const auto& [row, entry] : changed)
        {
            if (row < 0 || static_cast<std::size_t>(row) >= model.mRows.size())
                continue;
            liked = entry.mLiked;
            keys.push_back(std::to_string(model.mRows[static_cast<std::size_t>(row)].mKey));
            likes.emplace_back(keys.back(), entry.mLiked, row == model.mCurrentRow);
        }
        for (const auto& [key, value, isCurrent] : likes)
            mBrowserController->Likes().SetFavorite(key, value, isCurrent, -1, false);
        if (keys.empty())
            return;
        model.SetFavorites(keys, liked);
        if (model.mLikedFirst || model.mListMode == PresetBrowserModel::kListLiked)
            mBrowserController->RunFilterQuery(true, true);
    });
}

void PresetBrowser::OnColumnOptionSelected(std::size_t column, std::size_t option, bool selectCurrent)
{
    if (column != 2)
        return;
    Guarded("column", [&] {
        PresetBrowserModel& model = mBrowserController->GetModel();
        const std::int32_t key = ThirdColumnSortKey(option);
        if (ShowsThirdColumn(model.mSortColumn))
            model.mSortColumn = key;
        else if (ShowsThirdColumn(model.mSecondSortColumn))
            model.mSecondSortColumn = key;
        StorePreference(kColumnPreference, static_cast<float>(option));
        mBrowserController->RunFilterQuery(selectCurrent, true);
    });
}

void PresetBrowser::OnSortChanged(std::size_t column, std::size_t option, bool ascending)
{
    Guarded("sort", [&] {
        PresetBrowserModel& model = mBrowserController->GetModel();
        const std::int32_t key = column == 0   ? PresetBrowserModel::kSortName
                                 : column == 1 ? PresetBrowserModel::kSortTypeAndSubtype
                                               : ThirdColumnSortKey(option);
        const bool demote = column == 0 ? !NameLike(model.mSortColumn) : NameLike(model.mSortColumn);
        if (demote)
        {
            model.mSecondSortColumn = model.mSortColumn;
            model.mSecondSortDescending = model.mSortDescending;
        }
        model.mSortColumn = key;
        model.mSortDescending = !ascending;
        if (mResultHeader != nullptr && model.mFeaturedFirst)
            if (Button* featured = mResultHeader->GetFeaturedButton())
            {
                featured->SetToggleState(false);
                OnFeaturedToggled(false, false);
            }
        if (mResultHeader != nullptr && mBrowserController->GetFilterQuery().IsShuffle())
        {
            if (Button* random = mResultHeader->GetRandomButton())
                random->SetToggleState(false);
            mBrowserController->GetFilterQuery().SetShuffle(false);
        }
        model.mLikedFirst = false;
        mBrowserController->RunFilterQuery(true, true);
    });
}

void PresetBrowser::OnFavoritesToggled(bool on, bool selectCurrent)
{
    Guarded("favorites", [&] {
        mBrowserController->GetModel().mLikedFirst = on;
        mBrowserController->RunFilterQuery(selectCurrent, true);
        if (on)
            ScrollResultsToTop();
        StorePreference(kFavoritesPreference, on ? 1.0f : 0.0f);
    });
}

void PresetBrowser::OnFeaturedToggled(bool on, bool selectCurrent)
{
    Guarded("featured", [&] {
        PresetBrowserModel& model = mBrowserController->GetModel();
        if (on)
        {
            if (!NameLike(model.mSortColumn))
            {
                model.mSecondSortColumn = model.mSortColumn;
                model.mSecondSortDescending = model.mSortDescending;
                model.mSortColumn = PresetBrowserModel::kSortName;
                model.mSortDescending = false;
            }
            model.mFeaturedFirst = true;
            if (mResultHeader != nullptr)
                mResultHeader->ResetColumns(-1);
            mBrowserController->RunFilterQuery(selectCurrent, true);
            ScrollResultsToTop();
        }
        else
        {
            model.mFeaturedFirst = false;
            mBrowserController->RunFilterQuery(selectCurrent, true);
        }
        StorePreference(kFeaturedPreference, on ? 1.0f : 0.0f);
    });
}
} // namespace Quilvane::JuceQuilvaneLib
