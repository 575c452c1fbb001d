#include "VST3/NKSParameterMetadata.h"

#include "Params/ParameterDescriptor.h"
#include "VST3/ParameterGroups.h"

#include "CLog.h"

#include <algorithm>
#include <cctype>
#include <locale>

namespace Quilvane::WrapperLib
{
namespace
{
using nks::metadata::parameter_descriptive_info::Attributes;

std::string Lower(const std::string& text)
{
    std::string lower = text;
    const std::locale locale;
    for (char& c : lower)
        c = std::tolower(c, locale);
    return lower;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

std::string StripOnOffSuffix(const std::string& name)
{
    const std::size_t at = Lower(name).find("on/off");
    if (at == std::string::npos)
        return name;
    static constexpr const char* kBlanks = " \t\n\v\f\r";
    const std::string head = name.substr(0, at);
    const std::size_t first = head.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return name;
    const std::size_t last = head.find_last_not_of(kBlanks);
    return head.substr(first, last - first + 1);
}

std::optional<std::string> WaveformIconName(const std::string& text)
{
    const std::string t = Lower(text);
    if (t == "on" || t == "off")
        return std::nullopt;
    if (Contains(t, "rand"))
        return "Rand";
    if (Contains(t, "noise"))
        return "noise";
    if (Contains(t, "square"))
        return "square";
    if (Contains(t, "saw"))
        return Contains(t, "up") ? "saw" : Contains(t, "down") ? "saw2" : "saw3";
    if (Contains(t, "sine"))
        return "sine";
    if (Contains(t, "tri"))
        return "triangle";
    if (Contains(t, "s & h") || Contains(t, "s&h") || Contains(t, "snh"))
        return "S&H";
    return "default";
}

bool IsDescribedParameter(const ParameterDescriptor& descriptor)
{
    return descriptor.mVstFlags != ParameterDescriptor::kVstMidiCCHelper &&
           (descriptor.HasFlag(ParameterDescriptor::kSavedInState) ||
            descriptor.HasFlag(ParameterDescriptor::kSavedInPreset));
}

std::optional<Attributes> AttributesFor(const ParameterDescriptor& descriptor)
{
    const float minimum = descriptor.mMapping.GetMinimum();
    const float maximum = descriptor.mMapping.GetMaximum();
    if (minimum < 0.0f && maximum == -minimum)
        return Attributes{1, 0, 0, {}};
    if (Contains(Lower(descriptor.mDisplayName), "on/off") && !descriptor.IsList())
        return Attributes{2, 0, 2, {"Off", "On"}};
    if (descriptor.IsList() && descriptor.mItemList->Size() > 2)
    {
        const std::string name = Lower(descriptor.mName);
        if (!Contains(name, "wave") && !Contains(name, "shape"))
            return std::nullopt;
        Attributes icons{3, 6, static_cast<std::uint32_t>(descriptor.mItemList->Size()), {}};
        for (const std::string& text : descriptor.mItemList->mTexts)
        {
            std::optional<std::string> icon = WaveformIconName(text);
            if (!icon)
                return std::nullopt;
            icons.display_values.push_back(std::move(*icon));
        }
        return icons;
    }
    return std::nullopt;
}

nks::metadata::Metadata BuildNKSMetadata(std::uint32_t count,
                                         const std::function<const ParameterDescriptor&(std::uint32_t)>& descriptorOf,
                                         const std::vector<nks::metadata::Parameter>& performance,
                                         const std::vector<ParameterGroup>& groups)
{
    nks::metadata::Metadata document;
    std::string names;
    for (const nks::metadata::Parameter& parameter : performance)
        names += parameter.name + " ";
    CLog::LogParts("parameters", CLog::kInfo, "[NKS] Performance: ", names);
    document.performance_mode.push_back({"Main", performance});

    for (const ParameterGroup& group : groups)
    {
        nks::metadata::Group out{group.mName, {}};
        for (const ParameterPage& page : group.mPages)
        {
            nks::metadata::Section section{page.mName, {}};
            for (const auto& [index, name] : page.mEntries)
            {
                section.parameters.push_back({index, StripOnOffSuffix(name)});
                CLog::LogParts("parameters", CLog::kInfo, "[NKS] Group: ", group.mName, " Section:", page.mName,
                               " Parameter:", section.parameters.back().name);
            }
            out.sections.push_back(std::move(section));
        }
        document.groups.push_back(std::move(out));
    }

    for (std::uint32_t id = 0; id < count; ++id)
    {
        const ParameterDescriptor& descriptor = descriptorOf(id);
        if (!IsDescribedParameter(descriptor))
            continue;
        if (std::optional<Attributes> attributes = AttributesFor(descriptor))
            document.parameter_descriptive_info.emplace(id, std::move(*attributes));
    }
    return document;
}
} // namespace Quilvane::WrapperLib
