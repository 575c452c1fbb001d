#pragma once
// What the controller's host parameters (ControllerHostParams.h) ask of their
// controller beyond the controller's face and the MIDI control's host.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class BaseParameter;
class ControllerHardwareOutputs;
class ControllerProcessorHosting;
class ControllerSlotEngines;
class ControllerStateStore;
class InstrumentParamDescProxy;
class OutputHWManager;
class ParamMappingMgr;
class ParamValue;
class PlugInsManager;
class ProcessDataManager;

/** What the host parameters ask of their controller beyond the face: the slot engines (the
    owner of the slot records), the reserved tables, the managers built at initialisation (null
    before) and the loading and undo states. */
class IHostParamsHost
{
public:
    /** The controller's slots (IControllerFace::kSlotCount). */
    static constexpr std::size_t kSlots = 3;
    /** The change source of the "PresetLoading" marks: they notify without recording. */
    static constexpr std::int32_t kSourcePresetLoading = 8;

    /** The slots' records (the alternate set's while a preset loads into it) and engines. */
    virtual ControllerSlotEngines& SlotEngines() = 0;
    virtual InstrumentParamDescProxy& GetDescriptorProxy() = 0;
    virtual ParamMappingMgr* FindParamMappingMgr() const = 0;
    /** The output MIDI manager and the hardware output manager (null before initialisation). */
    virtual ControllerHardwareOutputs& HardwareOutputs() = 0;
    /** The plug-ins and process-data managers (null before initialisation). */
    virtual ControllerProcessorHosting& ProcessorHosting() = 0;

    virtual bool IsPresetLoading() const = 0;
    virtual bool IsApplyingPresetData() const = 0;
    /** The undo history and its switch: the changes the host parameters apply are offered to it. */
    virtual ControllerStateStore& StateStore() = 0;

protected:
    ~IHostParamsHost() = default;
};
} // namespace Quilvane::WrapperLib
