// The controller's ways into its reserved parameters (ids by table and index,
// their parameter objects, listener registrations) and the shaping of the raw
// values that hardware encoders and buttons send to them.

#include "VST3/BaseController.h"
#include "VST3/ControllerSlotEngines.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/HostDetection.h"

#include "CLog.h"
#include "Midi/Controllers/SysexComponent.h"
#include "Midi/OutputHWManager.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kSourceController = 2;
/** The centre of a relative encoder: 64 of 127. */
constexpr float kEncoderCentre = 64.0f / 127.0f;
constexpr float kEncoderCentreWritten = 0.503937f;

/** Last raw values of absolute knobs and toggle states, shared by every controller. */
std::map<std::uint32_t, float>& EncoderMemory()
{
    static std::map<std::uint32_t, float> memory;
    return memory;
}

std::map<std::uint32_t, float>& ToggleMemory()
{
    static std::map<std::uint32_t, float> memory;
    return memory;
}

template <std::size_t N>
std::optional<std::uint32_t> Lookup(const std::array<std::array<std::int32_t, N>, kReservedSlotCount>& table,
                                    std::int32_t index, std::int32_t slot)
{
    std::uint32_t id = 0;
    if (!LookupReserved(table, index, slot, id))
        return std::nullopt;
    return id;
}

std::string KindName(const ReservedKind* kinds, std::size_t count, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < count ? kinds[index].mName : std::string("?");
}
} // namespace

ParameterDescriptor& BaseController::DescriptorOfSlotParam(std::uint32_t id)
{
    return mSlotEngines->DescriptorOf(id);
}

std::optional<std::uint32_t> BaseController::GetGeneralParamId(std::int32_t index, std::int32_t slot) const
{
    return Lookup(mSlotEngines->ReservedTablesInUse().mTableA, index, slot);
}

std::optional<std::uint32_t> BaseController::GetReservedVstParamId(std::int32_t index, std::int32_t slot) const
{
    return Lookup(mSlotEngines->ReservedTablesInUse().mTableB, index, slot);
}

std::optional<std::uint32_t> BaseController::GetReservedInternalParamId(std::int32_t index, std::int32_t slot) const
{
    return Lookup(mSlotEngines->ReservedTablesInUse().mTableC, index, slot);
}

std::optional<std::uint32_t> BaseController::GetReservedParamId(const std::string& name) const
{
    return GetReservedParamId(ReservedName(name));
}

std::optional<std::uint32_t> BaseController::GetReservedParamId(const ReservedName& name) const
{
    const std::optional<ReservedKindPlace>& place = name.GetPlace();
    if (!place)
        return std::nullopt;
    const auto index = static_cast<std::int32_t>(place->mIndex);
    if (place->mTable == 0)
        return GetGeneralParamId(index, 0);
    if (place->mTable == 1)
        return GetReservedVstParamId(index, 0);
    return GetReservedInternalParamId(index, 0);
}

bool BaseController::HasReservedInternalParam(std::int32_t index, std::int32_t slot) const
{
    return GetReservedInternalParamId(index, slot).has_value();
}

bool BaseController::HasReservedVstParam(std::int32_t index, std::int32_t slot) const
{
    return GetReservedVstParamId(index, slot).has_value();
}

std::pair<bool, BaseParameter*> BaseController::GetReservedInternalInterfaceFor(std::int32_t index, std::int32_t slot,
                                                                                IParamListener* listener)
{
    const std::optional<std::uint32_t> id = GetReservedInternalParamId(index, slot);
    if (!id)
        return {false, nullptr};
    return {true, GetParamInterfaceForSlot(*id, listener)};
}

std::pair<bool, BaseParameter*> BaseController::GetGeneralInterfaceFor(std::int32_t index, std::int32_t slot,
                                                                       IParamListener* listener)
{
    const std::optional<std::uint32_t> id = GetGeneralParamId(index, slot);
    if (!id)
        return {false, nullptr};
    return {true, GetParamInterfaceForSlot(*id, listener)};
}

namespace
{
/** Drops the listener's registration on `id` when it holds one. */
void Forget(BaseController& controller, std::uint32_t id, IParamListener* listener)
{
    if (listener != nullptr && listener->mRegistrations.count(id) != 0)
        controller.RemoveParamListener(id, listener);
}
} // namespace

bool BaseController::ForgetReservedInternalListener(std::int32_t index, std::int32_t slot, IParamListener* listener)
{
    const std::optional<std::uint32_t> id = GetReservedInternalParamId(index, slot);
    if (id)
        Forget(*this, *id, listener);
    return id.has_value();
}

bool BaseController::ForgetGeneralListener(std::int32_t index, std::int32_t slot, IParamListener* listener)
{
    const std::optional<std::uint32_t> id = GetGeneralParamId(index, slot);
    if (id)
        Forget(*this, *id, listener);
    return id.has_value();
}

BaseParameter* BaseController::FindGeneralInterface(std::int32_t index, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = GetGeneralParamId(index, slot);
    return id ? GetParamInterfaceForSlot(*id, nullptr) : nullptr;
}

BaseParameter* BaseController::FindGeneralInterfaceEx(std::int32_t index, std::int32_t slot)
{
    return FindGeneralInterface(index, slot);
}

BaseParameter* BaseController::GetReservedInternalInterface(std::int32_t index, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = GetReservedInternalParamId(index, slot);
    if (!id)
        throw std::out_of_range("ParamInterface for reserved internal " +
                                KindName(kReservedTableC.data(), kReservedTableC.size(), index) + " not found");
    return GetParamInterfaceForSlot(*id, nullptr);
}

BaseParameter* BaseController::GetReservedVstInterface(std::int32_t index, std::int32_t slot)
{
    const std::optional<std::uint32_t> id = GetReservedVstParamId(index, slot);
    if (!id)
        throw std::out_of_range("ParamInterface for reserved vst " +
                                KindName(kReservedTableB.data(), kReservedTableB.size(), index) + " not found");
    return GetParamInterfaceForSlot(*id, nullptr);
}

BaseParameter* BaseController::GetReservedInternalInterfaceEx(std::int32_t index, std::int32_t slot)
{
    return GetReservedInternalInterface(index, slot);
}

BaseParameter* BaseController::GetReservedVstInterfaceEx(std::int32_t index, std::int32_t slot)
{
    return GetReservedVstInterface(index, slot);
}

// ---------------------------------------------------------------------------
// Hardware value shaping

std::int32_t BaseController::DecodeRelativeEncoder(std::uint32_t id, float value)
{
    const std::string controller = GetCurrentMidiControllerName();
    if (controller == "Generic 9 Knobs" || controller == "Generic 9 Knobs + 9 Faders" ||
        controller == "Generic MIDI Controller")
    {
        // Absolute knobs: the direction of the move, or of the end a knob sits at.
        std::map<std::uint32_t, float>& memory = EncoderMemory();
        const auto found = memory.find(id);
        if (found == memory.end())
        {
            memory.emplace(id, value);
            return 0;
        }
        const float old = found->second;
        found->second = value;
        if (value != old)
            return value > old ? 1 : -1;
        return value > 0.5f ? 1 : -1;
    }
    if (value == 0.0f || std::fabs(value - kEncoderCentre) < 1e-6f || value == kEncoderCentreWritten)
        return 0;
    SetParamData(kSourceController, id, ParamValue(kEncoderCentreWritten));
    const auto delta = static_cast<std::int32_t>(std::lround(static_cast<double>(value) * 127.0)) - 64;
    return ShapeEncoderSteps(delta);
}

std::int32_t BaseController::ShapeEncoderSteps(std::int32_t delta)
{
    const std::int32_t sign = (delta > 0) - (delta < 0);
    if (GetCurrentMidiControllerName() != "Pocora mkII")
        return sign;
    // Five ticks make one step; a change of direction starts over.
    if ((sign < 0 && mStepAccumulator > 0.0f) || (sign > 0 && mStepAccumulator < 0.0f))
        mStepAccumulator = 0.0f;
    mStepAccumulator += 0.2f * static_cast<float>(sign);
    if (mStepAccumulator > -1.0f + 1e-4f && mStepAccumulator < 1.0f - 1e-4f)
        return 0;
    const auto steps = static_cast<std::int32_t>(std::lround(mStepAccumulator));
    mStepAccumulator = 0.0f;
    return steps;
}

void BaseController::ApplyRelativeSteps(std::uint32_t id, const RelativeSteps& steps)
{
    if (id == 0xFFFFFFFFu)
        return;
    float delta = (static_cast<float>(steps.mSteps) + steps.mFraction) / 127.0f;
    const std::uint32_t slot = SlotOfParamId(id);
    if (slot >= static_cast<std::uint32_t>(kSlotCount))
        return;
    BaseParameter* parameter = FindParamInterface(id, mSlotEngines->Context(static_cast<std::int32_t>(slot)));
    if (parameter == nullptr)
        return;
    const std::size_t items = parameter->GetItems().size();
    if (items > 0)
    {
        const float entry = 1.0f / static_cast<float>(items);
        delta = steps.mSteps > 0 ? std::max(delta, entry) : std::min(delta, -entry);
    }
    const float current = parameter->GetValue().GetFloat();
    SetParamData(kSourceController, id, ParamValue(std::clamp(current + delta, 0.0f, 1.0f)));
}

float BaseController::ApplyMomentaryToggle(std::uint32_t id, float value)
{
    if (GetCurrentMidiControllerName() != "Velkira" || GetHostCode() != HostDetection::kBitwigStudio)
        return value;
    float& state = ToggleMemory()[id];
    state = state != 0.0f ? 0.0f : 1.0f;
    return state;
}

// ---------------------------------------------------------------------------
// The hardware's own controls

namespace
{
/** The hardware's own controls, by their kind in the reserved host table: the eight display
    buttons, then the browse encoder's turn and its push, the SHIFT button and the back button. */
constexpr std::size_t kBrowseTurnControl = 8;
constexpr std::size_t kBrowsePushControl = 9;
constexpr std::size_t kShiftControl = 10;
constexpr std::size_t kBackControl = 11;
constexpr std::size_t kHardwareControlCount = 12;
const std::array<std::int32_t, kHardwareControlCount>& HardwareControlKinds()
{
    static const std::array<std::int32_t, kHardwareControlCount> kinds = [] {
        const auto kindOf = [](const std::string& name) {
            for (std::size_t index = 0; index < kReservedTableB.size(); ++index)
                if (name == kReservedTableB[index].mName)
                    return static_cast<std::int32_t>(index);
            return -1;
        };
        std::array<std::int32_t, kHardwareControlCount> found{};
        for (std::size_t button = 0; button < kBrowseTurnControl; ++button)
            found[button] = kindOf("HardwareDisplayControl" + std::to_string(button + 1));
        found[kBrowseTurnControl] = kindOf("Browse Preset");
        found[kBrowsePushControl] = kindOf("Validate Preset");
        found[kShiftControl] = kindOf("HW Controller Shift");
        found[kBackControl] = kindOf("HardwareBackControl");
        return found;
    }();
    return kinds;
}

} // namespace

void BaseController::HoldHardwareShift(float value)
{
    CLog::LogParts("midi", CLog::kWarning, "[MidiController] SHIFT ", value);
    PresetManager* presets = GetPresetManager();
    JuceQuilvaneLib::PresetBrowserController* browser = presets != nullptr ? presets->GetBrowserController() : nullptr;
    if (browser == nullptr)
        return;
    browser->Browsing().mHardwareShift = value != 0.0f;
    if (browser->Browsing().mHardwareShift)
        return;
    // Released: the filter overlay SHIFT opened on the panel closes, the device shows the selection.
    if (JuceQuilvaneLib::IPresetBrowserPanel* panel = browser->View().GetPresetBrowser())
        panel->CloseFilterOverlay();
    // With an editor open, its browser page built or not (the selection needs no view).
    if (browser->View().GetBrowserView() != nullptr || browser->View().HasBrowserViewMaker())
        if (OutputHWManager* hardware = GetOutputHWManager())
            hardware->ShowBrowserSelection();
}

bool BaseController::DispatchHardwareInput(std::uint32_t id, const ParamValue& value, std::uint32_t changedId)
{
    if (mOutputHWManager == nullptr || !value.IsFloat())
        return false;
    // The device's soft-connect input (the internal "HardwareReceiveSoftConnect"): it asks for
    // the plug-in's mode.
    constexpr std::int32_t kReceiveSoftConnect = 21;
    if (GetReservedInternalParamId(kReceiveSoftConnect, 0) == id)
    {
        if (value.GetFloat() < 0.5f)
            return false;
        try
        {
            mOutputHWManager->OnSoftConnect();
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("controllers", CLog::kError, "Hardware soft connect: ", error.what());
        }
        return true;
    }
    const std::array<std::int32_t, kHardwareControlCount>& kinds = HardwareControlKinds();
    std::size_t control = 0;
    while (control < kinds.size() && (kinds[control] < 0 || GetReservedVstParamId(kinds[control], 0) != id))
        ++control;
    if (control == kinds.size())
        return false;
    const float raw = value.GetFloat();
    // A device action never ends the host's call that carried it: what the screens' actions
    // throw (a missing preset browser) ends here, logged.
    try
    {
        if (control < kBrowseTurnControl)
        {
            // The browser is made ready as for every browsing command (the first waits for a
            // database fill still running), and the screens' filter lists need its counts, also
            // when it was never shown.
            if (PresetManager* presets = GetPresetManager())
                if (JuceQuilvaneLib::PresetBrowserController* browser = presets->GetBrowserController())
                {
                    browser->ReloadTags(0);
                    browser->EnsureFilterListsEnabled();
                }
            mOutputHWManager->OnScreenButton(static_cast<std::uint32_t>(control), raw > 0.5f);
        }
        else if (control == kShiftControl)
            HoldHardwareShift(raw);
        else if (control == kBackControl)
            mOutputHWManager->ScreenModel().OfferSysexKind(HardwareEvent::kBackButton, raw > 0.5f);
        else if (control == kBrowsePushControl)
            mOutputHWManager->OnEncoderPress(ApplyMomentaryToggle(changedId, raw) >= 0.5f);
        else if (const std::int32_t steps = DecodeRelativeEncoder(changedId, raw); steps != 0)
            mOutputHWManager->OnEncoderTurn(steps, 0.0f);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("controllers", CLog::kError, "Hardware input ", id, ": ", error.what());
    }
    return true;
}
} // namespace Quilvane::WrapperLib
