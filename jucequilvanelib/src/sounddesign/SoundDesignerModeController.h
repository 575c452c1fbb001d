#pragma once
// The model of the sound-designer window: which presets are worked on (a pack,
// the browser's result list or its selection), the errors and warnings of the
// last validation, a status text with its kind, and the one job thread on
// which the long operations run. The views hold plain pointers to it and hear
// of its changes as observers, on the message thread.
//
// A job reads the job state between its items and ends early on a stop
// request. Message-thread work from a job takes the message-manager lock bound
// to the job thread, so that a stop request (or the window closing) ends the
// wait. No exception leaves a job: it ends the job with an Error status.

#include "sounddesign/PresetSection.h"
#include "sounddesign/SampleHelper.h"
#include "sounddesign/SoundDesignerTypes.h"

#include "Preset/IPresetManager.h"
#include "Preset/PresetCheckResults.h"
#include "Preset/PresetData.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
class ISpellChecker;
class PresetBrowserController;

namespace SoundDesignManager
{
class BottomInfoBar;

class SoundDesignerModeController
{
public:
    /** The text of every operation that needs the browser controller and finds none. */
    static constexpr const char* kNoBrowserController = kNoBrowserControllerText;
    /** The pack name the two result-list choices select. */
    static constexpr const char* kFullResultList = "Full Result List";
    static constexpr const char* kFromSelection = "From Selection";

    /** Builds the spell checker from the dictionaries (none when they are missing: the
        validation then skips its spelling check). */
    SoundDesignerModeController(IPresetManager& presetManager, std::int32_t instrumentIndex);
    /** The same with the spell checker given (none: no spelling check). */
    SoundDesignerModeController(IPresetManager& presetManager, std::int32_t instrumentIndex,
                                std::unique_ptr<ISpellChecker> spellChecker);
    /** Asks a running job to stop and waits until it has ended. */
    virtual ~SoundDesignerModeController();
    SoundDesignerModeController(const SoundDesignerModeController&) = delete;
    SoundDesignerModeController& operator=(const SoundDesignerModeController&) = delete;

    /** The product's own checks of one readable preset, after all others; none here. */
    virtual void CheckPresetExtra(PresetCheckResultContainer& /*errors*/, PresetCheckResultContainer& /*warnings*/,
                                  PresetData& /*preset*/)
    {
    }

    // ---- Observers and status
    void AddObserver(ObserverSoundDesigner* observer);
    /** OnSelectionChanged on every observer, in registration order. */
    void NotifySelectionChanged();
    /** OnTaskFinished with the current tab on every observer, in registration order. */
    void NotifyTaskFinished();
    /** Sets the status text and kind; on the message thread the status bar restarts its display. */
    void SetStatus(const std::string& message, StatusKind kind);
    /** Sets the status text and kind; the status bar shows them at its next display. */
    void SetStatusWithoutDisplay(const std::string& message, StatusKind kind);
    /** The status text and kind, read together. */
    std::pair<std::string, StatusKind> GetStatus() const;
    /** Restarts the status bar's display (message thread; nothing without a status bar). */
    void StartStatusDisplay();
    void SetInfoBar(BottomInfoBar* bar) { mInfoBar = bar; }
    BottomInfoBar* GetInfoBar() const { return mInfoBar; }

    // ---- Jobs
    /** Threaded: starts the job on the job thread when no job runs; refuses it with "A task is
        running. Wait or cancel it" while one runs; drops it silently while the previous one
        stops or its end is not reported yet. Not threaded: runs it here and tells the
        observers. */
    void RunJob(std::function<void()> job, bool onJobThread);
    /** The cancel button: a running job is asked to stop. */
    void RequestStop();
    bool IsStopRequested() const { return GetJobState() == JobState::StopRequested; }
    JobState GetJobState() const { return static_cast<JobState>(mJobState.load()); }
    void SetJobState(JobState state) { mJobState = static_cast<std::int32_t>(state); }
    /** The status bar's timer: a finished job is told to the observers and the state returns to
        Idle; true when it did so. */
    bool ReportFinishedJob();
    std::atomic<std::int32_t>& JobStateSource() { return mJobState; }
    std::atomic<double>& ProgressSource() { return mProgress; }
    double GetProgress() const { return mProgress.load(); }
    void SetProgress(double progress) { mProgress = progress; }
    void AddProgress(double step) { mProgress = mProgress.load() + step; }
    /** Runs `work` with the message thread's lock: at once on the message thread, else with the
        message-manager lock bound to the job thread. False (not run) when a stop request ended
        the wait. */
    bool WithMessageThreadLock(const std::function<void()>& work);

    // ---- The presets to work on
    /** A pack name, "Full Result List" or "From Selection", exactly as the bank box lists them. */
    void SelectBank(const std::string& choice);
    /** The identities of the presets to process; empty (with a status) when there are none. */
    std::vector<PresetDataId> CollectPresetsToProcess();
    /** The browser controller; throws std::runtime_error (kNoBrowserControllerText) without one. */
    PresetBrowserController& RequireBrowserController() const;
    /** The identities of every preset of every pack of the product in the database, the packs
        in byte order ("Getting all presets... " is left as the status). */
    std::vector<PresetDataId> CollectProductPresets();

    // ---- The export folder of the reports
    /** The preference that keeps the export folder (slot 0). */
    static constexpr const char* kExportFolderPreference = "SoundDesign_export_folder_path";
    /** Keeps `folder` as the export folder preference (not saved at once), reads it back and
        reports "New path : " + the folder. */
    void SetExportFolder(const std::string& folder);
    /** Reads the export folder from its preference, else the desktop folder; what the jobs do
        before they write a report. Any thread. */
    void RefreshExportFolder();
    /** The export folder + "/" + `fileName`, after a refresh of the folder. */
    std::string ExportFilePath(const std::string& fileName);

    // ---- Validation and repairs
    /** The job body of the pack validation. */
    void ValidatePack();
    /** Changes the result's preset (and path) by the repair of its kind; true when the repair
        was applied and passes its own test. The result sets are left alone. */
    bool ApplyAutomaticFix(PresetCheckResult& result);
    /** Saves the repaired preset, then removes its old file and rows when it moved; drops the
        result from the result sets (under the results mutex) and keeps the browser in step.
        With `notify`, reports and tells the observers. True when the preset was saved. */
    bool SaveFixedPreset(PresetCheckResult& result, bool notify);
    /** Saves the changed preset where its identity places it, then removes the old file and its
        rows when it moved; nothing is deleted when the save fails or the name or pack is not
        one safe path component (logged). Message-thread work under the lock. */
    bool ReplacePresetFile(PresetData& record, const std::string& oldPath);
    /** Copies of both result sets, taken under the results mutex. */
    std::pair<PresetCheckResultContainer, PresetCheckResultContainer> CopyResults() const;
    /** Writes the validation report of the last run (see the report's header line). */
    void WriteValidationReport(std::ostream& out) const;

    // ---- Bulk edits of the presets to process (job bodies of the Utilities tab)
    /** Adds the affix before (prefix) or after the names, or removes its first occurrence. */
    void AffixChange(bool prefix, bool add, const std::string& affix);
    /** Words typed in capitals keep only their first capital. */
    void NameCaseConversion();
    /** Removes the stored data of one macro or of all four (message thread: with a single
        macro the running instrument regenerates it). */
    void MacroReset(std::int32_t macroIndex, bool singleMacro);
    /** MacroReset in the synchronous job mode; refused while a job runs. */
    void RunMacroReset(std::int32_t macroIndex, bool singleMacro);
    /** Gives one macro or all four their default names, in place. */
    void MacroRenaming(std::int32_t macroIndex, bool singleMacro);
    /** Rewrites the stored macro names with one capital, in place. */
    void MacroNameReformat();
    /** Gives the presets the catalog instrument of that name (0 when none has it). */
    void InstrumentIdChange(const std::string& instrumentName);
    /** Sets the parameter to the value in every preset ("New" adds a missing value parameter). */
    void ParameterSetting(const std::string& parameter, const std::string& value, const std::string& op);
    /** The presets to process whose stored value of the parameter compares with `value` by
        `comparison` (0 ==, 1 <=, 2 >=, 3 <, 4 >, 5 !=) go into a CSV file in the export folder
        and into the browser's result list. */
    void FilterPresetsByParameter(const std::string& parameter, std::uint32_t comparison, float value);
    /** Every preset of the product by that sound designer ("ALL": every one) into the browser's
        result list. */
    void SoundDesignerFilter(const std::string& designer);

    // ---- Imports into the factory content (BankImport.cpp). The jobs read the import file
    // path and bank name once, when they start.
    /** Checks and repairs the sample references of one preset against the working copy
        (SampleHelper.h); `report` gets one line per unresolved sample. */
    void CheckPresetSamples(std::string& report, PresetData& preset, bool& changed);
    /** The working copy and the resources folder of the running plug-in. */
    virtual SampleCheckFolders GetSampleCheckFolders() const;
    /** Job body: the one preset of the import file becomes the instrument's "Default" template. */
    void ImportAsDefaultBank();
    /** Job body: every preset of the import file is written as a factory preset of the import
        bank, its sample references checked first. */
    void ImportAsFactoryBank();

    // ---- Preset tables (PresetCsvExport.cpp).
    /** What one column of a table is filled from. */
    struct PresetColumn
    {
        /** The preset's index in the export's selection. */
        std::size_t position = 0;
        const PresetData& preset;
        bool multi = false;
    };
    /** Adds the column of one preset (part 0) or one part (1 or 2) of a multi preset. */
    void FillPresetSection(const PresetColumn& column, PresetSection& section, const PresetDataId& id,
                           std::int32_t part);
    /** The cell text of a data parameter: a mapping's parameter, a sample, a text or a hex dump. */
    std::string RenderDataParameterValue(const std::string& name, const std::string& bytes);
    /** Job body: the presets selected in the result list, side by side, into `path`; with a
        `mode` other than 0 only what differs between them. */
    void ExportPresetsToCsv(const std::string& path, std::int32_t mode);

    // ---- Files of the presets to process (CommentFiles.cpp, PackCsvExport.cpp); the exports
    // write into the export folder.
    /** Job body: each line of the import file ("<path below the presets folder>;<comment>",
        or "," as separator) writes its comment into that preset file. */
    void ImportComments();
    /** Job body: pack + "_COMMENTS.csv", one "<relative path>;<comment>" line per preset. */
    void ExportComments();
    /** Job body: pack + "_ARTISTS.csv", one "<name>;<artist>" line per preset. */
    void ExportArtists();
    /** Job body: "preset_spell_issues.txt", the spelling warnings of the last validation. */
    void ExportSpellIssues();
    /** Job body: pack + ".csv", one line of eight ";"-separated fields per preset. */
    void ExportPackToCsv();

    // ---- Members the views read and write (message thread).
    IPresetManager& mPresetManager;
    const std::int32_t mInstrumentIndex;
    bool mInstrumentCheckPassed = false;
    bool mMultiPartPresets = false;
    bool mUseResultList = false;
    bool mFromSelection = false;
    std::string mPackName;
    std::string mImportFilePath;
    std::string mImportBankName;
    std::string mExportFolder;
    /** 0 Validation, 1 Utilities, 2 Export, 3 reserved. */
    std::int32_t mCurrentTab = 0;
    /** Guards both result sets: the validation holds it over the work on one preset. */
    mutable std::mutex mResultsMutex;
    PresetCheckResultContainer mErrors;
    PresetCheckResultContainer mWarnings;

private:
    class JobThread;
    /** What the bank box selected. */
    struct Selection
    {
        bool useResultList = false;
        bool fromSelection = false;
        std::string pack;
    };

    /** The selection, read on the message thread; none when a stop request ended the wait. */
    std::optional<Selection> CurrentSelection();
    void Construct();
    void JoinJobThread();
    /** The file of a preset in the database; empty when it has none. */
    std::string PresetPathOf(const PresetDataId& id) const;
    /** How a replace cycle treats stops, failed reads and progress. */
    struct CycleRules
    {
        bool stopTest = false;
        /** A failed read stops the operation ("Error when loading preset " + name), else
            "Error when loading preset" and the next preset. */
        bool stopOnFailedRead = false;
        /** A progress step per preset read and saved; with `progressFailed` per preset. */
        bool progress = false;
        bool progressFailed = false;
        /** The status after each saved preset (none when empty). */
        std::string savedMessage;
    };
    /** Reads each preset, lets `change` edit it (false: nothing saved) and puts the edited preset
        in place of the old one. False when a stop request or a failed read ended it. */
    bool ReplaceCycle(const std::vector<PresetDataId>& presets, const CycleRules& rules,
                      const std::function<bool(PresetData&)>& change);
    /** Reads each preset, edits it and writes it back to its file; the database is untouched.
        False when a read or a write failed (reported). */
    bool RewriteCycle(const std::vector<PresetDataId>& presets, const std::function<void(PresetData&)>& change);
    /** Makes the (identity, file) pairs the browser's result rows, with their database keys, no
        current row, and reports their count; "No preset match" leaves the browser alone. */
    void ShowRowsInBrowser(const std::vector<std::pair<PresetDataId, std::string>>& matches);
    /** The presets of an import file, registered with the user's content, and in `refused`
        the names of those the import refused; none (with the status set) when the file
        cannot be read, gives no preset, or a stop request ended the wait. */
    std::optional<std::vector<PresetData>> ReadImportFile(const std::string& file, std::vector<std::string>& refused);
    /** Writes an imported preset where its identity places it; false (logged) for a name or
        bank that is not one safe file name, or a failed write. */
    bool WriteImportedPreset(PresetData& preset);
    /** The results the last preset's checks added carry its real file. */
    static void PointResultsAt(PresetCheckResultContainer& results, const std::string& computed,
                               const std::string& actual);

    std::vector<ObserverSoundDesigner*> mObservers;
    BottomInfoBar* mInfoBar = nullptr;
    std::unique_ptr<ISpellChecker> mSpellChecker;
    mutable std::mutex mStatusMutex;
    std::string mStatusMessage;
    StatusKind mStatusKind = StatusKind::Info;
    std::atomic<std::int32_t> mJobState{static_cast<std::int32_t>(JobState::Idle)};
    std::atomic<double> mProgress{0.0};
    std::unique_ptr<JobThread> mJobThread;
};
} // namespace SoundDesignManager
} // namespace Quilvane::JuceQuilvaneLib
