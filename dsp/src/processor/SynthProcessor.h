#pragma once
// The generic top-level synthesizer processor: an unnamed module container
// with no inputs and two outputs over the engine's top-level modules, plus
// the lists of parameter changes and data packets it reports to the host
// after each block.

#include "framework/ModuleContainer.h"
#include "processor/OutputPacketManager.h"

#include <cstdint>
#include <utility>

namespace Quilvane
{
namespace Processor
{
/** A container of the top-level Modules (in parameter-id order) with output
    lists of ChangeCapacity parameter changes and PacketCapacity packets. */
template <std::uint32_t ChangeCapacity, std::uint32_t PacketCapacity, class... Modules>
class SynthProcessor : public dsp::ModuleContainer<Modules...>
{
public:
    using Container = dsp::ModuleContainer<Modules...>;

    /** Each module built from one tuple of constructor arguments. */
    template <class... ModuleArgs>
    explicit SynthProcessor(ModuleArgs&&... moduleArgs) : Container("", 0, 2, std::forward<ModuleArgs>(moduleArgs)...)
    {
    }

    /** The block's parameter changes for the host; empties the list. */
    std::uint32_t TakeParameterChanges(const ParameterChange** list)
    {
        return mOutputPackets.TakeParameterChanges(list);
    }
    /** Whether the block's parameter changes wait to be taken. */
    bool HoldsParameterChanges() const { return mOutputPackets.HoldsParameterChanges(); }
    /** The block's data packets for the host; empties the list. */
    std::uint32_t TakeDataPackets(const DataPacket** list) { return mOutputPackets.TakeDataPackets(list); }

    OutputPacketManager<ChangeCapacity, PacketCapacity>& GetOutputPackets() { return mOutputPackets; }

protected:
    OutputPacketManager<ChangeCapacity, PacketCapacity> mOutputPackets;
};
} // namespace Processor
} // namespace Quilvane
