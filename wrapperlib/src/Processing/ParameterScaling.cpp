#include "Processing/ParameterScaling.h"

#include "Processing/PlugInHandler.h"
#include "Params/ParamLog.h"
#include "Params/ParameterDescriptor.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::WrapperLib
{
namespace
{
/** Index into `count` values for a position: count × value truncated, within
    0 to count − 1; 0 when there are no values. */
std::int64_t IndexOf(std::int64_t count, float value)
{
    if (count <= 0)
        return 0;
    const float product = static_cast<float>(count) * value;
    // Out-of-range (and NaN) positions land on the nearest end.
    const std::int64_t index = product >= static_cast<float>(count) ? count - 1
                               : product > 0.0f                     ? static_cast<std::int64_t>(product)
                                                                    : 0;
    return std::clamp<std::int64_t>(index, 0, count - 1);
}

std::size_t ItemCount(const ParameterDescriptor& descriptor)
{
    return descriptor.mItemList != nullptr ? descriptor.mItemList->mTexts.size() : 0;
}

std::size_t ProcessorValueCount(const ParameterDescriptor& descriptor)
{
    return descriptor.mItemList != nullptr ? descriptor.mItemList->mProcessorValues.size() : 0;
}
} // namespace

bool ScaleParamValueToIProcessor(const ParameterDescriptor& descriptor, std::uint32_t processorValueCount, float* out,
                                 float value)
{
    *out = value;
    if (!descriptor.mIsList)
        return true;
    const std::int64_t items = static_cast<std::int64_t>(ItemCount(descriptor));
    const bool identity = descriptor.mItemList == nullptr || descriptor.mItemList->mAutomaticValues;
    std::int64_t mapped = IndexOf(items, value);

    if (!identity)
    {
        const std::size_t known = ProcessorValueCount(descriptor);
        if (static_cast<std::size_t>(mapped) >= known)
        {
            CLog::LogParts("parameters", CLog::kError, "wrong value to map", LogValue("desc_value_mapped", mapped),
                           LogValue("processor_values_size", known));
            return false;
        }
        mapped = descriptor.mItemList->mProcessorValues[static_cast<std::size_t>(mapped)];
    }

    const std::int64_t count = processorValueCount != 0 ? processorValueCount : items;
    // Compared as unsigned: a negative processor value fails as well.
    if (static_cast<std::uint64_t>(mapped) >= static_cast<std::uint64_t>(count))
    {
        QUILVANE_LOG_LOCATED("parameters", CLog::kError, "ScaleParamValueToIProcessor", "wrong value to map",
                             LogValue("desc.mName", descriptor.mName), LogValue("desc_value_mapped", mapped),
                             LogValue("inProcessorValueNb", count));
        return false;
    }
    *out = count == 1 ? 0.0f : static_cast<float>(mapped) / static_cast<float>(count - 1);
    return true;
}

float ScaleIProcessorValueToParamQuietly(const ParameterDescriptor& descriptor, std::int32_t processorValueCount,
                                         float processorValue, bool& mapped)
{
    mapped = true;
    if (!descriptor.mIsList)
        return processorValue;
    const std::int64_t items = static_cast<std::int64_t>(ItemCount(descriptor));
    const std::int64_t count = processorValueCount != 0 ? processorValueCount : items;
    const std::int64_t wanted = IndexOf(count, processorValue);
    if (descriptor.mItemList != nullptr)
    {
        // Searched whether or not the values are automatic: the list always
        // holds one processor value per item.
        const std::vector<std::int32_t>& values = descriptor.mItemList->mProcessorValues;
        const auto found = std::find(values.begin(), values.end(), wanted);
        if (found != values.end())
        {
            const std::int64_t position = found - values.begin();
            return items == 1 ? 0.0f : static_cast<float>(position) / static_cast<float>(items - 1);
        }
    }
    mapped = false;
    return 0.0f;
}

float ScaleIProcessorValueToParam(const ParameterDescriptor& descriptor, std::int32_t processorValueCount,
                                  float processorValue)
{
    bool mapped = true;
    const float value = ScaleIProcessorValueToParamQuietly(descriptor, processorValueCount, processorValue, mapped);
    if (!mapped)
    {
        const std::int64_t count =
            processorValueCount != 0 ? processorValueCount : static_cast<std::int64_t>(ItemCount(descriptor));
        QUILVANE_LOG_LOCATED("parameters", CLog::kError, "ScaleIProcessorValueToParam", "wrong value to map",
                             LogValue("inDesc.mName", descriptor.mName),
                             LogValue("processor_values_size", ProcessorValueCount(descriptor)),
                             LogValue("processor_int", IndexOf(count, processorValue)),
                             LogValue("inProcessorValueNb", processorValueCount));
    }
    return value;
}

bool ScaleParamValue(const PlugInHandler& handler, const ParameterDescriptor& descriptor, float* value)
{
    if (!descriptor.mIsList)
        return true;
    const std::int32_t engineId = static_cast<std::int32_t>(descriptor.mEngineParamId);
    const std::int32_t count = descriptor.mTarget == ParameterDescriptor::kTargetPreProcessor
                                   ? handler.GetPreProcessorValueCount(engineId)
                                   : handler.GetProcessorValueCount(engineId);
    return ScaleParamValueToIProcessor(descriptor, static_cast<std::uint32_t>(count), value, *value);
}

bool CreateParameterPacket(PlugInHandler& handler, const ParameterDescriptor& descriptor,
                           Processor::ParameterChange* entry, float value)
{
    entry->id = static_cast<std::int32_t>(descriptor.mEngineParamId);
    entry->sampleOffset = 0;
    if (!handler.IsInitialized())
    {
        CLog::LogParts("internal", CLog::kError, " The Pluginhandler is not initialized ", BaseNameOf(__FILE__), ":",
                       __LINE__, " [", "CreateParameterPacket", "] ");
        return false;
    }
    const PlugInHandler::ParameterInfos& infos = handler.GetParameterInfos(descriptor.mTarget);
    const auto found = infos.find(entry->id);
    if (found == infos.end())
    {
        QUILVANE_LOG_LOCATED("internal", CLog::kError, "CreateParameterPacket", "processor param id ", entry->id, " (",
                             descriptor.mName, ") not found on audio engine (map size is ", infos.size(), ") '",
                             handler.GetName(), "'");
        return false;
    }
    const ParameterFacts& record = found->second;
    if (record.name[0] == '\0')
    {
        QUILVANE_LOG_LOCATED("process", CLog::kError, "CreateParameterPacket", "error paramid unknown");
        return false;
    }
    float scaled = -1.0f;
    if (!ScaleParamValueToIProcessor(descriptor, static_cast<std::uint32_t>(record.valueCount), &scaled, value))
        QUILVANE_LOG_LOCATED("parameters", CLog::kError, "CreateParameterPacket", "couldnot map");
    entry->value = scaled;
    return true;
}
} // namespace Quilvane::WrapperLib
