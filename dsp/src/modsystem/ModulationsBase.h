#pragma once
// The parameter side of the modulation matrix: one route from every source to
// every destination, each with an amount, an on/off switch and a remap curve,
// kept in arrays rather than parameter records, with the masks and listeners
// that tell the rest of the engine which routes contribute.

#include "framework/Module.h"
#include "framework/ModuleParam.h"
#include "framework/ZeroPageAllocator.h"
#include "modsources/FastMath.h"

#include "PotardMapping.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
/** Told when a route of the matrix starts or stops contributing (its
    effective amount becomes non-zero or zero). Called on the audio thread. */
class ModulationsListener
{
public:
    virtual void OnRouteChanged(std::uint32_t source, std::uint32_t destination, bool active, float amount) = 0;

protected:
    ~ModulationsListener() = default;
};

/** The matrix parameters of Sources x Destinations routes. Parameter
    position p = set x (Sources x Destinations) + destination x Sources +
    source, with set 0 the amounts, set 1 the on/off switches and set 2 the
    remap curves. Positions beyond the three sets are accepted and ignored.
    Concrete matrices add the passes (PrepareImpl, ResetImpl, ControlPass,
    AudioPass). */
template <std::uint32_t Sources, std::uint32_t Destinations>
class ModulationsBase : public Module
{
public:
    static constexpr std::uint32_t kSourceCount = Sources;
    static constexpr std::uint32_t kDestinationCount = Destinations;
    static constexpr std::uint32_t kRouteCount = Sources * Destinations;
    static constexpr std::uint32_t kParameterCount = 3 * kRouteCount;
    using DestinationSet = std::bitset<Destinations>;

    /** Every route switched on, with amount 0 and curve 0; amounts map
        linearly over -1 to 1, curves over -20 to 20. */
    ModulationsBase(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount);

    /** The route values are this matrix's own block. */
    ModulationsBase(const ModulationsBase&) = delete;
    ModulationsBase& operator=(const ModulationsBase&) = delete;

    /** Sets an amount, a switch or a curve from a normalised position. */
    bool SetParameter(std::uint32_t position, float normalised) override;
    /** The normalised position of an amount or curve (derived from the stored
        plain value), 1 or 0 for a switch, 0 beyond the routes. */
    float GetParameter(std::uint32_t position) override;
    /** "Dst<d+1>_Src<s+1>_Amount", "_Activated" or "_RemapCurve", after the
        module name and "_". */
    void GetParameterName(std::uint32_t position, std::string& out) override;
    /** Sets an amount, a switch or a curve from a plain value (a switch is on
        above 0.5). */
    bool SetParameterValue(std::uint32_t position, float value);

    std::uint32_t GetNumParameters() const { return kParameterCount; }
    /** The routes keep no parameter records: always null. */
    ModuleParam* FindParam(std::uint32_t) { return nullptr; }
    /** The routes' mappings are fixed per set; re-forming one route is not
        supported and does nothing. */
    void SetParamMapping(std::uint32_t, std::uint32_t, bool, float, float, float, float) {}
    void SetParamStepped(std::uint32_t, std::uint32_t, float, float) {}

    /** Registers a listener (once; not on the audio thread). */
    void AddListener(ModulationsListener* listener);

    static constexpr std::uint32_t RouteIndex(std::uint32_t source, std::uint32_t destination)
    {
        return destination * Sources + source;
    }
    float GetAmount(std::uint32_t source, std::uint32_t destination) const
    {
        return mAmounts[RouteIndex(source, destination)];
    }
    float GetEffectiveAmount(std::uint32_t source, std::uint32_t destination) const
    {
        return mEffectiveAmounts[RouteIndex(source, destination)];
    }
    bool IsRouteEnabled(std::uint32_t source, std::uint32_t destination) const { return mEnabled[source][destination]; }
    /** The curve k of a route (0 = straight). */
    float GetCurve(std::uint32_t source, std::uint32_t destination) const
    {
        return mCurves[RouteIndex(source, destination)];
    }
    /** 1 / (e^k - 1) of a route's curve; meaningful while k is not 0. */
    float GetCurveNormaliser(std::uint32_t source, std::uint32_t destination) const
    {
        return mCurveNormalisers[RouteIndex(source, destination)];
    }
    /** Destinations the source reaches with a non-zero effective amount. */
    const DestinationSet& GetActiveDestinations(std::uint32_t source) const { return mActive[source]; }
    /** Destinations the source's switched-on routes reach. */
    const DestinationSet& GetEnabledDestinations(std::uint32_t source) const { return mEnabled[source]; }
    /** Destinations whose routes changed since the last ClearChangedDestinations. */
    const DestinationSet& GetChangedDestinations() const { return mChangedDestinations; }
    void ClearChangedDestinations() { mChangedDestinations.reset(); }

    MappingTools::PotardMapping& GetAmountMapping() { return mAmountMapping; }
    MappingTools::PotardMapping& GetCurveMapping() { return mCurveMapping; }
    /** The block of the four route sets, amounts first (for tests of what
        is in memory). */
    const ZeroPageArray<float>& RouteValues() const { return mRouteValues; }

private:
    enum class Set
    {
        kAmount,
        kSwitch,
        kCurve,
        kNone
    };
    static Set SetOf(std::uint32_t position);

    // The stores and UpdateRoute write what the voices read: between blocks only, on the
    // thread that renders (or on another while nothing renders).
    void StoreAmount(std::uint32_t route, float amount);
    void StoreSwitch(std::uint32_t route, bool on);
    void StoreCurve(std::uint32_t route, float curve);
    /** Recomputes a route's effective amount, flips its active bit and tells
        the listeners when that changed, and marks its destination changed. */
    void UpdateRoute(std::uint32_t route);

    MappingTools::PotardMapping mAmountMapping;
    MappingTools::PotardMapping mCurveMapping;
    /** The routes' amounts, effective amounts, curves and curve normalisers,
        one set after the other, in fresh zero pages. A value is written only
        when it changes (a curve too small to bend is stored as 0, a route
        switched off has an effective amount of 0), so a set's pages come
        into memory only once a route of theirs takes a value other than 0
        (most routes of a patch stay at 0). A straight curve's normaliser is
        0, or the one its last bent curve left; nothing reads it. */
    ZeroPageArray<float> mRouteValues{4 * std::size_t{kRouteCount}};
    float* mAmounts = nullptr;
    float* mEffectiveAmounts = nullptr;
    float* mCurves = nullptr;
    float* mCurveNormalisers = nullptr;
    std::array<DestinationSet, Sources> mEnabled{};
    std::array<DestinationSet, Sources> mActive{};
    DestinationSet mChangedDestinations{};
    std::vector<ModulationsListener*> mListeners;
};

/** The engine's matrix: 30 sources and 172 destinations. */
extern template class ModulationsBase<30, 172>;
} // namespace Quilvane::dsp
