// The connection and the argument adapters of signals that carry a double.
#include "DeclarativeUI/SignalAdapters.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
QUILVANE_SIGNAL_KIND(, 9)
QUILVANE_SIGNAL_KIND(, 10)
QUILVANE_SIGNAL_KIND(, 11)
QUILVANE_SIGNAL_KIND(, 12)
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
