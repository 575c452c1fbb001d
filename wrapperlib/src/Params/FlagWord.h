#pragma once
// A word of flag bits stored in 32 bits and read and written as the 64-bit
// word the rest of the system uses: a record holding flags whose bits all lie
// below bit 32 saves the upper half.

#include <cstdint>

namespace Quilvane::WrapperLib
{
class FlagWord
{
public:
    constexpr FlagWord(std::uint64_t bits = 0) noexcept : mBits(Stored(bits)) {}
    constexpr operator std::uint64_t() const noexcept { return mBits; }

    constexpr FlagWord& operator=(std::uint64_t bits) noexcept
    {
        mBits = Stored(bits);
        return *this;
    }
    constexpr FlagWord& operator|=(std::uint64_t bits) noexcept { return *this = mBits | bits; }
    constexpr FlagWord& operator&=(std::uint64_t bits) noexcept { return *this = mBits & bits; }

    /** The flags are bits 0 to 31: the upper half of a word given is dropped. */
    static constexpr std::uint32_t Stored(std::uint64_t bits) noexcept { return static_cast<std::uint32_t>(bits); }

private:
    std::uint32_t mBits;
};
} // namespace Quilvane::WrapperLib
