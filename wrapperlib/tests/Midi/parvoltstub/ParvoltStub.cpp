// A stand-in for the maker's MIDI-output library: its nine functions record
// their calls in a text the tests read back through ParvoltStub_Calls.

#include <cstdint>
#include <string>

namespace
{
std::string gCalls;
void* gContext = nullptr;
void (*gNotify)(void*, bool) = nullptr;
std::int32_t gFailingIndex = -100;

void Note(const std::string& call)
{
    gCalls += call + ";";
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) std::int32_t ParvoltOutput_OpenPort(std::int32_t index,
                                                                           void (*notify)(void*, bool), void* context)
{
    Note("open " + std::to_string(index));
    if (index == gFailingIndex)
        return -1;
    gNotify = notify;
    gContext = context;
    return 40 + index;
}
#ifndef PARVOLT_STUB_WITHOUT_IS_OPENED
__attribute__((visibility("default"))) bool ParvoltOutput_IsPortOpened(std::int32_t)
{
    return true;
}
#endif
__attribute__((visibility("default"))) bool ParvoltOutput_ClosePort(std::int32_t connection, std::int32_t index)
{
    Note("close " + std::to_string(connection) + " " + std::to_string(index));
    return true;
}
__attribute__((visibility("default"))) bool ParvoltOutput_SendDataNowToPort(std::int32_t connection, std::int32_t index,
                                                                            const std::uint8_t* bytes,
                                                                            std::int32_t count)
{
    Note("send " + std::to_string(connection) + " " + std::to_string(index) + " " + std::to_string(count) + " " +
         std::to_string(bytes[count - 1]));
    return bytes[0] != 0xEE;
}
__attribute__((visibility("default"))) bool ParvoltOutput_SendSoftDisconnect(std::int32_t, std::int32_t)
{
    Note("soft disconnect");
    return true;
}
__attribute__((visibility("default"))) bool ParvoltOutput_CanSpeak(std::int32_t, std::int32_t)
{
    return false;
}
__attribute__((visibility("default"))) std::int32_t ParvoltOutput_GetLockState(std::int32_t, std::int32_t)
{
    return 1;
}
__attribute__((visibility("default"))) bool ParvoltOutput_LockPort(std::int32_t, std::int32_t)
{
    Note("lock");
    return true;
}
__attribute__((visibility("default"))) bool ParvoltOutput_UnlockPort(std::int32_t, std::int32_t)
{
    Note("unlock");
    return true;
}

__attribute__((visibility("default"))) const char* ParvoltStub_Calls()
{
    return gCalls.c_str();
}
__attribute__((visibility("default"))) void ParvoltStub_Reset(std::int32_t failingIndex)
{
    gCalls.clear();
    gFailingIndex = failingIndex;
}
__attribute__((visibility("default"))) void ParvoltStub_Notify(bool state, bool withContext)
{
    if (gNotify != nullptr)
        gNotify(withContext ? gContext : nullptr, state);
}
}
