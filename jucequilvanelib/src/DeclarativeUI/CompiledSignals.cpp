// The one copy of the connectable kinds' signals (CompiledSignals.h).

#include "DeclarativeUI/CompiledSignals.h"

#define QUILVANE_COMPILE_SIGNAL(Signature) template class boost::signals2::signal<Signature>;
QUILVANE_COMPILED_SIGNALS(QUILVANE_COMPILE_SIGNAL)
#undef QUILVANE_COMPILE_SIGNAL
