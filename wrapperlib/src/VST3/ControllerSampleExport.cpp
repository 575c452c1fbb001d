// The preparation of a preset before it goes to a hardware controller: brought
// up to date, then its sample references rewritten by the sample-export
// descriptions (SampleExportDescriptions.h).

#include "VST3/BaseController.h"

#include "Params/InstrumentParamDescArray.h"

#include "CLog.h"
#include "VST3/VersionnedPresetConverter.h"

namespace Quilvane::WrapperLib
{
void BaseController::PrepareToSendToHardware(JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                             bool needsConversion)
{
    if (needsConversion)
    {
        CLog::LogParts("pc_comm", CLog::kDebug, "[PrepareToSendToHardware] Need to convert preset before sending -> ",
                       preset.id.name);
        const ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
            static_cast<std::uint32_t>(preset.id.instrumentIndex));
        PresetConversionContext context(descriptors, std::string(), 0, preset.values, preset.textValues, preset.id);
        mProductHooks->GetPresetConverter().Convert(context);
    }
    mSampleExports.PrepareForHardware(preset, target);
}
} // namespace Quilvane::WrapperLib
