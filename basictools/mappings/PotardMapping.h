#pragma once

#include "BipolarExpPotardMapping.h"
#include "BipolarPolynomialPotardMapping.h"
#include "BipolarVariableCenterInvPowPotardMapping.h"
#include "EnveloppeTimeMapping.h"
#include "ExponentialPotardMapping.h"
#include "HarmonicMapping.h"
#include "IPotardMapping.h"
#include "InvPolynomialPotardMapping.h"
#include "InversePotardMapping.h"
#include "LinearPotardMapping.h"
#include "MixerTimeMapping.h"
#include "KneePotardMapping.h"
#include "PolynomialPotardMapping.h"
#include "ReversePotardMapping.h"
#include "SemiToneToFreqMapping.h"
#include "VuMeterMapping.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <tuple>
#include <type_traits>

namespace Quilvane
{
namespace MappingTools
{
/** The mapping classes a holder keeps in place, in the order of their
    alternative index (1 to 15). */
using StoredMappings =
    std::tuple<LinearPotardMapping, ReversePotardMapping, PolynomialPotardMapping, InvPolynomialPotardMapping,
               ExponentialPotardMapping, BipolarExpPotardMapping, BipolarPolynomialPotardMapping,
               BipolarVariableCenterInvPowPotardMapping, EnveloppeTimeMapping, MixerTimeMapping, VuMeterMapping,
               HarmonicMapping, PiecewiseLinearPotardMapping, InversePotardMapping, SemiToneToFreqMapping>;

namespace detail
{
template <class T, class Tuple>
struct IndexIn;
template <class T, class... Rest>
struct IndexIn<T, std::tuple<T, Rest...>> : std::integral_constant<int, 0>
{
};
template <class T, class First, class... Rest>
struct IndexIn<T, std::tuple<First, Rest...>> : std::integral_constant<int, 1 + IndexIn<T, std::tuple<Rest...>>::value>
{
};

template <class Tuple>
struct StorageOf;
template <class... Ts>
struct StorageOf<std::tuple<Ts...>>
{
    static constexpr std::size_t size = std::max({sizeof(Ts)...});
    static constexpr std::size_t align = std::max({alignof(Ts)...});
};
} // namespace detail

/** The potard mapping of one parameter: a mapping held by value (or a pointer
    to a custom mapping owned elsewhere), the value range and two flags.
    Copying is cheap and allocation-free; reading (GetValue, GetPosition) is
    safe on the audio thread. */
class PotardMapping
{
public:
    /** Which mapping is active. */
    enum Alternative : std::int32_t
    {
        kLinear = 1,
        kReverse,
        kPolynomial,
        kInvPolynomial,
        kExponential,
        kBipolarExp,
        kBipolarPolynomial,
        kBipolarVariableCenterInvPow,
        kEnveloppeTime,
        kMixerTime,
        kVuMeter,
        kHarmonic,
        kPiecewiseLinear,
        kInverse,
        kSemiToneToFreq,
        kCustom
    };

    /** The alternative index of a mapping class kept in place. */
    template <class Mapping>
    static constexpr std::int32_t kAlternativeOf = 1 + detail::IndexIn<Mapping, StoredMappings>::value;

    /** Linear over 0 to 1, user values -1, not raw, not inverted. */
    PotardMapping() noexcept;
    PotardMapping(const PotardMapping& other) noexcept;
    /** Copies, then leaves the source linear (its range, user values and
        inverted flag stay). */
    PotardMapping(PotardMapping&& other) noexcept;
    PotardMapping& operator=(const PotardMapping& other) noexcept;
    PotardMapping& operator=(PotardMapping&& other) noexcept;
    ~PotardMapping();

    /** Makes a copy of the mapping the active one. */
    template <class Mapping>
    void SetMapping(const Mapping& mapping) noexcept
    {
        static_assert(std::is_nothrow_copy_constructible<Mapping>::value, "held mappings copy without failing");
        DestroyHeld();
        const IPotardMapping* held = ::new (static_cast<void*>(mStorage)) Mapping(mapping);
        mAlternative = kAlternativeOf<Mapping>;
        Activate(held);
    }
    /** Points at a custom mapping that the caller keeps alive for as long as
        this holder (or any copy of it) uses it. */
    void SetCustomMapping(const IPotardMappingCustom& mapping) noexcept;

    /** Position to value: inversion, clamping into [0, 1], the mapping, then
        scaling into the range unless the mapping is raw. */
    float GetValue(float position) const;
    /** Value to position: clamping into the range and normalising (unless
        raw), the inverse mapping, inversion, clamping into [0, 1]. */
    float GetPosition(float value) const;

    const IPotardMapping& GetMapping() const { return *mActive; }
    std::int32_t GetAlternative() const { return mAlternative; }

    float GetMinimum() const { return mMin; }
    float GetMaximum() const { return mMax; }
    void SetRange(float minimum, float maximum)
    {
        mMin = minimum;
        mMax = maximum;
    }

    /** Two values the holder's creator keeps here; the holder never reads them. */
    std::int32_t GetFirstUserValue() const { return mUserValues[0]; }
    std::int32_t GetSecondUserValue() const { return mUserValues[1]; }
    void SetUserValues(std::int32_t first, std::int32_t second)
    {
        mUserValues[0] = first;
        mUserValues[1] = second;
    }

    /** True when the mapping's values are final and never scaled into the range. */
    bool IsRaw() const { return mRaw; }
    /** True when the position runs from 1 to 0. */
    bool IsInverted() const { return mInverted; }
    void SetInverted(bool inverted) { mInverted = inverted; }

    /** True when both holders map alike: the same custom mapping, or a held
        mapping of the same class with the same bytes, and the same range, user
        values and flags. (A held mapping of equal values laid out with other
        padding bytes counts as different.) */
    bool HoldsSameAs(const PotardMapping& other) const noexcept;
    /** A hash agreeing with HoldsSameAs. */
    std::size_t Fingerprint() const noexcept;

private:
    using Storage = detail::StorageOf<StoredMappings>;

    /** Replaces this holder's mapping with a copy of the source's. */
    void CopyAlternative(const PotardMapping& source) noexcept;
    /** Copies the mapping, range, user values and inverted flag. */
    void CopyFrom(const PotardMapping& source) noexcept;
    /** Runs the destructor of a mapping held in place. */
    void DestroyHeld() noexcept;
    /** Makes the linear mapping the held one. */
    void ResetToLinear() noexcept;
    /** Makes the mapping active and refreshes the raw flag from it. */
    void Activate(const IPotardMapping* mapping) noexcept;

    const IPotardMapping* mActive = nullptr;
    std::int32_t mAlternative = kLinear;
    alignas(Storage::align) unsigned char mStorage[Storage::size] = {};
    float mMin = 0.0f;
    float mMax = 1.0f;
    std::int32_t mUserValues[2] = {-1, -1};
    bool mRaw = false;
    bool mInverted = false;
};
} // namespace MappingTools
} // namespace Quilvane
