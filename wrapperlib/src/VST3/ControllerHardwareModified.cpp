// The hardware's preset-modified indicator: it follows the preset manager's
// modified mark, as the controller hears of loads and changes.

#include "VST3/BaseController.h"

#include "VST3/standins/HardwareServices.h"
#include "VST3/standins/PresetServices.h"

namespace Quilvane::WrapperLib
{
void BaseController::RefreshHardwareModifiedState()
{
    if (mOutputHWManager == nullptr)
        return;
    mOutputHWManager->mModified = mPresetManager != nullptr && mPresetManager->mModified;
    mOutputHWManager->ApplyHardwareChange(0);
}

void BaseController::MarkHardwareModified()
{
    if (mOutputHWManager == nullptr || mOutputHWManager->mModified)
        return;
    mOutputHWManager->mModified = true;
    mOutputHWManager->ApplyHardwareChange(0);
}
} // namespace Quilvane::WrapperLib
