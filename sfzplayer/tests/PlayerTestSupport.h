#pragma once
// What the player's tests share: a small streamed library (stereo 24-bit
// 48 kHz noise files, each different, and an instrument with one key per
// file) and the process's resident memory.

#include "ExternalTool.h"

#include <fstream>
#include <string>

namespace playertest
{
/** Writes `count` files of `seconds` of noise into `folder` and
    "Library.sfz" over them (key 36 + i plays file i); false when sox failed. */
inline bool WriteLibrary(const std::string& folder, int count, double seconds, const std::string& regionOpcodes = "")
{
    std::ofstream sfz(folder + "/Library.sfz");
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "n" + std::to_string(i) + ".wav";
        const std::string command = "sox -n -r 48000 -b 24 -c 2 " + testsupport::ShellQuote(folder + "/" + name) +
                                    " synth " + std::to_string(seconds) + " whitenoise vol 0.3 gain -n -" +
                                    std::to_string(1 + i % 5);
        if (testsupport::RunCommand(command) != 0)
            return false;
        sfz << "<region> sample=" << name << " key=" << 36 + i << " amp_veltrack=0 " << regionOpcodes << "\n";
    }
    return static_cast<bool>(sfz);
}

/** The process's resident memory (VmRSS) in KiB. */
inline long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
} // namespace playertest
