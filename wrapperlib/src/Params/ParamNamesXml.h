#pragma once
// A developer dump: the names and display names of every parameter of one
// instrument, as a small XML file for content authors and tools.

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
/** Writes "<rootnode>" with a "<vst>" section (generic MIDI CC helpers left out)
    and an "<internal>" section, one "<param name=... display_name=.../>" line per
    parameter. An unknown instrument throws std::out_of_range before anything is
    written; a file that cannot be opened gives false. */
bool WriteParamNamesXml(const std::string& path, std::uint32_t instrumentIndex);
} // namespace Quilvane::WrapperLib
