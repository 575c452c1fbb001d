#pragma once
// The texts of the slots' preference files, as the preset manager reads and
// saves them (the slots' records own the files).

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class ISlotPreferenceValues
{
public:
    /** The text a slot's preference file holds under the key; false when none. */
    virtual bool GetSlotPreferenceValue(std::int32_t slot, const std::string& key, std::string& value) = 0;
    /** Sets the text of a slot's preference file under the key and writes the file; false
        when it cannot be written. */
    virtual bool SaveSlotPreferenceValue(std::int32_t slot, const std::string& key, const std::string& value) = 0;

protected:
    ~ISlotPreferenceValues() = default;
};
} // namespace Quilvane::WrapperLib
