#pragma once
// The browser controller as the parts it owns use it: the tags, the playlists,
// their files and the filter lists reach the model, the database, the presets
// folder and the view through it. A header of declarations only, so those
// parts include it instead of the whole controller.

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ActiveFiltersModel;
class Database;
class IPresetBrowserView;
class PresetBrowserController;
class PresetBrowserModel;

class IBrowserCore
{
public:
    virtual ~IBrowserCore() = default;

    /** The controller itself, for the parts that hand it to the browser's GUI. */
    virtual PresetBrowserController* AsController() = 0;
    virtual PresetBrowserModel& GetModel() = 0;
    virtual Database& GetDatabase() = 0;
    virtual ActiveFiltersModel& GetActiveFilters() = 0;
    virtual const std::string& GetPresetsFolder() const = 0;
    /** The bound browser view, or null. */
    virtual IPresetBrowserView* GetBrowserView() const = 0;
    /** Removes the file, then the rows; false (logged) when the file stays. */
    virtual bool DeletePreset(const std::string& key, const std::string& path) = 0;
    /** Rebuilds the result rows (runQuery) and refreshes the view. */
    virtual void RunFilterQuery(bool runQuery, bool revealCurrent) = 0;
    /** The tags changed: the toolbar's tags menu is built again. */
    virtual void RefreshTagsMenu() = 0;
    /** Records a usage event with the preset manager. */
    virtual void RecordUsageEvent(const std::string& category, const std::string& action, const std::string& value) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
