#pragma once
// The attribute readers of the screen descriptions: texts with the build's
// string constants applied, booleans that may name a number constant, colours
// with the build's colour constants.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quilvane::WrapperLib
{
class SysexShared;

namespace SysexUIBuilderUtils
{
using Node = rapidxml::xml_node<>;

/** The attribute's text with the constants applied; "Attribute (<name>) required not defined" when absent. */
std::string GetRequiredText(const Node* element, std::string_view name, const SysexShared& shared);
/** The attribute's text with the constants applied, or the default. */
std::string GetText(const Node* element, std::string_view name, const SysexShared& shared,
                    const std::string& defaultValue = {});
/** "0", "false", "1", "true", or a number constant's name (bare or as "${name}") whose value rounds
    to 0 or 1; the default when absent; anything else throws. */
bool GetBool(const Node* element, std::string_view name, const SysexShared& shared, bool defaultValue);
/** A colour text read with the build's colour constants (32-bit ARGB). */
std::uint32_t ParseColour(const SysexShared& shared, const std::string& text);
/** The attribute as a colour, or nothing when absent. */
std::optional<std::uint32_t> GetOptionalColour(const Node* element, std::string_view name, const SysexShared& shared);
/** The attribute's expression over the number constants truncated toward zero, or the default. */
int GetInt(const Node* element, std::string_view name, const SysexShared& shared, int defaultValue);
} // namespace SysexUIBuilderUtils
} // namespace Quilvane::WrapperLib
