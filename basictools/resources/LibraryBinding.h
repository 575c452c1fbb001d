#pragma once
// Binding a library that is opened at run time (libsndfile, SQLite): where it
// is looked for, and its functions bound by name into function objects.

#include "DynamicLibrary.h"

#include <functional>
#include <string>
#include <vector>

namespace Quilvane
{
/** The places to load a library from, in order: the private copy "<sharedName>.so"
    in the Shared folder (only when found at an absolute path; no Shared folder
    is not an error), then the system's library by name, found by the dynamic
    loader's own search. Never a path relative to the current folder. */
std::vector<std::string> RunTimeLibraryCandidates(const std::string& sharedName, const std::string& systemName);

/** Stores the address of `name` in `function`, or leaves it empty when the
    library does not export it. */
template <class R, class... Args>
void BindLibraryFunction(DynamicLibrary& library, std::function<R(Args...)>& function, const char* name)
{
    void* address = library.GetSymbol(name, false);
    if (address)
        function = reinterpret_cast<R (*)(Args...)>(address);
    else
        function = nullptr;
}
} // namespace Quilvane
