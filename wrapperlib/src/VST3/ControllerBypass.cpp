// The host's bypass switch: which host parameter it is, bound to the audio
// side's fade (Processing/HostBypass.h).

#include "VST3/ControllerSlotEngines.h"

#include "Params/ParamListenerRegistry.h"
#include "VST3/ControllerProcessing.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/ControllerHostParams.h"

namespace Quilvane::WrapperLib
{
void ControllerSlotEngines::BindHostBypass()
{
    HostBypass& bypass = mProcessing->mBypass;
    ControllerHostParams& hostParams = *mRecords.mHostParams;
    std::uint32_t id = HostBypass::kNoParameter;
    bool on = false;
    for (std::int32_t index = 0; index < hostParams.GetHostParameters().getParameterCount(); ++index)
    {
        const VstParam* parameter = hostParams.GetHostParameters().getParameterByIndex(index);
        if (parameter != nullptr && (parameter->getFlags() & HostParameterInfo::kIsBypass) != 0)
        {
            id = parameter->getId();
            on = parameter->getNormalized() > 0.5;
            break;
        }
    }
    const std::uint32_t previous = bypass.GetParameterId();
    if (previous != HostBypass::kNoParameter && previous != id)
        hostParams.GetListenerRegistry().RemoveListener(previous, &bypass);
    if (id != HostBypass::kNoParameter)
        hostParams.GetListenerRegistry().AddListener(id, &bypass);
    bypass.Bind(id, on);
}
} // namespace Quilvane::WrapperLib
