// The result list: the filter query's runs (PresetFilterQuery's statement) and
// the view they refresh, the current preset and the pending row, stepping
// through the rows and the load requests handed to the preset manager.

#include "PresetBrowser/PresetBrowserController.h"

#include "PresetBrowser/PresetBrowserModelQueries.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLoader.h"

#include "CLog.h"
#include "CTiming.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "LogLocation.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kTimingCategory = "timing";
} // namespace

// ---------------------------------------------------------------------------
// The reset

void PresetBrowserController::ResetFilters(bool rerun)
{
    const bool severalSelected = !HasAtMostOneSelectedRow();
    mModel.mSearchText.clear();
    for (SmartFilledController* list : std::initializer_list<SmartFilledController*>{
             &mFilters.GetPacksFilter(), &mFilters.GetTypesFilter(), &mFilters.GetSubtypesFilter(),
             &mFilters.GetCharacteristicsFilter(), &mFilters.GetVariationsFilter(), &mFilters.GetArtistsFilter(),
             &mFilters.GetDesignersFilter()})
        list->SetSelection({}, false);
    if (rerun)
        mFilters.GetBanksFilter().SetSelection({}, false);
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->ClearSearchAndActiveFilters();
    if (rerun)
        RunFilterQuery(true, true);
    if (mView.GetBrowserView() != nullptr)
    {
        mView.GetBrowserView()->SelectRow(mModel.mCurrentRow, KeepsSelectionVisible());
        if (severalSelected)
            mView.GetBrowserView()->OnSelectionChanged();
    }
}

bool PresetBrowserController::HasNonTypeFilter() const
{
    return !mFilters.GetPacksFilter().mSelection.empty() || !mFilters.GetSubtypesFilter().mSelection.empty() ||
           !mFilters.GetCharacteristicsFilter().mSelection.empty() ||
           !mFilters.GetVariationsFilter().mSelection.empty() || !mFilters.GetDesignersFilter().mSelection.empty() ||
           !mFilters.GetArtistsFilter().mSelection.empty() || !mModel.mSearchText.empty();
}

bool PresetBrowserController::HasNarrowingFilter() const
{
    return mFilters.GetTypesFilter().mSelection.size() > 1 || HasNonTypeFilter();
}

bool PresetBrowserController::HasAtMostOneSelectedRow() const
{
    return mView.GetBrowserView() == nullptr || mView.GetBrowserView()->GetSelectedRows().size() <= 1;
}

void PresetBrowserController::RestoreResultListPreferences()
{
    if (mView.GetBrowserView() != nullptr)
        mView.GetBrowserView()->RestoreResultListPreferences();
}

// ---------------------------------------------------------------------------
// The filter query

void PresetBrowserController::RunFilterQuery(bool runQuery, bool revealCurrent)
{
    ++mFilterQueries;
    if (mRunningFilterQuery)
        return;
    mRunningFilterQuery = true;
    const bool severalSelected = !HasAtMostOneSelectedRow();
    if (runQuery)
    {
        CTiming timing("Time to filterPresetList", kTimingCategory, CLog::kInfo);
        if (mFilterQuery.Run())
            UpdateSmartFilledMatchingNames();
    }
    if (mView.GetBrowserView() != nullptr)
    {
        mView.GetBrowserView()->RefreshResults(revealCurrent);
        if (severalSelected)
            mView.GetBrowserView()->OnSelectionChanged();
    }
    mRunningFilterQuery = false;
}

// ---------------------------------------------------------------------------
// Names and paths

std::string PresetBrowserController::GetInstrumentDisplayName(std::int32_t index) const
{
    if (index < 0)
        return std::string();
    const auto catalogIndex = static_cast<std::uint32_t>(index);
    const auto& overrides = InstrumentCatalog::ShortNames();
    const auto found = overrides.find(catalogIndex);
    if (found != overrides.end())
        return found->second;
    return catalogIndex < InstrumentCatalog::kRowCount ? InstrumentCatalog::GetDisplayName(catalogIndex, false)
                                                       : std::string();
}

std::string PresetBrowserController::GetPresetPathForId(const PresetDataId& id) const
{
    std::string root = GetPresetManagerFolder();
    if (root.empty())
        root = mPresetsFolder;
    const fs::path folder = fs::path(root) / InstrumentCatalog::GetDisplayName(
                                                 static_cast<std::uint32_t>(std::max(id.instrumentIndex, 0)), true);
    const auto path = PresetData::GetPresetFilePath(folder.string(), id, id.isFactory);
    return PresetBrowserModel::NormalizePath(path.string());
}
} // namespace Quilvane::JuceQuilvaneLib
