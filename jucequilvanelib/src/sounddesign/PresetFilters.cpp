// The filters of the Utilities tab: presets to process by the stored value of
// one parameter (with a CSV file of the matches in the export folder), and
// every preset of the product by its sound designer, both shown in the
// browser's result list.

#include "sounddesign/SoundDesignerModeController.h"

#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <boost/filesystem/path.hpp>

#include <cstdlib>
#include <fstream>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
bool Compares(float stored, std::uint32_t comparison, float value)
{
    switch (comparison)
    {
    case 0:
        return stored == value;
    case 1:
        return stored <= value;
    case 2:
        return stored >= value;
    case 3:
        return stored < value;
    case 4:
        return stored > value;
    case 5:
        return stored != value;
    default:
        return false;
    }
}

/** The identity a result row of a filter carries: what the browser's rows show. */
PresetDataId RowIdentity(const PresetDataId& id)
{
    PresetDataId row;
    row.name = id.name;
    row.packName = id.packName;
    row.soundDesigner = id.soundDesigner;
    row.type = id.type;
    row.subtype = id.subtype;
    row.instrumentVersion = id.instrumentVersion;
    row.instrumentIndex = id.instrumentIndex;
    row.mode = id.mode;
    row.variationIndex = id.variationIndex;
    row.isFactory = id.isFactory;
    row.isFavorite = id.isFavorite;
    row.flagA = id.flagA;
    row.flagB = id.flagB;
    row.flagC = id.flagC;
    row.playlistPreset = id.playlistPreset;
    row.auxiliaryText = id.auxiliaryText;
    row.legacyType = id.legacyType;
    return row;
}
} // namespace

void SoundDesignerModeController::ShowRowsInBrowser(const std::vector<std::pair<PresetDataId, std::string>>& matches)
{
    if (matches.empty())
    {
        SetStatus("No preset match", StatusKind::Warning);
        return;
    }
    PresetBrowserController& browser = RequireBrowserController();
    // The rows and the views belong to the message thread: they change under its lock at once.
    WithMessageThreadLock([&] {
        std::vector<PresetBrowserModel::ResultRow> rows;
        for (const auto& [id, path] : matches)
        {
            PresetBrowserModel::ResultRow row;
            row.mId = id;
            const std::string key = browser.GetModel().GetPresetKeyFromPath(path);
            row.mKey = key.empty() ? -1 : std::atoi(key.c_str());
            row.mFilePath = path;
            rows.push_back(std::move(row));
        }
        browser.GetModel().mRows = std::move(rows);
        browser.GetModel().mCurrentRow = -1;
        SetStatus(std::to_string(matches.size()) + " presets match. See the result list", StatusKind::Success);
        browser.RunFilterQuery(false, false);
        if (IPresetBrowserView* view = browser.View().GetBrowserView())
            view->RefreshResults(false);
    });
}

void SoundDesignerModeController::FilterPresetsByParameter(const std::string& parameter, std::uint32_t comparison,
                                                           float value)
{
    SetStatus("Filtering all the presets for the parameter " + parameter, StatusKind::Warning);
    RequireBrowserController();
    const std::string name = mMultiPartPresets ? "_Slot-1_" + parameter : parameter;
    std::vector<std::pair<PresetDataId, std::string>> matches;
    std::vector<float> values;
    for (const PresetDataId& id : CollectPresetsToProcess())
    {
        const std::string path = PresetPathOf(id);
        PresetData record;
        // An unreadable preset has no values: it matches nothing.
        ReadPresetFile(record, path, 2);
        const auto stored = record.values.find(name);
        if (stored == record.values.end() || !Compares(stored->second, comparison, value))
            continue;
        matches.emplace_back(RowIdentity(record.id), path);
        values.push_back(stored->second);
    }
    if (!matches.empty())
    {
        const std::string file = ExportFilePath(name + ".csv");
        WithMessageThreadLock([&] {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            if (!out)
                return;
            out << "Preset,Value\n";
            for (std::size_t n = 0; n < matches.size(); ++n)
                out << CsvField(matches[n].second) << "," << values[n] << "\n";
        });
    }
    ShowRowsInBrowser(matches);
}

void SoundDesignerModeController::SoundDesignerFilter(const std::string& designer)
{
    SetStatus("Filtering all the presets with sound designer " + designer, StatusKind::Warning);
    std::vector<std::pair<PresetDataId, std::string>> matches;
    for (const PresetDataId& id : CollectProductPresets())
        if (designer == "ALL" || id.soundDesigner == designer)
            matches.emplace_back(id, PresetPathOf(id));
    ShowRowsInBrowser(matches);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
