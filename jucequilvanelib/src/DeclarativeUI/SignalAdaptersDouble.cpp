// The argument adapters of signals whose first argument is a double.
#include "DeclarativeUI/SignalAdapters.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
QUILVANE_SIGNAL_ADAPTERS_OF(, 9)
QUILVANE_SIGNAL_ADAPTERS_OF(, 10)
QUILVANE_SIGNAL_ADAPTERS_OF(, 11)
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
