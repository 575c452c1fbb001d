// The argument adapters of signals without arguments and with int arguments.
#include "DeclarativeUI/SignalAdapters.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
QUILVANE_SIGNAL_ADAPTERS_OF(, 0)
QUILVANE_SIGNAL_ADAPTERS_OF(, 1)
QUILVANE_SIGNAL_ADAPTERS_OF(, 2)
QUILVANE_SIGNAL_ADAPTERS_OF(, 3)
QUILVANE_SIGNAL_ADAPTERS_OF(, 4)
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
