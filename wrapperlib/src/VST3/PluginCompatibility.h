#pragma once
// The object through which a host learns that the plug-in's controller class
// replaces the product's earlier VST2 plug-in.

#include "vst3platform/IPluginCompatibility.h"
#include "vst3platform/RefCount.h"

#include "pluginterfaces/base/funknown.h"

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
/** The 32 hexadecimal digits of the class id a VST3 host gives a VST2 plug-in
    (unique id and name), as the SDK's conversion forms it. */
std::string Vst2ClassIdText(std::uint32_t uniqueId, const std::string& pluginName);

class PluginCompatibility : public Steinberg::IPluginCompatibility
{
public:
    /** `newClassId`: the replacing class; the replaced plug-in's unique id and name. */
    PluginCompatibility(const Steinberg::TUID newClassId, std::uint32_t vst2UniqueId, std::string vst2Name);
    virtual ~PluginCompatibility() = default;

    /** The compatibility text [{"New": id,"Old": [id],},] in UTF-8. */
    std::string GetCompatibilityJSON() const;

    Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE;

private:
    Vst3Platform::RefCount mRefCount;
    Steinberg::TUID mNewClassId;
    std::uint32_t mVst2UniqueId;
    std::string mVst2Name;
};
} // namespace Quilvane::WrapperLib
