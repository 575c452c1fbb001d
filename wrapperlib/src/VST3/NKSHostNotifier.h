#pragma once
// The small vendor-specific messages between the plug-in and an NKS host: the
// host asks which message kinds the plug-in understands and sets its view mode
// and version; the plug-in tells the host the colour and state of the keys of
// an NKS keyboard. Under VST3 the host's notification interface carries them,
// under the VST2 entry the host callback does.

#include "vst2platform/EffectInterface.h"

#include <atomic>
#include <cstdint>

namespace Quilvane
{
namespace WrapperLib
{
class INKSHostNotification;
}

class NKSHostNotifier
{
public:
    /** High halves of a message index. */
    static constexpr std::uint32_t kNotification = 0x4B490000; // 'KI': plug-in to host
    static constexpr std::uint32_t kGetValue = 0x4E490000;     // 'NI': the host asks for a value
    static constexpr std::uint32_t kDescribe = 0x4E690000;     // 'Ni': size and settable flag of a kind
    static constexpr std::uint32_t kSetValue = 0x6E690000;     // 'ni': the host sets a value
    /** Message kinds. */
    static constexpr std::int32_t kKindKeyState = 19;
    static constexpr std::int32_t kKindKeyColour = 20;
    static constexpr std::int32_t kKindByte22 = 22;
    /** The host's can-do text of NKS hosts under the VST2 entry. */
    static constexpr const char* kHostCanDoText = "NIMKPIVendorSpecificCallbacks";

    virtual void SendKeyColour(std::uint8_t key, std::uint8_t colour);
    virtual void SendKeyState(std::uint8_t key, std::uint8_t pressed);
    virtual void SendByte22(std::uint8_t value);
    /** Sends a notification of `kind` with its data; true when the host accepted it. */
    virtual bool Send(std::int32_t kind, const void* data, std::int32_t size);

    /** Answers a host request; 1 when handled, 0 otherwise (nothing written). */
    std::int32_t HandleRequest(std::int32_t index, std::int64_t value, void* ptr);
    /** True with a VST3 host link, or under the VST2 entry with an editor in a host that does
        the NKS callbacks. */
    bool IsConnectedToNKSHost() const;
    /** Reads and clears the flag a host's view-mode request sets. */
    bool ConsumeViewModeChanged() { return mViewModeChanged.exchange(false); }

    /** Under the VST2 entry: the effect and its host callback. The VST2 wrapper sets them on
        the host's thread while the message thread may already send (the key colours): the
        callback is stored first, the effect last, and a sender that sees the effect sees its
        callback. */
    void ConnectVst2Host(Vst2::AEffect* effect, Vst2::HostCallback callback);

    std::atomic<Vst2::AEffect*> mHostEffect{nullptr};
    std::atomic<Vst2::HostCallback> mHostCallback{nullptr};
    std::atomic<bool> mViewModeChanged{false};
    /** Under VST3: the host's notification interface (the controller holds the reference; set
        and cleared on the host's thread, read by senders on the message thread). */
    std::atomic<WrapperLib::INKSHostNotification*> mVst3HostLink{nullptr};

private:
    /** The VST2 host's callback when it does the NKS callbacks for an effect with an editor. */
    Vst2::HostCallback Vst2CallbackOfNKSHost(Vst2::AEffect*& effect) const;
};
} // namespace Quilvane
