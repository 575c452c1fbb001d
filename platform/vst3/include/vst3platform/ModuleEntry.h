#pragma once

// The Linux entry points of a VST3 module and what they record for later
// lookups (the module's own handle and path).

#include <string>

extern "C" {
// Called by the host right after loading the module, with the handle that
// dlopen returned. Nested calls are counted.
bool ModuleEntry (void* sharedLibraryHandle);
// Called by the host before unloading the module; balances ModuleEntry.
bool ModuleExit ();
}

namespace Quilvane {
namespace Vst3Platform {

// The handle given to the first ModuleEntry still in force, or null.
void* GetModuleHandle ();

// The file of the module that contains this code (found with dladdr, so it
// works whether or not the host called ModuleEntry); empty when unknown.
std::string GetModulePath ();

} // namespace Vst3Platform
} // namespace Quilvane
