// The hardware's preset-modified indicator: it follows the preset manager's
// modified mark, as the controller hears of loads and changes; and the text
// on the hardware's display.

#include "VST3/BaseController.h"

#include "VST3/HardwareServices.h"
#include "Preset/PresetManager.h"
#include "VST3/ControllerHostParams.h"
#include "Params/ParameterDescriptor.h"

namespace Quilvane::WrapperLib
{
void BaseController::RefreshHardwareModifiedState()
{
    if (mOutputHWManager == nullptr)
        return;
    mOutputHWManager->Lights().SetPresetModified(mPresetManager != nullptr && mPresetManager->mModified);
    mOutputHWManager->Lights().ApplyHardwareParamChange(false);
}

void BaseController::MarkHardwareModified()
{
    if (mOutputHWManager == nullptr || mOutputHWManager->Lights().IsPresetModified())
        return;
    mOutputHWManager->Lights().SetPresetModified(true);
    mOutputHWManager->Lights().ApplyHardwareParamChange(false);
}

bool BaseController::SetHardwareDisplayText(const std::string& text)
{
    std::uint32_t id = 0;
    if (!mSlotEngines->GetReservedInternalParamId(9, 0, id))
        return false;
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return false;
    // The text is cut to the parameter's data capacity and sent as it is: the device reads
    // every byte it is given, so none is added.
    const std::size_t capacity = mSlotEngines->DescriptorOf(id).GetDataSize();
    const std::string bytes = text.substr(0, capacity);
    HostParams().SetParamDataNow(2, id, ParamValue(bytes.data(), bytes.size()));
    return true;
}
} // namespace Quilvane::WrapperLib
