// The connection and the argument adapters of signals of strings and ints.
#include "DeclarativeUI/SignalAdapters.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
QUILVANE_SIGNAL_KIND(, 5)
QUILVANE_SIGNAL_KIND(, 6)
QUILVANE_SIGNAL_KIND(, 7)
QUILVANE_SIGNAL_KIND(, 8)
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
