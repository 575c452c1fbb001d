#include "Processing/EngineCacheSettings.h"

#include "CException.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <string_view>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::string_view kNodeName = "engine_cache";

std::string_view AttributeText(const rapidxml::xml_node<char>& node, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = node.first_attribute(name);
    return attribute != nullptr ? std::string_view(attribute->value(), attribute->value_size()) : std::string_view();
}

/** A flag's text: "on"/"off" or what ParseBool reads; false when the attribute is missing. */
bool ReadFlag(const rapidxml::xml_node<char>& node, const char* name)
{
    const std::string_view text = AttributeText(node, name);
    if (text.empty() || text == "off")
        return false;
    if (text == "on")
        return true;
    return xml_tools::ParseBool(text, kNodeName, name);
}
} // namespace

EngineCacheSettings EngineCacheSettings::FromXml(const rapidxml::xml_node<char>& node)
{
    const bool smooth = ReadFlag(node, "smooth_transition");
    const bool wait = ReadFlag(node, "wait_for_async_load");
    const std::string_view kind = AttributeText(node, "transition_kind");
    std::int32_t transitionKind = kNoTransition;
    if (kind == "switch_at_first_note")
        transitionKind = kSwitchAtFirstNote;
    else if (kind == "play_both")
        transitionKind = kPlayBoth;
    else if (kind == "auto")
        transitionKind = kAutoTransition;
    else if (!kind.empty())
        QUILVANE_THROW("EngineCache: unknown preset transition kind: \"" + std::string(kind) + "\"");
    return EngineCacheSettings(smooth ? transitionKind : kNoTransition, wait);
}
} // namespace Quilvane::WrapperLib
