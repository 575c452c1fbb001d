#pragma once
// Small pieces of statement text the preset database's writers and readers
// share.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib::PresetSql
{
/** A key read from the database, written into statement text from its integer. */
std::string SqlKey(const std::string& key);
/** "1" or "0". */
std::string Flag(bool value);
/** The system clock in whole seconds since 1970. */
std::uint64_t NowSeconds();
/** n placeholders separated by ", ". */
std::string Placeholders(std::size_t count);
} // namespace Quilvane::JuceQuilvaneLib::PresetSql
