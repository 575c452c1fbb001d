// The bundle's VST2 entry: the same controller as the VST3 entry's, presented
// to VST2 hosts by the wrapper with the NKS additions.

#include "controller/NewOrvellaController.h"
#include "identity/OrvellaIdentity.h"

#include "VST2/NKSVst2Wrapper.h"
#include "VST3/ProductVersion.h"

#include "CLog.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstdio>
#include <string>

namespace
{
using namespace Quilvane::Vornak::Identity;

/** "a.b.c.d" as the VST2 version number a * 1000 + b * 100 + c * 10 + d (digits capped at 9). */
std::int32_t VersionNumber(const char* text)
{
    int parts[4] = {0, 0, 0, 0};
    std::sscanf(text, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    auto digit = [](int value) { return value < 0 ? 0 : value > 9 ? 9 : value; };
    return parts[0] * 1000 + digit(parts[1]) * 100 + digit(parts[2]) * 10 + digit(parts[3]);
}
} // namespace

extern "C" __attribute__((visibility("default"))) Quilvane::Vst2::AEffect*
VSTPluginMain(Quilvane::Vst2::HostCallback host)
{
    using namespace Quilvane;
    if (host == nullptr || host(nullptr, Vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try
    {
        Vst2::PluginInfo info;
        info.uniqueId = static_cast<std::int32_t>(kVst2UniqueId);
        info.version = VersionNumber(WrapperLib::kProductVersion);
        info.effectName = kProductName;
        info.vendor = kVendorName;
        info.product = kProductName;
        info.subCategories = kSubCategories;
        gControllerClassId.toTUID(info.componentId);
        return Vst2::Vst2Wrapper::Create<WrapperLib::NKSVst2Wrapper>(Vornak::NewOrvellaController(), host, info);
    }
    catch (...)
    {
        CLog::LogParts("internal", CLog::kError, "could not create instance of controller", "\n");
        return nullptr;
    }
}
