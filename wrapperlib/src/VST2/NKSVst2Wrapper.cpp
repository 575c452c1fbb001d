#include "VST2/NKSVst2Wrapper.h"

#include "VST3/IControllerFace.h"
#include "VST3/NKSHostNotifier.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace Quilvane::WrapperLib
{
std::string Vst2ParameterLabel(const std::string& units, bool nksHost)
{
    std::string lower = units;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (nksHost && lower.find("semitone") != std::string::npos)
        return "semi";
    return units.substr(0, Vst2::kLabelBytes - 1);
}

NKSVst2Wrapper::NKSVst2Wrapper(Steinberg::FUnknown* plugin, Vst2::HostCallback host, const Vst2::PluginInfo& info)
    : Vst2Wrapper(plugin, host, info)
{
}

void NKSVst2Wrapper::OnPluginInitialised()
{
    if (auto* controller = dynamic_cast<IControllerFace*>(GetController()))
        mNKSLink = &controller->GetNKSHostNotifier();
}

void NKSVst2Wrapper::InstallEditor()
{
    // An NKS host asks for the editor at once: make sure there is one to give.
    if (!HostCanDo(NKSHostNotifier::kHostCanDoText) || ProbeEditor())
        Vst2Wrapper::InstallEditor();
    // The host link goes to the notifier once the effect's flags are final: the message
    // thread reads them when it sends.
    if (mNKSLink != nullptr)
        mNKSLink->ConnectVst2Host(GetEffect(), GetHostCallback());
}

void NKSVst2Wrapper::GetParameterLabel(std::int32_t index, char* label)
{
    label[0] = '\0';
    std::string units;
    if (!GetParameterUnits(index, units))
        return;
    const std::string text = Vst2ParameterLabel(units, mNKSLink != nullptr && mNKSLink->IsConnectedToNKSHost());
    std::memcpy(label, text.c_str(), text.size() + 1);
}

std::intptr_t NKSVst2Wrapper::VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    if (const std::intptr_t answer = Vst2Wrapper::VendorSpecific(index, value, ptr, opt); answer != 0)
        return answer;
    return mNKSLink != nullptr ? mNKSLink->HandleRequest(index, value, ptr) : 0;
}

std::intptr_t NKSVst2Wrapper::CanDo(const char* text)
{
    if (const std::intptr_t answer = Vst2Wrapper::CanDo(text); answer != 0)
        return answer;
    if (mNKSLink != nullptr && std::strcmp(text, "NKSCallbacks") == 0)
        return 1;
    return 0;
}
} // namespace Quilvane::WrapperLib
