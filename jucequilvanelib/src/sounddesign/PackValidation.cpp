// The pack validation: every preset to process read from its file and run
// through the release rules, its findings filed as errors or warnings.

#include "sounddesign/SoundDesignerModeController.h"

#include "Preset/ConversionChecks.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetValidation.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/SoundTaxonomy.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <map>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
using Counts = std::map<std::int32_t, std::size_t>;

Counts CountsOf(const PresetCheckResultContainer& results)
{
    Counts counts;
    for (const auto& [code, entries] : results.GetResults())
        counts[code] = entries.size();
    return counts;
}

/** The entries filed since `before` name the preset's real file; those filed without a preset
    carry it too, so that a report line and a double-click know the preset. */
void AttachNewResults(PresetCheckResultContainer& results, const Counts& before, const PresetData& preset,
                      const std::string& path)
{
    for (const auto& [code, entries] : results.GetResults())
    {
        const auto known = before.find(code);
        const std::size_t first = known == before.end() ? 0 : known->second;
        for (std::size_t index = first; index < entries.size(); ++index)
        {
            auto& entry = const_cast<PresetCheckResult&>(entries[index]);
            if (entry.reportedPath.empty())
                entry.preset = preset;
            entry.currentPath = path;
            entry.reportedPath = path;
        }
    }
}

constexpr const char* kOldArchiveAdvice =
    ". This file will not be readbale into released Qz6 Pw3 version. You should convert the bank by calling "
    "Export To Qz6 Format from the menu and then revalidate your pack";
} // namespace

void SoundDesignerModeController::ValidatePack()
{
    const std::optional<Selection> selection = CurrentSelection();
    const std::string pack = selection ? selection->pack : std::string();
    SetStatus("Validating Pack " + pack, StatusKind::Warning);
    {
        const std::lock_guard<std::mutex> lock(mResultsMutex);
        mErrors.Clear();
        mWarnings.Clear();
    }
    const std::vector<PresetDataId> presets = CollectPresetsToProcess();
    if (presets.empty())
    {
        if (IsStopRequested())
            SetStatus("Validation cancelled", StatusKind::Warning);
        return;
    }
    const double step = 0.75 / static_cast<double>(presets.size());
    const std::vector<std::string> acceptedPacks{pack};
    bool runFlag = false;
    for (const PresetDataId& id : presets)
    {
        if (IsStopRequested())
        {
            mProgress = 1.0;
            SetStatus("Validation cancelled", StatusKind::Warning);
            return;
        }
        // The database is asked before the results are locked: the message thread may be
        // waiting for them while this thread waits for it.
        const std::string path = PresetPathOf(id);
        const std::lock_guard<std::mutex> lock(mResultsMutex);
        const Counts errorsBefore = CountsOf(mErrors);
        const Counts warningsBefore = CountsOf(mWarnings);
        PresetData preset;
        if (path.empty() || !ReadPresetFile(preset, path, 2))
        {
            // The reader has logged the file and what it could not read.
            const std::string label = PresetValidation::FileLabel(id);
            PresetCheckResult& entry = mErrors.AddMessage(43, label);
            entry.currentPath = path;
            entry.reportedPath = path;
            entry.preset.id.name = id.name;
            entry.preset.id.packName = id.packName;
            entry.preset.id.instrumentIndex = id.instrumentIndex;
            SetStatus("Can't read " + label, StatusKind::Error);
            continue;
        }
        const std::string label = PresetValidation::FileLabel(preset.id);
        const std::int32_t version = PresetData::ProbeArchiveVersion(mErrors, path);
        if (version >= 8)
            mErrors.AddEntry(37,
                             PresetData::GetPresetFilePath("", preset.id, preset.id.isFactory).generic_string() +
                                 kOldArchiveAdvice,
                             preset);
        const auto catalogIndex = static_cast<std::uint32_t>(std::max(preset.id.instrumentIndex, 0));
        const SoundFamily family = SoundTaxonomy::FamilyOf(catalogIndex);
        PresetValidation::ValidatePackPreset(mErrors, mWarnings, preset, SoundTaxonomy::GetTypeTable(family),
                                             SoundTaxonomy::GetDescriptorTable(family), acceptedPacks, runFlag, true);
        PresetValidation::CheckPresetName(preset, mErrors, boost::filesystem::path(label).filename().string(), true);
        if (UsesSamples(catalogIndex))
            mPresetManager.ValidatePresetSamples(mErrors, preset);
        if (mSpellChecker != nullptr)
            PresetValidation::CheckCommentSpelling(mWarnings, preset, *mSpellChecker);
        PresetData checked = preset;
        ConversionChecks::CheckConvertedPreset(mErrors, mWarnings, checked, runFlag);
        CheckPresetExtra(mErrors, mWarnings, preset);
        AttachNewResults(mErrors, errorsBefore, preset, path);
        AttachNewResults(mWarnings, warningsBefore, preset, path);
        mProgress = mProgress.load() + step;
    }
    mProgress = 1.0;
    const bool valid = [this] {
        const std::lock_guard<std::mutex> lock(mResultsMutex);
        return mErrors.IsEmpty() && mWarnings.IsEmpty();
    }();
    if (valid)
        SetStatus(pack + " is valid !", StatusKind::Success);
    else
        SetStatus(pack + " is not valid", StatusKind::Warning);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
