// The controller's NKS faces: the host's vendor requests and the parameter
// metadata document.

#include "VST3/BaseController.h"

namespace Quilvane::WrapperLib
{
using namespace Steinberg;

int32 PLUGIN_API BaseController::HandleVendorRequest(int32 index, int64 value, void* ptr)
{
    return mNKSNotifier.HandleRequest(index, value, ptr);
}

tresult PLUGIN_API BaseController::getNKSMetadata(IBStream* stream)
{
    (void)stream;
    return kResultFalse;
}
} // namespace Quilvane::WrapperLib
