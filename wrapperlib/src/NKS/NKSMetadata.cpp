#include "NKS/NKSMetadata.h"

#define MSGPACK_NO_BOOST 1
#include <msgpack.hpp>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace nks::metadata
{
inline namespace v1
{
namespace
{
using parameter_descriptive_info::Attributes;

constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

bool IsDiscrete(const Attributes& a)
{
    return a.type == 3 || a.type == 4;
}

/** Which styles go with which types. */
bool StyleAllowed(std::uint8_t type, std::uint8_t style)
{
    switch (style)
    {
    case 0:
    case 2:
        return true;
    case 1:
        return type == 0 || type == 1;
    case 3:
    case 4:
        return type == 2;
    case 5:
    case 6:
    case 7:
        return type == 3;
    default:
        return false;
    }
}

Result Fail(std::int32_t code, std::string message)
{
    return {code, std::move(message)};
}

/** The first entry breaking one attribute rule, as a result; code 0 when none does. */
Result CheckAttributes(const Metadata& document)
{
    const auto& map = document.parameter_descriptive_info;
    for (const auto& [id, a] : map)
        if (!StyleAllowed(a.type, a.style))
            return Fail(kInvalidStyle, FormatMessage("Parameter Descriptive Information: Attributes for parameter id "
                                                     "'%d' define an incompatible style '%d' for the given parameter "
                                                     "type '%d'",
                                                     static_cast<int>(id), a.style, a.type));
    for (const auto& [id, a] : map)
        if (IsDiscrete(a) && a.value_count == 0 && a.display_values.empty())
            return Fail(kNoValueCount, FormatMessage("Parameter Descriptive Information: Attributes for parameter id "
                                                     "'%d' define it as a discrete parameter type, but 'display "
                                                     "values' is empty and 'value count' is set to `0`",
                                                     static_cast<int>(id)));
    for (const auto& [id, a] : map)
        if (IsDiscrete(a) && a.value_count != 0 && !a.display_values.empty() &&
            a.display_values.size() != a.value_count)
            return Fail(kInconsistentValueCount,
                        FormatMessage("Parameter Descriptive Information: Attributes for parameter id '%d' define a "
                                      "'value count' '%d' that does not match the defined 'display values' size '%d'",
                                      static_cast<int>(id), static_cast<int>(a.value_count),
                                      static_cast<int>(a.display_values.size())));
    for (const auto& [id, a] : map)
    {
        const std::size_t shown = a.display_values.size();
        if (IsDiscrete(a) && (a.value_count == 1 || a.value_count == 2 || shown == 1 || shown == 2))
            return Fail(kDiscreteLowerBound,
                        FormatMessage("Parameter Descriptive Information: Attributes for parameter id '%d' define a "
                                      "'value count' of '%d' and 'display values' of size '%d' of which at least one "
                                      "is less than '3'. Please consider either using a toggle parameter type instead "
                                      "or increasing the defined 'value count'/'display values'",
                                      static_cast<int>(id), static_cast<int>(a.value_count), static_cast<int>(shown)));
    }
    for (const auto& [id, a] : map)
    {
        const std::size_t shown = a.display_values.size();
        if (IsDiscrete(a) && (a.value_count > 128 || shown > 128))
            return Fail(kDiscreteUpperBound,
                        FormatMessage("Parameter Descriptive Information: Attributes for parameter id '%d' define a "
                                      "'value count' of '%d' and 'display values' of size '%d' of which at least one "
                                      "is greater than '128'. Please consider either using a toggle parameter type "
                                      "instead or increasing the defined 'valuecount'/'display values'",
                                      static_cast<int>(id), static_cast<int>(a.value_count), static_cast<int>(shown)));
    }
    for (const auto& [id, a] : map)
        if ((a.style == 6 || a.style == 7) && a.display_values.empty())
            return Fail(kMissingDisplayValuesForIconStyle,
                        FormatMessage("Parameter Descriptive Information: Attribute for parameter id '%d' defines "
                                      "style '%d' but no display values",
                                      static_cast<int>(id), a.style));
    return {};
}

bool HasValidId(const Section& section)
{
    for (const Parameter& parameter : section.parameters)
        if (parameter.id != kNoId)
            return true;
    return false;
}

Result CheckNavigation(const Metadata& document)
{
    if (document.performance_mode.empty())
        return Fail(kPerformanceModeUndefined, "Parameter navigation: The Performance Mode is undefined");
    for (std::size_t g = 0; g < document.groups.size(); ++g)
        if (document.groups[g].name.empty())
            return Fail(kUndefinedGroupName,
                        FormatMessage("Parameter navigation: Undefined name for group at index '%d' (0-based)",
                                      static_cast<int>(g)));
    for (std::size_t s = 0; s < document.performance_mode.size(); ++s)
    {
        const Section& section = document.performance_mode[s];
        if (section.name.empty())
            return Fail(kUndefinedSectionName, FormatMessage("Parameter navigation: Undefined name for section at "
                                                             "index '%d' (0-based) in Performance Mode",
                                                             static_cast<int>(s)));
        if (!HasValidId(section))
            return Fail(kSectionWithoutValidId, FormatMessage("Parameter navigation: Section '%s' in Performance "
                                                              "Mode does not define any parameter with a valid id",
                                                              section.name.c_str()));
    }
    for (const Group& group : document.groups)
        for (std::size_t s = 0; s < group.sections.size(); ++s)
        {
            const Section& section = group.sections[s];
            if (section.name.empty())
                return Fail(kUndefinedSectionName, FormatMessage("Parameter navigation: Undefined name for section at "
                                                                 "index '%d' (0-based) of group '%s'",
                                                                 static_cast<int>(s), group.name.c_str()));
            if (!HasValidId(section))
                return Fail(kSectionWithoutValidId, FormatMessage("Parameter navigation: Section '%s' in group '%s' "
                                                                  "does not define any parameter with a valid id",
                                                                  section.name.c_str(), group.name.c_str()));
        }
    return {};
}

using Packer = msgpack::packer<msgpack::sbuffer>;

/** A container's element count as the format's 32-bit size; throws msgpack's
    "container size overflow" beyond it. */
std::uint32_t Count(std::size_t size)
{
    return msgpack::checked_get_container_size(size);
}

void PackText(Packer& packer, const std::string& text)
{
    const std::uint32_t length = Count(text.size());
    packer.pack_str(length);
    packer.pack_str_body(text.data(), length);
}

void PackSections(Packer& packer, const std::vector<Section>& sections)
{
    packer.pack_array(Count(sections.size()));
    for (const Section& section : sections)
    {
        packer.pack_map(2);
        PackText(packer, "name");
        PackText(packer, section.name);
        PackText(packer, "parameters");
        packer.pack_array(Count(section.parameters.size()));
        for (const Parameter& parameter : section.parameters)
        {
            packer.pack_map(2);
            PackText(packer, "id");
            packer.pack_uint32(parameter.id);
            PackText(packer, "name");
            PackText(packer, parameter.name);
        }
    }
}

void Pack(Packer& packer, const Metadata& document)
{
    packer.pack_map(3);
    PackText(packer, "version");
    packer.pack_uint32(1);
    PackText(packer, "parameter_descriptive_info");
    packer.pack_map(Count(document.parameter_descriptive_info.size()));
    for (const auto& [id, a] : document.parameter_descriptive_info)
    {
        if (a.type > 4 || a.style > 7)
            throw msgpack::type_error();
        packer.pack_uint32(id);
        packer.pack_map(4);
        PackText(packer, "type");
        packer.pack_uint8(a.type);
        PackText(packer, "style");
        packer.pack_uint8(a.style);
        PackText(packer, "value_count");
        packer.pack_uint32(a.value_count);
        PackText(packer, "display_values");
        packer.pack_array(Count(a.display_values.size()));
        for (const std::string& text : a.display_values)
            PackText(packer, text);
    }
    PackText(packer, "parameter_navigation");
    packer.pack_map(2);
    PackText(packer, "performance_mode");
    PackSections(packer, document.performance_mode);
    PackText(packer, "groups");
    packer.pack_array(Count(document.groups.size()));
    for (const Group& group : document.groups)
    {
        packer.pack_map(2);
        PackText(packer, "name");
        PackText(packer, group.name);
        PackText(packer, "sections");
        PackSections(packer, group.sections);
    }
}
} // namespace

std::string FormatMessage(const char* format, ...)
{
    va_list measure;
    va_start(measure, format);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        throw std::runtime_error("Formatting error");
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    va_list print;
    va_start(print, format);
    std::vsnprintf(text.data(), text.size(), format, print);
    va_end(print);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

Result validate(const Metadata& document)
{
    Result result = CheckAttributes(document);
    if (result.code != kOk)
        return result;
    return CheckNavigation(document);
}

Result write(const Metadata& document, std::vector<std::uint8_t>& out)
{
    Result result = validate(document);
    if (result.code != kOk)
        return result;
    msgpack::sbuffer buffer;
    Packer packer(&buffer);
    Pack(packer, document);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    out.assign(bytes, bytes + buffer.size());
    return result;
}
} // namespace v1
} // namespace nks::metadata
