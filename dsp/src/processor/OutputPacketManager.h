#pragma once
// The processor's outgoing lists of one block: parameter changes and data
// packets that the host takes after the block. Fixed arrays, so filling them
// on the audio thread allocates nothing.

#include "ProcessorRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** Up to ChangeCapacity parameter changes and PacketCapacity data packets.
    Every record starts with id -1; taking a list hands out its records and
    empties it. */
template <std::uint32_t ChangeCapacity, std::uint32_t PacketCapacity>
class OutputPacketManager
{
public:
    OutputPacketManager()
    {
        mChanges.fill(ParameterChange{-1, 0, 0.0f});
        mPackets.fill(DataPacket{-1, 0, 0, nullptr});
    }

    /** Appends a parameter change (normalised value); false when full. */
    bool AddParameterChange(std::int32_t id, float value)
    {
        if (mChangeCount >= ChangeCapacity)
            return false;
        mChanges[mChangeCount++] = ParameterChange{id, 0, value};
        return true;
    }

    /** Appends a data packet whose bytes stay valid until the next block;
        false when full. */
    bool AddDataPacket(std::int32_t id, void* data, std::int64_t size)
    {
        if (mPacketCount >= PacketCapacity)
            return false;
        mPackets[mPacketCount++] = DataPacket{id, 0, size, data};
        return true;
    }

    /** Whether parameter changes wait to be handed out. */
    bool HoldsParameterChanges() const { return mChangeCount > 0; }
    /** Hands out the parameter changes and empties the list; the count. */
    std::uint32_t TakeParameterChanges(const ParameterChange** list) { return Take(mChanges, mChangeCount, list); }
    /** Hands out the data packets and empties the list; the count. */
    std::uint32_t TakeDataPackets(const DataPacket** list) { return Take(mPackets, mPacketCount, list); }

private:
    template <class TRecord, std::size_t N>
    static std::uint32_t Take(const std::array<TRecord, N>& records, std::uint32_t& count, const TRecord** list)
    {
        *list = records.data();
        const std::uint32_t taken = count;
        count = 0;
        return taken;
    }

    std::array<ParameterChange, ChangeCapacity> mChanges;
    std::array<DataPacket, PacketCapacity> mPackets;
    std::uint32_t mChangeCount = 0;
    std::uint32_t mPacketCount = 0;
};
} // namespace Processor
} // namespace Quilvane
