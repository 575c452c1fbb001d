#pragma once
// Conversions between a parameter's normalised value and the value its
// processor receives. For a continuous parameter both are the same number; for
// a list parameter the value selects an item, the item names an integer
// processor value, and the processor receives that integer normalised over the
// number of values the processor itself knows. No lock, no state, and nothing
// allocated unless a failure is logged.

#include "ProcessorRecords.h"

#include <cstdint>

namespace Quilvane::WrapperLib
{
class ParameterDescriptor;
class PlugInHandler;

/** Plug-in value → processor value. `processorValueCount` 0 means as many
    values as the item list has items. False (and `out` = `value`) when the
    item or its processor value cannot be mapped. */
bool ScaleParamValueToIProcessor(const ParameterDescriptor& descriptor, std::uint32_t processorValueCount, float* out,
                                 float value);

/** Processor value → plug-in value; 0.0 when the value matches no item. */
float ScaleIProcessorValueToParam(const ParameterDescriptor& descriptor, std::int32_t processorValueCount,
                                  float processorValue);

/** As ScaleIProcessorValueToParam, without a log line (for the processing
    threads); `mapped` tells whether the value matched an item. */
float ScaleIProcessorValueToParamQuietly(const ParameterDescriptor& descriptor, std::int32_t processorValueCount,
                                         float processorValue, bool& mapped);

/** The forward conversion in place, with the value count the handler knows. */
bool ScaleParamValue(const PlugInHandler& handler, const ParameterDescriptor& descriptor, float* value);

/** The entry that carries (descriptor, normalised value) to the processor.
    False when the handler is not initialised or does not know the parameter;
    a failed conversion still fills the entry, with the unconverted value. */
bool CreateParameterPacket(PlugInHandler& handler, const ParameterDescriptor& descriptor,
                           Processor::ParameterChange* entry, float value);
} // namespace Quilvane::WrapperLib
