// The record version of a preset file, read from its first line without
// reading the preset.

#include "Preset/PresetCheckResults.h"

#include <fstream>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** How a preset file's first line begins; the record version digit follows. */
constexpr std::string_view kVersionPrefix = "22 serialization::archive 10 0 ";
constexpr std::int32_t kCannotOpen = 34;
constexpr std::int32_t kNotAnArchive = 38;
/** The first line is read up to this many characters. */
constexpr std::size_t kLineLimit = 32;
} // namespace

std::int32_t PresetData::ProbeArchiveVersion(PresetCheckResultContainer& results, const std::string& path)
{
    std::string line;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        results.AddMessage(kCannotOpen, path);
    for (char c = 0; line.size() < kLineLimit && in.get(c) && c != '\n';)
        line += c;
    const std::size_t compared = std::min(line.size(), kVersionPrefix.size());
    if (line.size() < kVersionPrefix.size() || line.compare(0, compared, kVersionPrefix, 0, compared) != 0)
        results.AddMessage(kNotAnArchive, path + " : " + line);
    if (line.size() <= kVersionPrefix.size())
        return -1;
    const char digit = line[kVersionPrefix.size()];
    if (digit < '0' || digit > '9')
        return -1;
    return digit - '0';
}
} // namespace Quilvane::JuceQuilvaneLib
