#pragma once
// A slot's engine-cache substitutes: for up to three parameters, a float that
// the controller sends to the slot's engine in place of the parameter's own
// value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Quilvane::WrapperLib
{
class EngineCache
{
public:
    /** Parameters that can have a substitute at the same time. */
    static constexpr std::size_t kCapacity = 3;

    /** Gives a parameter (full id) a substitute, or replaces its substitute;
        false when three other parameters hold one already. */
    bool SetSubstitute(std::uint32_t paramId, float value);
    /** Drops a parameter's substitute; false when it had none. */
    bool RemoveSubstitute(std::uint32_t paramId);
    void Clear() { mCount = 0; }
    /** The substitute of a parameter, or nothing. */
    std::optional<float> FindSubstitute(std::uint32_t paramId) const;
    std::size_t GetCount() const { return mCount; }

private:
    struct Entry
    {
        std::uint32_t mParamId = 0;
        float mValue = 0.0f;
    };
    std::array<Entry, kCapacity> mEntries{};
    std::size_t mCount = 0;
};
} // namespace Quilvane::WrapperLib
