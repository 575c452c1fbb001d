// Whether the playlist plays, and the deletion of the selected presets.

#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/IPresetManager.h"

#include "CLog.h"
#include "CTiming.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
bool PresetBrowserController::IsPlaylistLive() const
{
    return mPlaylistController != nullptr && mPlaylistController->IsLive();
}

std::int32_t PresetBrowserController::DeleteSelectedPresets()
{
    if (mView.GetSelectedRows().empty())
        return 0;
    const std::vector<std::string> paths = mStepping.GetPresetPathsFromRows(mView.GetSelectedRows());
    std::int32_t index = mModel.mCurrentRow;
    std::int32_t deleted = 0;
    for (const std::string& path : paths)
    {
        const std::string key = mModel.GetPresetKeyFromPath(path);
        if (DeletePreset(key, path))
            ++deleted;
    }
    mView.ClearSelectedRows();
    RunFilterQuery(true, true);
    const auto count = static_cast<std::int32_t>(mModel.mRows.size());
    if (index == count)
        --index;
    if (index >= 0 && index < count)
    {
        if (mView.GetBrowserView() != nullptr)
            mView.GetBrowserView()->SelectRow(index, KeepsSelectionVisible());
        mStepping.LoadPresetAtIndex(index);
    }
    return deleted;
}
} // namespace Quilvane::JuceQuilvaneLib
