#pragma once
// The rules asked before a save or a move: where the loaded preset may be
// saved, when a selection may move to another bank, what "Save" starts from and
// when it must become "Save As"; and the saves of a part and from the toolbar
// that follow them. The checks write nothing.

#include "PresetBrowser/BrowserInterfaces.h"

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class BrowserViewState;
class IPresetManager;
class PresetBrowserModel;
class PresetLookups;
struct PresetDataId;
struct PresetInfoRecord;

/** What the save rules ask of the browser they belong to. */
class IPresetSaveRulesHost
{
public:
    virtual ~IPresetSaveRulesHost() = default;
    /** The preset manager that saves; null without one. */
    virtual IPresetManager* GetPresetManager() const = 0;
    /** The file the identity's preset would have under the presets folder. */
    virtual std::string GetPresetPathForId(const PresetDataId& id) const = 0;
};

class PresetSaveRules
{
public:
    PresetSaveRules(IPresetSaveRulesHost& host, PresetBrowserModel& model, PresetLookups& lookups,
                    BrowserViewState& view);
    PresetSaveRules(const PresetSaveRules&) = delete;
    PresetSaveRules& operator=(const PresetSaveRules&) = delete;

    /** Whether the loaded preset may be saved as `name` in `bank`, or the presets the panel
        describes (`edited`) moved to `bank` when several result rows are selected; when not,
        false with the message to show in `message`. Nothing is written. */
    bool SaveCurrentPresetTo(const std::string& name, const std::string& bank, const PresetInfoRecord& edited,
                             std::string& message);
    /** The identity "Save", "Save As" and "Save As Part" start from: the loaded preset's, or
        that of its part `options.part` of a multi preset; sets `options.mustUseSaveAs` for a
        factory preset outside the sound-design mode and for one without name or bank. */
    void GetPresetToSave(PresetDataId& id, PresetSaveOptions& options);
    /** Saves the loaded preset with its part `part` (1-based) replaced by `id`, through the
        preset manager; its result, or 0 when the preset has no name or bank. */
    std::int32_t SavePresetPart(const PresetDataId& id, std::int32_t part);
    /** The loaded preset may be written over: always in the sound-design mode, a user preset,
        or a factory preset's copy kept in a playlist. */
    bool CanSaveCurrentPreset();
    /** The editor's and the hardware's save command: the toolbar's save action. */
    void RequestSaveFromToolbar(bool saveAs);

private:
    IPresetSaveRulesHost& mHost;
    PresetBrowserModel& mModel;
    PresetLookups& mLookups;
    BrowserViewState& mView;
};
} // namespace Quilvane::JuceQuilvaneLib
