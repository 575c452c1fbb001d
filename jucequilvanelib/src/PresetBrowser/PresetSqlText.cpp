// Small pieces of statement text the preset database's writers and readers
// share.

#include "PresetBrowser/PresetSqlText.h"

#include <chrono>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib::PresetSql
{
std::string SqlKey(const std::string& key)
{
    return std::to_string(std::strtoll(key.c_str(), nullptr, 10));
}

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

std::uint64_t NowSeconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

std::string Placeholders(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}
} // namespace Quilvane::JuceQuilvaneLib::PresetSql
