// The state store's work that the controller's mailbox asks for on the message
// thread: the hardware controller, MIDI configuration and macro mappings of a
// restored state, and the default preset that suits the host's bus layout.

#include "VST3/ControllerStateStore.h"

#include "Macros/ParamMappingMgr.h"
#include "Params/HostDetection.h"
#include "Preset/PresetManager.h"
#include "VST3/ControllerHostFacts.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/ControllerMidiControl.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/IStateStoreHost.h"

#include "CLog.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
void ControllerStateStore::RestoreMidiConfig()
{
    ParamMappingMgr& mappings = *mWith.mParamMappingMgr;
    mappings.mRestoring = true;
    SetStateFromPresetData(GetStatePresetData(), true);
    // The hardware controller the state was saved with ("MidiControllerName", restored
    // with the record) is selected again and shown by the browser.
    constexpr std::int32_t kTableCMidiControllerName = 8;
    std::uint32_t nameId = 0;
    if (mWith.mLifecycle.Facts().mHostName != "Standalone Quilvane" &&
        mWith.mSlotEngines.GetReservedInternalParamId(kTableCMidiControllerName, 0, nameId))
    {
        const ParamDataView data = mWith.mSlotEngines.GetParamData(nameId);
        std::string name;
        if (data.mIsData && data.mBytes != nullptr)
            name.assign(reinterpret_cast<const char*>(data.mBytes),
                        std::find(data.mBytes, data.mBytes + data.mSize, std::uint8_t{0}) - data.mBytes);
        CLog::LogParts("state", CLog::kNotice, "Midi controller saved in state ", name);
        mHost.ForwardBrowserText(JuceQuilvaneLib::MidiConfigManager::NormalizeControllerName(name));
    }
    const auto found = GetStatePresetData().textValues.find("__STATE__RESERVED__MIDICONFIG");
    if (found != GetStatePresetData().textValues.end())
        mWith.mMidi.RestoreConfigFromText(found->second);
    mappings.mRestoring = false;
    mappings.ApplyPresetMappings(0);
}

void ControllerStateStore::LoadMonoStereoDefaultPreset(const ParamValue& value)
{
    const float v = value.IsFloat() ? value.GetFloat() : -1.0f;
    const bool valid =
        value.IsFloat() &&
        (v == 1.0f || v == 0.5f || (v == 0.0f && mWith.mLifecycle.Facts().mHostKind == HostDetection::kKindReaper));
    if (!valid)
    {
        CLog::LogParts("preset", CLog::kWarning,
                       "Unknown value sent to message eLoadMonoStereoDefaultPreset in BaseController, will not load a "
                       "default preset.");
        return;
    }
    if (IsStateRestored())
        return;
    bool loaded = false;
    if (v == 1.0f)
        loaded = mHost.LoadDefaultPreset("Mono");
    else if (v == 0.5f)
        loaded = mHost.LoadDefaultPreset("MonoToStereo") || mHost.LoadDefaultPreset("Stereo");
    else
        loaded = mHost.LoadDefaultPreset("Stereo");
    if (!loaded)
        mHost.LoadDefaultPreset("Factory");
    CLog::LogParts("state", CLog::kInfo, "[loadMonoStereoDefault] Bank:", GetDefaultPresetData().id.packName,
                   " Preset:", GetDefaultPresetData().id.name);
    ApplyDefaultPresetData(false);
    // Posted by the controller itself: no host thread waits for it, the host hears of it here.
    if (Steinberg::Vst::IComponentHandler* handler = mHost.GetComponentHandler();
        handler != nullptr && mWith.mPresetManager != nullptr)
        handler->restartComponent(Steinberg::Vst::kParamValuesChanged);
}
} // namespace Quilvane::WrapperLib
