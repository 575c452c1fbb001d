#pragma once
// What the controller keeps for its undo history besides the history itself:
// the parameters driven by an automated macro, the last recorded values of
// parameters whose steps start from their previous recorded value, the open
// voice conversion and the open preset-load step.

#include "Preset/PresetData.h"
#include "Undo/ParameterUndoableChange.h"
#include "Undo/PresetUndoableChange.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
struct ControllerUndoState
{
    /** Targets of a macro the host automates: their next change is not recorded. */
    std::set<std::uint32_t> mMacroDriven;
    /** Values after the last recorded change, by parameter name. */
    std::map<std::string, float> mLastFloats;
    std::map<std::string, std::vector<std::uint8_t>> mLastData;
    /** A voice conversion transaction is open. */
    bool mVoiceConversion = false;

    /** How recorded changes reach the controller (they live as long as the controller). */
    std::unique_ptr<IParameterUndoHost> mParameterHost;
    std::unique_ptr<IPresetUndoHost> mPresetHost;

    /** The preset load being recorded as one step. */
    struct PresetLoad
    {
        bool mOpen = false;
        bool mRecordingBefore = true;
        bool mModifiedBefore = false;
        std::int32_t mKind = 0;
        std::shared_ptr<JuceQuilvaneLib::PresetData> mBefore;
    } mPresetLoad;
};
} // namespace Quilvane::WrapperLib
