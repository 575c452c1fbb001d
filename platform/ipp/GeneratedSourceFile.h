#pragma once

// For the build tools that write C++ sources (ipp_wisdom_generator,
// dsp_wavetable_records_generator).

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace Quilvane::ipp
{
/** Writes `text` to `path` whole or not at all: into `path`.part, closed and
    checked after the close (a failed last write, such as a full disk, shows
    only there), then renamed into place. On failure the partial file is
    removed, so that the build step fails and leaves nothing the build could
    take as up to date. `tool` names the program in its messages. */
inline bool WriteGeneratedSource(const std::string& path, const std::string& text, const char* tool)
{
    const std::string temporary = path + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
    {
        std::cerr << tool << ": cannot write " << temporary << "\n";
        (void)std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::cerr << tool << ": cannot rename " << temporary << " to " << path << "\n";
        (void)std::remove(temporary.c_str());
        return false;
    }
    return true;
}
} // namespace Quilvane::ipp
