// The argument adapters of signals whose first argument is a string.
#include "DeclarativeUI/SignalAdapters.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
QUILVANE_SIGNAL_ADAPTERS_OF(, 5)
QUILVANE_SIGNAL_ADAPTERS_OF(, 6)
QUILVANE_SIGNAL_ADAPTERS_OF(, 7)
QUILVANE_SIGNAL_ADAPTERS_OF(, 8)
QUILVANE_SIGNAL_ADAPTERS_OF(, 12)
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
