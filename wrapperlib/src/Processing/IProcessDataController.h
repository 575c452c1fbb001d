#pragma once
// What the process-data manager reads of the controller it serves, and the
// MIDI assignment record it asks for; apart from the manager so that the
// controller's declaration does not pull in the processing side.

#include "Params/ParamValue.h"

#include <cstdint>
#include <mutex>
// std::string's declaration without the string header itself.
#include <iosfwd>
#include <optional>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
class OutputMidiManager;

/** A MIDI controller assignment of the current MIDI configuration. */
struct MidiAssignment
{
    /** Target parameter id; -1 for none. */
    std::int32_t mParamId = -1;
    bool mEnabled = false;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    bool mRelative = false;
    std::int32_t mTakeoverMode = 0;
    /** The controller (0 to 129) and channel (0 to 15) looked up. */
    std::int32_t mController = -1;
    std::int32_t mChannel = -1;
};

/** The processing threads' questions about the current MIDI configuration. They must not
    block, allocate or log. Defaults describe a controller without MIDI configuration. */
class IMidiAssignmentQueries
{
public:
    virtual ~IMidiAssignmentQueries() = default;
    /** The current configuration's assignment of a controller on a channel. */
    virtual bool LookupMidiAssignment(std::int32_t controller, std::int32_t channel, MidiAssignment& out) const
    {
        (void)controller, (void)channel, (void)out;
        return false;
    }
    /** Whether the point moves the parameter, and to which value. */
    virtual bool ApplyMidiTakeover(const MidiAssignment& assignment, std::int32_t mode, float incoming, float current,
                                   float& out)
    {
        (void)assignment, (void)mode, (void)current;
        out = incoming;
        return true;
    }
    /** True while the controller learns MIDI assignments ("MIDI Assign" at 0.5 or more). */
    virtual bool IsMidiAssignMode() const { return false; }
    /** Forgets the takeover memory (the transport started). */
    virtual void ResetMidiTakeoverMemory() {}
    virtual void SetTransportRunning(bool running) { (void)running; }
};

/** The processing threads' questions about the macro mappings. They must not block,
    allocate or log. Defaults describe a controller without macro mappings. */
class IMappingQueries
{
public:
    virtual ~IMappingQueries() = default;
    /** Clears and answers the mapping manager's reset flag. */
    virtual bool TakeMappingResetFlag() { return false; }
    virtual bool AreMappingsActive() const { return false; }
    /** Appends the (id, value) pairs that the mappings derive in a slot from a change. */
    virtual void CollectMappedValues(std::uint32_t slot, std::uint32_t paramId, float value,
                                     std::vector<std::pair<std::uint32_t, float>>& out)
    {
        (void)slot, (void)paramId, (void)value, (void)out;
    }
    /** Appends the (id, value) pairs that land in `slot` of the macros whose rows' curves were
        bent since that slot's last call, each macro at its last value: `room` pairs at most,
        never beyond the capacity of `out`. True when some wait for the slot's next call. */
    virtual bool CollectReappliedMappedValues(std::uint32_t slot, std::size_t room,
                                              std::vector<std::pair<std::uint32_t, float>>& out)
    {
        (void)slot, (void)room, (void)out;
        return false;
    }
    /** The destination of a single mapping, and the sum of its contributions. */
    virtual bool GetMappingDestination(std::uint32_t paramId, float value, std::uint32_t& destination,
                                       float& contributions)
    {
        (void)paramId, (void)value, (void)destination, (void)contributions;
        return false;
    }
};

/** What the manager reads of the controller it serves. The block operations
    call these on the processing threads: implementations must not block,
    allocate or log there. Defaults describe a controller without MIDI
    configuration and macro mappings. */
class IProcessDataController
{
public:
    virtual ~IProcessDataController() = default;
    /** The instrument catalog index of the instrument a slot holds; 0 for none. */
    virtual std::int32_t GetSlotInstrumentId(std::uint32_t slot) const = 0;
    /** The current normalised value of a parameter. */
    virtual float GetParamNormalized(std::uint32_t paramId) const = 0;

    // ---- Message thread
    /** How many slots the controller runs. */
    virtual std::uint32_t GetSlotCount() const { return 3; }
    /** True while the host is processing: the audio thread may render at any moment, so the
        values the message thread sends go through the queues and reach the engine between
        blocks; otherwise the engine is written at once. Read on the message thread. */
    virtual bool IsProcessing() const { return false; }
    /** The parameter-data setter: applies a value that came from `origin` (3: the engine). */
    virtual bool SetParamData(std::int32_t origin, std::uint32_t paramId, ParamValue&& value)
    {
        (void)origin, (void)paramId, (void)value;
        return false;
    }
    /** Held by a tick while it writes the engine's values into the parameters (message
        thread): a host thread that reads the values, the state's save, holds the same lock.
        Nothing is held by default. */
    virtual std::unique_lock<std::mutex> HoldParameterWrites() { return {}; }
    /** Applies the engine values collected since the last tick to the parameters. */
    virtual void ApplyPendingEngineValues() {}
    /** Whether values wait for ApplyPendingEngineValues (lock-free, a load or two). */
    virtual bool HasPendingEngineValues() const { return false; }
    /** The id of a reserved parameter by name (e.g. "MIDI Channel"). */
    virtual std::optional<std::uint32_t> GetReservedParamId(const std::string& name) const
    {
        (void)name;
        return std::nullopt;
    }
    /** The first note-display parameter common to the slots, and that of a slot. */
    virtual std::optional<std::uint32_t> GetCommonNoteParamBase() const { return std::nullopt; }
    virtual std::optional<std::uint32_t> GetSlotNoteParamBase(std::uint32_t slot) const
    {
        (void)slot;
        return std::nullopt;
    }
    /** The stored value of an internal parameter when it is 4 bytes long. */
    virtual std::optional<float> GetInternalParamFloat(std::uint32_t paramId) const
    {
        (void)paramId;
        return std::nullopt;
    }

    // ---- Processing threads: MIDI configuration
    /** Who answers the questions about MIDI assignments (none by default). */
    virtual IMidiAssignmentQueries& MidiAssignmentQueries()
    {
        static IMidiAssignmentQueries none;
        return none;
    }

    // ---- Processing threads: macro mappings
    /** Who answers the questions about the macro mappings (none by default). */
    virtual IMappingQueries& MappingQueries()
    {
        static IMappingQueries none;
        return none;
    }
    /** The parameter-claim hook (accepts nothing by default). */
    virtual bool ClaimsParameter(std::uint32_t paramId) const
    {
        (void)paramId;
        return false;
    }
    /** The derived-change hook of a claimed parameter. */
    virtual bool GetDerivedChange(std::uint32_t paramId, float value, std::uint32_t& outId, float& outValue)
    {
        (void)paramId, (void)value, (void)outId, (void)outValue;
        return false;
    }
};
} // namespace Quilvane::WrapperLib
