#pragma once
// The controller's side of the NKS metadata: which attributes a parameter's
// description gives it, the waveform icon of a value name, group entry names
// without their "on/off" suffix, and the document assembled from the
// performance page and the parameter groups.

#include "NKS/NKSMetadata.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class ParameterDescriptor;
struct ParameterGroup;

/** 'Chorus On/Off' → 'Chorus'; a name that would be left empty ('On/Off') stays. */
std::string StripOnOffSuffix(const std::string& name);

/** The icon of a waveform value name; none for "on" and "off". */
std::optional<std::string> WaveformIconName(const std::string& text);

/** The attributes of a described parameter (bipolar, toggle or waveform icons); none when
    no case applies. Whether the parameter is described at all is the caller's decision. */
std::optional<nks::metadata::parameter_descriptive_info::Attributes>
AttributesFor(const ParameterDescriptor& descriptor);

/** True for the parameters the metadata describes: not a MIDI CC helper, and saved in the
    state or in presets. */
bool IsDescribedParameter(const ParameterDescriptor& descriptor);

/** The document: attributes for host parameters 0 to count - 1 (through `descriptorOf`), the
    performance page as one section "Main", and the groups with their pages as sections. */
nks::metadata::Metadata BuildNKSMetadata(std::uint32_t count,
                                         const std::function<const ParameterDescriptor&(std::uint32_t)>& descriptorOf,
                                         const std::vector<nks::metadata::Parameter>& performance,
                                         const std::vector<ParameterGroup>& groups);
} // namespace Quilvane::WrapperLib
