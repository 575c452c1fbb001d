#pragma once
// What the mapping manager's source files share: the change sources and names its
// writes use, and the small helpers they call. Not for the manager's users.

#include "Macros/ParamMappingMgr.h"

#include "CLog.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>

namespace Quilvane::WrapperLib
{
namespace parammappingmgr
{
// Writes of the mappings' own values: they notify the listeners (the editor) but
// reach neither the host nor the engine, and are never undone on their own.
constexpr std::int32_t kSourceMappingUpdate = 8;
constexpr std::int32_t kSourceHost = 0;
constexpr std::int32_t kSourceProgram = 2;
// A destination a hardware control drives: the host and the engine receive it.
constexpr std::int32_t kSourceMacroDriven = 9;
// An edit of the musician's in the editor: it reaches the engine.
constexpr std::int32_t kSourceEditor = 11;
constexpr const char* kDescriptionFile = "/mapping.pref.xml";
constexpr const char* kAssignMode = "MapAssignModeOn";
constexpr const char* kAssignTarget = "CurrentMapAssignTargetParamId";
constexpr const char* kMacroEdited = "Macro Edited";
constexpr const char* kMappedDestination = "MacroAssignedParamIdChanged";
constexpr const char* kMidiSelected = "CurrentParamIdSelectedForMidiCCAssignment";
constexpr const char* kHardwareFamily = "__HW_Mapped__";
constexpr const char* kMappedFamily = "__Mapped__";
constexpr const char* kMidiController = "MIDI Controller";
// The catalog indexes of the multi instrument, old and new.
constexpr std::uint32_t kMultiInstrument = 60;
constexpr std::uint32_t kMultiInstrumentOld = 1;

/** One more level of a nesting count while it lives, on every way out. */
struct ScopedDepth
{
    std::int32_t& mDepth;
    explicit ScopedDepth(std::int32_t& depth) : mDepth(++depth) {}
    ~ScopedDepth() { --mDepth; }
    ScopedDepth(const ScopedDepth&) = delete;
    ScopedDepth& operator=(const ScopedDepth&) = delete;
};

/** A whole edit of the mappings' own on one parameter: closed on every way out. */
class MappingEdit
{
public:
    MappingEdit(IMappingEditGestures& params, std::uint32_t id) : mParams(params), mId(id)
    {
        mParams.BeginMappingEdit(parammappingmgr::kSourceEditor, mId);
    }
    ~MappingEdit()
    {
        // Left by an exception, the edit still ends; a second one from the end is not let out.
        try
        {
            mParams.EndMappingEdit(parammappingmgr::kSourceEditor, mId);
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("parameters", CLog::kError, "Ending the edit of ", mId, ": ", error.what());
        }
        catch (...)
        {
            CLog::LogParts("parameters", CLog::kError, "Ending the edit of ", mId, " failed");
        }
    }
    MappingEdit(const MappingEdit&) = delete;
    MappingEdit& operator=(const MappingEdit&) = delete;

private:
    IMappingEditGestures& mParams;
    std::uint32_t mId;
};

/** The destination a selector's stored id names for a source of `slot`: a part's
    selectors hold ids within the part (or the part's own ids); kNoParam for an id of
    another part. Slot 0's ids are kept as they are. */
inline std::uint32_t StoredIdInSlot(std::uint32_t stored, std::uint32_t slot)
{
    const std::uint32_t own = SlotOfParamId(stored);
    if (slot == 0 || own == slot)
        return stored;
    return own == 0 ? stored + slot * kSlotIdStride : MappingRow::kNoParam;
}

/** The sources of an instrument in `slot` with their rows' parameters, ids in the slot. */
SlotMappings CollectSlotMappings(std::int32_t instrument, std::uint32_t slot);

inline std::size_t StepCount(const ParameterDescriptors* set, std::uint32_t id)
{
    return set != nullptr && id != MappingRow::kNoParam ? set->GetDescriptor(SlotFreeParamId(id)).GetItemCount() : 0;
}
} // namespace parammappingmgr
} // namespace Quilvane::WrapperLib
