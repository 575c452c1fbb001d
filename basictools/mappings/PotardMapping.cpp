#include "PotardMapping.h"

#include "MappingMath.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace Quilvane
{
namespace MappingTools
{
namespace
{
static_assert(std::tuple_size<StoredMappings>::value == PotardMapping::kSemiToneToFreq,
              "one stored mapping per alternative 1 to 15");

// Copy-constructs the held mapping of the given alternative (1 to 15) from
// source into the raw storage at target; answers the copy.
template <std::size_t... I>
const IPotardMapping* CopyHeldMapping(std::int32_t alternative, void* target, const IPotardMapping* source,
                                      std::index_sequence<I...>) noexcept
{
    const IPotardMapping* copy = nullptr;
    const auto copyAs = [&](auto* typeTag) {
        using Mapping = std::remove_pointer_t<decltype(typeTag)>;
        copy = ::new (target) Mapping(*static_cast<const Mapping*>(source));
        return true;
    };
    (void)((alternative == static_cast<std::int32_t>(I) + 1 &&
            copyAs(static_cast<std::tuple_element_t<I, StoredMappings>*>(nullptr))) ||
           ...);
    return copy;
}

std::uint32_t BitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool SameBits(float a, float b)
{
    return BitsOf(a) == BitsOf(b);
}

bool HoldsInPlace(std::int32_t alternative)
{
    return alternative >= PotardMapping::kLinear && alternative <= PotardMapping::kSemiToneToFreq;
}
} // namespace

PotardMapping::PotardMapping() noexcept
{
    ResetToLinear();
}

PotardMapping::PotardMapping(const PotardMapping& other) noexcept : PotardMapping()
{
    CopyFrom(other);
}

PotardMapping::PotardMapping(PotardMapping&& other) noexcept : PotardMapping()
{
    CopyFrom(other);
    other.ResetToLinear();
}

PotardMapping& PotardMapping::operator=(const PotardMapping& other) noexcept
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

PotardMapping& PotardMapping::operator=(PotardMapping&& other) noexcept
{
    if (this != &other)
    {
        CopyFrom(other);
        other.ResetToLinear();
    }
    return *this;
}

PotardMapping::~PotardMapping()
{
    DestroyHeld();
}

void PotardMapping::SetCustomMapping(const IPotardMappingCustom& mapping) noexcept
{
    DestroyHeld();
    ::new (static_cast<void*>(mStorage)) const IPotardMappingCustom*(&mapping);
    mAlternative = kCustom;
    Activate(&mapping);
}

float PotardMapping::GetValue(float position) const
{
    if (mInverted)
        position = 1.0f - position;
    const float mapped = mActive->Map(MappingMath::Clamp01(position));
    return mRaw ? mapped : mMin + (mMax - mMin) * mapped;
}

float PotardMapping::GetPosition(float value) const
{
    float normalised = value;
    if (!mRaw)
    {
        const float range = mMax - mMin;
        if (range != 0.0f)
        {
            const float clamped = std::clamp(value, std::min(mMin, mMax), std::max(mMin, mMax));
            normalised = (clamped - mMin) / range;
        }
        else
        {
            normalised = 0.0f;
        }
    }
    float position = mActive->InverseMap(normalised);
    if (mInverted)
        position = 1.0f - position;
    return MappingMath::Clamp01(position);
}

void PotardMapping::CopyAlternative(const PotardMapping& source) noexcept
{
    if (!HoldsInPlace(source.mAlternative))
    {
        SetCustomMapping(static_cast<const IPotardMappingCustom&>(*source.mActive));
        return;
    }
    DestroyHeld();
    const IPotardMapping* copy = CopyHeldMapping(source.mAlternative, mStorage, source.mActive,
                                                 std::make_index_sequence<std::tuple_size<StoredMappings>::value>());
    mAlternative = source.mAlternative;
    Activate(copy);
}

void PotardMapping::CopyFrom(const PotardMapping& source) noexcept
{
    CopyAlternative(source);
    mMin = source.mMin;
    mMax = source.mMax;
    mUserValues[0] = source.mUserValues[0];
    mUserValues[1] = source.mUserValues[1];
    mInverted = source.mInverted;
}

void PotardMapping::DestroyHeld() noexcept
{
    if (mActive && HoldsInPlace(mAlternative))
        mActive->~IPotardMapping();
    mActive = nullptr;
    // Cleared, so that equal mappings held later have equal bytes (HoldsSameAs).
    std::memset(mStorage, 0, sizeof(mStorage));
}

bool PotardMapping::HoldsSameAs(const PotardMapping& other) const noexcept
{
    if (mAlternative != other.mAlternative || !SameBits(mMin, other.mMin) || !SameBits(mMax, other.mMax) ||
        mUserValues[0] != other.mUserValues[0] || mUserValues[1] != other.mUserValues[1] || mRaw != other.mRaw ||
        mInverted != other.mInverted)
        return false;
    if (!HoldsInPlace(mAlternative))
        return mActive == other.mActive;
    return std::memcmp(mStorage, other.mStorage, sizeof(mStorage)) == 0;
}

std::size_t PotardMapping::Fingerprint() const noexcept
{
    std::size_t hash = std::size_t(BitsOf(mMin)) * 31 + BitsOf(mMax);
    hash = hash * 31 + static_cast<std::size_t>(mAlternative);
    hash = hash * 31 + static_cast<std::size_t>(static_cast<std::uint32_t>(mUserValues[0]));
    hash = hash * 31 + static_cast<std::size_t>(static_cast<std::uint32_t>(mUserValues[1]));
    hash = hash * 4 + (mRaw ? 2u : 0u) + (mInverted ? 1u : 0u);
    if (!HoldsInPlace(mAlternative))
        return hash * 31 + std::hash<const void*>{}(mActive);
    return hash * 31 +
           std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(mStorage), sizeof(mStorage)));
}

void PotardMapping::ResetToLinear() noexcept
{
    SetMapping(LinearPotardMapping());
}

void PotardMapping::Activate(const IPotardMapping* mapping) noexcept
{
    mActive = mapping;
    mRaw = mActive->IsRaw();
}
} // namespace MappingTools
} // namespace Quilvane
