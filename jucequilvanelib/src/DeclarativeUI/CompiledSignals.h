#pragma once
// The signals of the connectable signal kinds (SignalType.h) are compiled
// once, in CompiledSignals.cpp: a file that includes this header calls their
// members there instead of compiling the signal library's templates again
// (each signal's slot list, call iterators, connection bodies and shared
// state, about a sixth of the GUI side's object code when every batch made
// its own copy). The GUI targets' precompiled header includes it right after
// the signal library, before any file names one of these signals.

#include <boost/signals2/signal.hpp>

#include <string>

/** Calls X(signature) for each signature of a connectable kind. */
#define QUILVANE_COMPILED_SIGNALS(X)                                                                                   \
    X(void())                                                                                                          \
    X(void(int))                                                                                                       \
    X(void(int, int))                                                                                                  \
    X(void(int, int, int))                                                                                             \
    X(void(int, float))                                                                                                \
    X(void(const std::string&))                                                                                        \
    X(void(const std::string&, const std::string&))                                                                    \
    X(void(const std::string&, int))                                                                                   \
    X(void(const std::string&, int, int))                                                                              \
    X(void(double))                                                                                                    \
    X(void(double, double))                                                                                            \
    X(void(double, int))                                                                                               \
    X(void(const std::string&, double))

#define QUILVANE_EXTERN_SIGNAL(Signature) extern template class boost::signals2::signal<Signature>;
QUILVANE_COMPILED_SIGNALS(QUILVANE_EXTERN_SIGNAL)
#undef QUILVANE_EXTERN_SIGNAL
