// The connection and the argument adapters of signals without arguments or with int and float arguments.
#include "DeclarativeUI/SignalAdapters.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
QUILVANE_SIGNAL_KIND(, 0)
QUILVANE_SIGNAL_KIND(, 1)
QUILVANE_SIGNAL_KIND(, 2)
QUILVANE_SIGNAL_KIND(, 3)
QUILVANE_SIGNAL_KIND(, 4)
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
