#pragma once
// The process-wide registry of descriptor sets, one per instrument index, and
// the lookups from names, slot-prefixed texts, processor ids and MIDI
// controllers to parameter ids. Sets are created when a controller is built,
// filled once by the contents reader and never removed; afterwards every
// lookup runs without locks (from the message, audio and worker threads).

#include "Params/ParameterDescriptors.h"

#include "CSingleton.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>

namespace Quilvane::WrapperLib
{
class InstrumentParamDescArray : public CSingleton<InstrumentParamDescArray>
{
public:
    /** Instrument indexes below this bound have a set (the catalog's indexes are far below it). */
    static constexpr std::uint32_t kInstrumentIndexLimit = 1024;

    /** An id and whether it was found. */
    using Lookup = std::pair<std::uint32_t, bool>;

    InstrumentParamDescArray();
    ~InstrumentParamDescArray() override;
    InstrumentParamDescArray(const InstrumentParamDescArray&) = delete;
    InstrumentParamDescArray& operator=(const InstrumentParamDescArray&) = delete;

    /** Creates an empty set for the instrument when none exists. Throws
        std::out_of_range for an index at or above the limit. */
    void EnsureDescriptorSet(std::uint32_t instrument);
    /** The instrument's set; throws std::out_of_range "unordered_map::at: key not
        found" when it has none. */
    ParameterDescriptors& GetSlotDescriptors(std::uint32_t instrument) const;
    /** The instrument's set, or null (always null for index 0). */
    ParameterDescriptors* FindDescriptorSet(std::uint32_t instrument) const;

    /** Parameter counts; 0 for an unknown instrument. */
    std::size_t GetVstParamCount(std::uint32_t instrument) const;
    std::size_t GetInternalParamCount(std::uint32_t instrument) const;

    /** The slot-free id of a parameter name; not found for an unknown instrument or name. */
    Lookup FindParamIdByName(std::uint32_t instrument, std::string_view name) const;
    /** The full id named by a text: "_Slot<N>_<name>" for slot N, else the bare
        name in slot 0. N is not checked against the slot count. */
    Lookup GetParamIdFromString(std::uint32_t instrument, std::string_view text) const;
    /** The full id in a slot bound to a processor-side id. A miss leaves `outId`
        alone; an id out of range gives 0xFFFFFFFF; both answer false. */
    bool GetParamIdFromEngineId(std::uint32_t instrument, std::uint32_t slot, std::uint32_t engineId,
                                std::uint32_t& outId) const;
    /** The host parameter standing for a controller on a channel (0 to 15; 17
        for the channel-less parameter); not found for an unknown instrument or
        controller. */
    Lookup GetMidiCCHelperParamId(std::uint32_t instrument, std::int32_t controllerNumber, std::int32_t channel) const;

    /** By-name descriptor queries: the text is a name or a slot-prefixed reference
        (GetParamIdFromString); an unknown name or instrument answers null or false. A
        default is written only when the descriptor's default is a float. */
    const ParameterDescriptor* FindNamedDescriptor(std::string_view reference, std::uint32_t instrument) const;
    bool HasNamedParam(std::string_view reference, std::uint32_t instrument) const;
    bool GetNamedParamFlag400(std::string_view reference, std::uint32_t instrument, float* defaultValue) const;
    bool GetNamedParamFlag1(std::string_view reference, std::uint32_t instrument, float* defaultValue) const;
    /** False when the parameter is saved on a user's macro change (flag 0x8000), else flag 0x2. */
    bool GetNamedParamFlag2(std::string_view reference, std::uint32_t instrument, float* defaultValue) const;
    bool GetNamedParamFlag100(std::string_view reference, std::uint32_t instrument) const;

private:
    // A fixed table of pointers, so that a set created for one instrument while
    // other instances are processing never moves anything under a reader.
    std::array<std::atomic<ParameterDescriptors*>, kInstrumentIndexLimit> mSets;
    std::mutex mCreateMutex;
};
} // namespace Quilvane::WrapperLib
