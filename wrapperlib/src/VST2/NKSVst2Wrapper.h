#pragma once
// The VST2 entry's wrapper around the controller, with what NKS hosts need
// under VST2: the controller's NKS notifier is connected to the effect and
// the host callback, vendor-specific requests reach it, "NKSCallbacks" is a
// can-do text, and the units of semitone parameters read "semi" in NKS hosts.

#include "vst2platform/Vst2Wrapper.h"

#include <string>

namespace Quilvane
{
class NKSHostNotifier;

namespace WrapperLib
{
/** A parameter's VST2 label: its units, "semi" for semitones in an NKS host, at most 8
    characters. */
std::string Vst2ParameterLabel(const std::string& units, bool nksHost);

class NKSVst2Wrapper : public Vst2::Vst2Wrapper
{
public:
    NKSVst2Wrapper(Steinberg::FUnknown* plugin, Vst2::HostCallback host, const Vst2::PluginInfo& info);

    /** The controller's notifier once connected; null for a controller of another kind. */
    NKSHostNotifier* GetNKSLink() const { return mNKSLink; }

protected:
    void OnPluginInitialised() override;
    void InstallEditor() override;
    void GetParameterLabel(std::int32_t index, char* label) override;
    std::intptr_t VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) override;
    std::intptr_t CanDo(const char* text) override;

private:
    NKSHostNotifier* mNKSLink = nullptr;
};
} // namespace WrapperLib
} // namespace Quilvane
