#include "Params/IParamListener.h"

#include "Params/ParamListenerRegistry.h"

namespace Quilvane::WrapperLib
{
IParamListener::IParamListener() = default;

IParamListener::~IParamListener()
{
    mDestroying = true;
    for (const auto& [id, registry] : mRegistrations)
        registry->RemoveListener(id, this);
    mRegistrations.clear();
}
} // namespace Quilvane::WrapperLib
