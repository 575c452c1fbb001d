#include "VST3/NKSHostNotifier.h"

#include "VST3/NKSInterfaces.h"

#include <cstdio>
#include <cstring>

namespace Quilvane
{
namespace
{
template <class T>
void Put(void* ptr, T value)
{
    std::memcpy(ptr, &value, sizeof(T));
}
} // namespace

void NKSHostNotifier::SendKeyColour(std::uint8_t key, std::uint8_t colour)
{
    const std::uint8_t bytes[2] = {key, colour};
    Send(kKindKeyColour, bytes, 2);
}

void NKSHostNotifier::SendKeyState(std::uint8_t key, std::uint8_t pressed)
{
    const std::uint8_t bytes[2] = {key, pressed};
    Send(kKindKeyState, bytes, 2);
}

void NKSHostNotifier::SendByte22(std::uint8_t value)
{
    Send(kKindByte22, &value, 1);
}

void NKSHostNotifier::ConnectVst2Host(Vst2::AEffect* effect, Vst2::HostCallback callback)
{
    mHostCallback.store(callback);
    mHostEffect.store(effect);
}

Vst2::HostCallback NKSHostNotifier::Vst2CallbackOfNKSHost(Vst2::AEffect*& effect) const
{
    effect = mHostEffect.load();
    const Vst2::HostCallback callback = effect != nullptr ? mHostCallback.load() : nullptr;
    if (callback == nullptr || (effect->flags & Vst2::kFlagHasEditor) == 0 ||
        callback(effect, Vst2::kHostCanDo, 0, 0, const_cast<char*>(kHostCanDoText), 0.0f) == 0)
        return nullptr;
    return callback;
}

bool NKSHostNotifier::IsConnectedToNKSHost() const
{
    Vst2::AEffect* effect = nullptr;
    return mVst3HostLink.load() != nullptr || Vst2CallbackOfNKSHost(effect) != nullptr;
}

bool NKSHostNotifier::Send(std::int32_t kind, const void* data, std::int32_t size)
{
    const auto index = static_cast<std::int32_t>(kNotification | static_cast<std::uint32_t>(kind));
    if (WrapperLib::INKSHostNotification* link = mVst3HostLink.load())
        return link->Notify(index, size, const_cast<void*>(data), 0.0f) != 0;
    Vst2::AEffect* effect = nullptr;
    if (const Vst2::HostCallback callback = Vst2CallbackOfNKSHost(effect))
        return callback(effect, Vst2::kHostVendorSpecific, index, size, const_cast<void*>(data), 0.0f) == 1;
    return false;
}

std::int32_t NKSHostNotifier::HandleRequest(std::int32_t index, std::int64_t value, void* ptr)
{
    const std::uint32_t high = static_cast<std::uint32_t>(index) & 0xFFFF0000u;
    const std::int32_t kind = index & 0xFFFF;
    switch (high)
    {
    case kGetValue:
        if (ptr == nullptr)
            return 0;
        switch (kind)
        {
        case 12:
            Put<std::int32_t>(ptr, 3);
            return 1;
        case 13:
            Put<std::int32_t>(ptr, 0);
            return 1;
        case 28:
            Put<std::uint8_t>(ptr, 1);
            return 1;
        case 32:
            Put<std::int64_t>(ptr, 2);
            return 1;
        default:
            return 0;
        }
    case kDescribe:
    {
        std::int64_t size = 0;
        bool settable = false;
        switch (kind)
        {
        case 12:
            size = 4;
            break;
        case 13:
            size = 4;
            settable = true;
            break;
        case 22:
        case 28:
            size = 1;
            break;
        case 32:
            size = 8;
            settable = true;
            break;
        default:
            return 0;
        }
        if (ptr != nullptr)
        {
            // The host's 16-byte record: the size, then the settable flag.
            Put<std::int64_t>(ptr, size);
            Put<std::uint8_t>(static_cast<std::uint8_t*>(ptr) + 8, settable ? 1 : 0);
        }
        return 1;
    }
    case kSetValue:
        if (kind == 13 && value == 4 && ptr != nullptr)
        {
            std::int32_t mode = 0;
            std::memcpy(&mode, ptr, sizeof(mode));
            std::printf("Set the plugin to %s view\n", mode == 2 ? "compact" : mode == 1 ? "big" : "not embedded");
            std::fflush(stdout);
            mViewModeChanged.store(true);
            return 1;
        }
        if (kind == 32 && value == 8 && ptr != nullptr)
        {
            std::int64_t version = 0;
            std::memcpy(&version, ptr, sizeof(version));
            std::printf("Current host version is: %lld\n", static_cast<long long>(version));
            std::fflush(stdout);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
} // namespace Quilvane
