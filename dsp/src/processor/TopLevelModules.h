#pragma once
// The thirteen top-level modules of the synthesizer processor and the fixed
// ranges of parameter ids they own. The processor's parameter ids 0 to 20030
// are these modules' parameters, module by module in this order.

#include "processor/ProcessorIds.h"

#include <array>
#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** The top-level modules, in parameter-id order. */
enum TopLevelModule : uint32_t
{
    kModulationsModule,
    kGliderModule,
    kLayerAModule,
    kLayerBModule,
    kMultiSample1Module,
    kMultiSample2Module,
    kSynth1Module,
    kSynth2Module,
    kMasterFXModule,
    kChordGeneratorModule,
    kArpSeqModule,
    kMasterVuLModule,
    kMasterVuRModule,
    kTopLevelModuleCount
};

/** A module's place in the id space. The name is the one its parameters are
    reported under (empty for the modulation system). */
struct TopLevelModuleRange
{
    const char* name;
    uint32_t firstId;
    uint32_t count;

    constexpr uint32_t LastId() const { return firstId + count - 1; }
};

constexpr std::array<TopLevelModuleRange, kTopLevelModuleCount> kTopLevelModuleRanges = {{
    {"", 0, 16783},
    {"Glider", 16783, 6},
    {"LayerA", 16789, 956},
    {"LayerB", 17745, 956},
    {"MultiSample1", 18701, 54},
    {"MultiSample2", 18755, 54},
    {"Synth1", 18809, 341},
    {"Synth2", 19150, 341},
    {"MasterFX", 19491, 171},
    {"ChordGenerator", 19662, 27},
    {"ArpSeq", 19689, 340},
    {"MasterVuL", 20029, 1},
    {"MasterVuR", 20030, 1},
}};

/** The processor id of a module's local parameter. */
constexpr uint32_t ModuleParameterId(TopLevelModule module, uint32_t local)
{
    return kTopLevelModuleRanges[module].firstId + local;
}

namespace detail
{
constexpr bool RangesAreContiguous()
{
    uint32_t next = 0;
    for (const TopLevelModuleRange& range : kTopLevelModuleRanges)
    {
        if (range.firstId != next || range.count == 0)
            return false;
        next += range.count;
    }
    return next == kModuleTreeParameterCount;
}
} // namespace detail

static_assert(detail::RangesAreContiguous(), "the modules own ids 0 to 20030 without gaps");
} // namespace Processor
} // namespace Quilvane
