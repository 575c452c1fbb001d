#pragma once
// The one function the processor library exports.

#include "ProcessorInterface.h"

/** A new factory on every call; the caller owns it and deletes it through its
    deleting destructor. Null only when the factory cannot be allocated. */
extern "C" __attribute__((visibility("default"))) Quilvane::Processor::IProcessorFactory*
GetProcessorFactory() noexcept;
