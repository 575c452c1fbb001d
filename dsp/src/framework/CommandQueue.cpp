#include "framework/CommandQueue.h"

namespace Quilvane::dsp
{
// The sample manager's queues, and the convolution reverb's job and
// resource queues.
template class CommandQueue<64, 10>;
template class CommandQueue<64, 12>;
template class CommandQueue<328, 10>;
} // namespace Quilvane::dsp
