#pragma once
// Naming of the system's threads, so that debuggers and profilers show them.

#include <cstddef>
#include <string_view>

/** Gives the calling thread a name (UTF-8). Linux keeps at most 15 bytes of
    it; a longer name is cut at a character boundary, never refused. */
void SetCurrentThreadName(const char* name, std::size_t length);

/** Same, for a text. */
inline void SetCurrentThreadName(std::string_view name)
{
    SetCurrentThreadName(name.data(), name.size());
}
