#include "framework/ResourceManager.h"

namespace Quilvane::dsp
{
// The sample manager's and the convolution reverb's resource managers.
template class ResourceManager<64, 12>;
template class ResourceManager<328, 10>;
} // namespace Quilvane::dsp
