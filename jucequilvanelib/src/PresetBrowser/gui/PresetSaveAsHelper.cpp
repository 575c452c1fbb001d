#include "PresetBrowser/gui/PresetSaveAsHelper.h"

#include "Preset/IPresetManager.h"

#include "CLog.h"

#include <chrono>

namespace Quilvane::JuceQuilvaneLib
{
PresetDataId PresetSaveAsHelper::CreatePresetDataId()
{
    PresetDataId id = mSourceIdentity;
    // A signature vouches for the preset it was made for, never for a preset saved from it.
    id.metadata.erase(kPresetSignatureKey);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    id.lastSaveTime = static_cast<std::uint64_t>(micros / 1000000);
    if (mPresetManager->IsSoundDesignMode())
    {
        CLog::LogParts("preset", CLog::kNotice, "Sound Design Mode : save into Factory");
        id.isFactory = true;
    }
    else
    {
        id.isFactory = false;
        if (mSourceIdentity.isFactory)
        {
            id.originalFactory = true;
            id.originalPackName = mSourceIdentity.packName;
            id.originalPresetName = mSourceIdentity.name;
        }
    }
    return id;
}

std::optional<PresetDataId> PresetSaveAsHelper::TryCreatePresetDataId()
{
    PresetDataId id = CreatePresetDataId();
    if (CheckPresetData(id) || RefuseCaseOnlyOverwrite(id) || ConfirmUserOverFactory(id) || ConfirmOverwrite(id))
        return std::nullopt;
    return id;
}
} // namespace Quilvane::JuceQuilvaneLib
