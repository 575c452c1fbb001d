#pragma once
// A slot's preferences: the stored values applied to its parameters (with the
// MPE and MIDI-channel settings they carry into the MIDI control), the values
// saved back into the slot's preference file, and the accessibility setting
// kept beside them. The preference files are the slots' records' (the slot
// engines own them); this class works on them through the controller's face.

#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
class ControllerLifecycle;
class ControllerMidiControl;
class ControllerSlotEngines;
class IControllerFace;
class ParameterDescriptor;
struct SlotData;

class ControllerSlotPreferences
{
public:
    /** The controller's face (parameters, reserved ids, the engine's road), the slots'
        records, the MIDI settings the preferences carry, the initialisation flag and the
        accessibility state file. */
    struct Parts
    {
        IControllerFace& mFace;
        ControllerSlotEngines& mSlotEngines;
        ControllerMidiControl& mMidiControl;
        const ControllerLifecycle& mLifecycle;
        const std::string& mAccessibilityStatePath;
    };

    explicit ControllerSlotPreferences(const Parts& parts);
    ControllerSlotPreferences(const ControllerSlotPreferences&) = delete;
    ControllerSlotPreferences& operator=(const ControllerSlotPreferences&) = delete;

    /** Stores the slot's preference parameters (one, or all) and saves the slot's preference
        file; false when not saved (slots 1 and 2 without instrument save nothing). */
    bool SaveSlotPreferences(std::int32_t slot, std::optional<std::uint32_t> id);
    /** Applies the slot's stored preference values to its parameters (source 4, touched), with
        the MPE settings and the MIDI input channel they carry. */
    void ApplySlotPreferences(std::int32_t slot);
    /** The same for the record of a context. An alternate record (being loaded on the preset
        loader's thread) takes the values without notifying anyone and leaves the MPE settings
        and the MIDI input channel alone. */
    void ApplySlotPreferences(const SlotData& context);
    /** Applies one stored value when its kind and size fit the descriptor; false otherwise. */
    static bool ApplyStoredValue(const SlotData& context, const ParameterDescriptor& descriptor, std::int32_t source,
                                 std::uint32_t id, ParamValue&& value,
                                 std::int32_t notifyMode = BaseParameter::kNotifyAlways);
    /** Follows an MPE setting parameter of slot 0; true when the controller's setting changed. */
    bool UpdateMpeState(std::uint32_t id);
    /** Writes "1" or "0" into the accessibility state file and switches accessibility. */
    void SaveAccessibilityState(bool enabled);

private:
    Parts mParts;
};
} // namespace Quilvane::WrapperLib
