#pragma once
// The identity a "save as" gives the saved preset, built from the identity of
// the preset being saved, and the four checks that may stop the save. In the
// sound-design mode every save goes into the factory presets; otherwise a
// preset saved from a factory preset remembers where it came from. Message
// thread only.

#include "Preset/PresetData.h"

#include <optional>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;

class PresetSaveAsHelper
{
public:
    explicit PresetSaveAsHelper(IPresetManager& manager) : mPresetManager(&manager) {}
    virtual ~PresetSaveAsHelper() = default;
    PresetSaveAsHelper(const PresetSaveAsHelper&) = delete;
    PresetSaveAsHelper& operator=(const PresetSaveAsHelper&) = delete;

    /** The source identity with the save time set to now, the factory flag set in the
        sound-design mode and cleared otherwise; outside that mode a factory source fills
        the origin fields (its bank and name). */
    virtual PresetDataId CreatePresetDataId();
    /** Each check gets the candidate identity and answers true when the save must stop. */
    virtual bool CheckPresetData(const PresetDataId& id) = 0;
    virtual bool RefuseCaseOnlyOverwrite(const PresetDataId& id) = 0;
    virtual bool ConfirmUserOverFactory(const PresetDataId& id) = 0;
    virtual bool ConfirmOverwrite(const PresetDataId& id) = 0;

    /** CreatePresetDataId, then the checks in order; nothing once one of them stops. */
    std::optional<PresetDataId> TryCreatePresetDataId();

    void SetSourceIdentity(const PresetDataId& id) { mSourceIdentity = id; }
    const PresetDataId& GetSourceIdentity() const { return mSourceIdentity; }
    IPresetManager& GetPresetManager() const { return *mPresetManager; }

protected:
    IPresetManager* mPresetManager;
    PresetDataId mSourceIdentity;
};
} // namespace Quilvane::JuceQuilvaneLib
