#include "modsystem/ModulationsBase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr float kModulationsLog2E = 1.442695f;
/** Curves closer to straight than this count as straight. */
constexpr float kStraightCurve = 0.001f;

MappingTools::PotardMapping LinearMapping(float minimum, float maximum)
{
    MappingTools::PotardMapping mapping; // linear by default
    mapping.SetRange(minimum, maximum);
    return mapping;
}
} // namespace

template <std::uint32_t Sources, std::uint32_t Destinations>
ModulationsBase<Sources, Destinations>::ModulationsBase(std::string moduleName, std::uint32_t inputCount,
                                                        std::uint32_t outputCount)
    : Module(std::move(moduleName), inputCount, outputCount), mAmountMapping(LinearMapping(-1.0f, 1.0f)),
      mCurveMapping(LinearMapping(-20.0f, 20.0f))
{
    mAmounts = mRouteValues.data();
    mEffectiveAmounts = mAmounts + kRouteCount;
    mCurves = mEffectiveAmounts + kRouteCount;
    mCurveNormalisers = mCurves + kRouteCount;
    for (DestinationSet& enabled : mEnabled)
        enabled.set();
}

template <std::uint32_t Sources, std::uint32_t Destinations>
typename ModulationsBase<Sources, Destinations>::Set
ModulationsBase<Sources, Destinations>::SetOf(std::uint32_t position)
{
    if (position >= kParameterCount)
        return Set::kNone;
    return static_cast<Set>(position / kRouteCount);
}

template <std::uint32_t Sources, std::uint32_t Destinations>
bool ModulationsBase<Sources, Destinations>::SetParameter(std::uint32_t position, float normalised)
{
    const std::uint32_t route = position % kRouteCount;
    switch (SetOf(position))
    {
    case Set::kAmount:
        StoreAmount(route, mAmountMapping.GetValue(normalised));
        break;
    case Set::kSwitch:
        StoreSwitch(route, normalised > 0.5f);
        break;
    case Set::kCurve:
        StoreCurve(route, mCurveMapping.GetValue(normalised));
        break;
    case Set::kNone:
        break;
    }
    return true;
}

template <std::uint32_t Sources, std::uint32_t Destinations>
bool ModulationsBase<Sources, Destinations>::SetParameterValue(std::uint32_t position, float value)
{
    const std::uint32_t route = position % kRouteCount;
    switch (SetOf(position))
    {
    case Set::kAmount:
        StoreAmount(route, value);
        break;
    case Set::kSwitch:
        StoreSwitch(route, value > 0.5f);
        break;
    case Set::kCurve:
        StoreCurve(route, value);
        break;
    case Set::kNone:
        break;
    }
    return true;
}

template <std::uint32_t Sources, std::uint32_t Destinations>
float ModulationsBase<Sources, Destinations>::GetParameter(std::uint32_t position)
{
    const std::uint32_t route = position % kRouteCount;
    switch (SetOf(position))
    {
    case Set::kAmount:
        return mAmountMapping.GetPosition(mAmounts[route]);
    case Set::kSwitch:
        return mEnabled[route % Sources][route / Sources] ? 1.0f : 0.0f;
    case Set::kCurve:
        return mCurveMapping.GetPosition(mCurves[route]);
    case Set::kNone:
        break;
    }
    return 0.0f;
}

template <std::uint32_t Sources, std::uint32_t Destinations>
void ModulationsBase<Sources, Destinations>::GetParameterName(std::uint32_t position, std::string& out)
{
    static constexpr std::string_view kSetEndings[] = {"_Amount", "_Activated", "_RemapCurve"};
    const Set set = SetOf(position);
    if (set == Set::kNone)
        return;
    const std::uint32_t route = position % kRouteCount;
    // "Dst<destination>_Src<source><ending>", composed in place and appended
    // once: the host's list asks for every route's three names.
    char tail[64];
    char* at = tail;
    const auto put = [&at](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    put("Dst");
    at = std::to_chars(at, tail + sizeof tail, route / Sources + 1).ptr;
    put("_Src");
    at = std::to_chars(at, tail + sizeof tail, route % Sources + 1).ptr;
    put(kSetEndings[static_cast<int>(set)]);
    const std::size_t tailSize = static_cast<std::size_t>(at - tail);
    const std::string& prefix = name.str();
    out.reserve(out.size() + (prefix.empty() ? 0 : prefix.size() + 1) + tailSize);
    AppendNamePrefix(out);
    out.append(tail, tailSize);
}

template <std::uint32_t Sources, std::uint32_t Destinations>
void ModulationsBase<Sources, Destinations>::AddListener(ModulationsListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

template <std::uint32_t Sources, std::uint32_t Destinations>
void ModulationsBase<Sources, Destinations>::StoreAmount(std::uint32_t route, float amount)
{
    if (amount == mAmounts[route])
        return;
    mAmounts[route] = amount;
    UpdateRoute(route);
}

template <std::uint32_t Sources, std::uint32_t Destinations>
void ModulationsBase<Sources, Destinations>::StoreSwitch(std::uint32_t route, bool on)
{
    auto bit = mEnabled[route % Sources][route / Sources];
    if (bit == on)
        return;
    bit = on;
    // The amount is kept while the route is off, so switching it on again
    // restores the same contribution.
    UpdateRoute(route);
}

template <std::uint32_t Sources, std::uint32_t Destinations>
void ModulationsBase<Sources, Destinations>::StoreCurve(std::uint32_t route, float curve)
{
    const float k = std::fabs(curve) > kStraightCurve ? curve : 0.0f;
    if (k == mCurves[route])
        return;
    mCurves[route] = k;
    // A straight curve keeps its old normaliser, which nothing reads.
    if (k != 0.0f)
        mCurveNormalisers[route] = 1.0f / (FastPow2(k * kModulationsLog2E) - 1.0f);
    mChangedDestinations.set(route / Sources);
}

template <std::uint32_t Sources, std::uint32_t Destinations>
void ModulationsBase<Sources, Destinations>::UpdateRoute(std::uint32_t route)
{
    const std::uint32_t source = route % Sources;
    const std::uint32_t destination = route / Sources;
    const float effective = mEnabled[source][destination] ? mAmounts[route] : 0.0f;
    // A route switched off or on at amount 0 leaves its page unwritten.
    if (effective != mEffectiveAmounts[route])
        mEffectiveAmounts[route] = effective;
    const bool active = effective != 0.0f;
    if (active != mActive[source][destination])
    {
        mActive[source][destination] = active;
        for (ModulationsListener* listener : mListeners)
            listener->OnRouteChanged(source, destination, active, effective);
    }
    mChangedDestinations.set(destination);
}

template class ModulationsBase<30, 172>;
} // namespace Quilvane::dsp
