#include "Processing/OutputMidiManager.h"

namespace Quilvane::WrapperLib
{
void OutputMidiManager::SendNote(std::uint8_t pitch, std::uint8_t velocity, bool on, std::uint32_t slot,
                                 std::uint8_t channel)
{
    (void)slot;
    const std::uint8_t status = static_cast<std::uint8_t>((on ? 0x90 : 0x80) | (channel & 0x0F));
    mNoteQueue.Push(
        NoteWord{{status, static_cast<std::uint8_t>(pitch & 0x7F), static_cast<std::uint8_t>(velocity & 0x7F)}});
}

void OutputMidiManager::Wake()
{
    mWakeFlag.store(1, std::memory_order_release);
    mWakeCondition.notify_one();
}
} // namespace Quilvane::WrapperLib
