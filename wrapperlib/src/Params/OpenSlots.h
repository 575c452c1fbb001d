#pragma once
// The growth step of the open-addressed tables of the parameter model: their
// slots in one array and which are used in a bit vector beside it.

#include <cstddef>
#include <vector>

namespace Quilvane::WrapperLib
{
/** Puts `size` empty slots in place of the old ones and hands each used old slot
    to `place`, which enters it into the new ones. */
template <class Slot, class Place>
void RefillSlots(std::vector<Slot>& slots, std::vector<bool>& used, std::size_t size, Place&& place)
{
    std::vector<Slot> oldSlots(size);
    std::vector<bool> oldUsed(size);
    oldSlots.swap(slots);
    oldUsed.swap(used);
    for (std::size_t i = 0; i < oldSlots.size(); ++i)
        if (oldUsed[i])
            place(oldSlots[i]);
}

/** Frees the slots and the bit vector. */
template <class Slot>
void ReleaseSlots(std::vector<Slot>& slots, std::vector<bool>& used)
{
    slots.clear();
    slots.shrink_to_fit();
    used.clear();
    used.shrink_to_fit();
}
} // namespace Quilvane::WrapperLib
