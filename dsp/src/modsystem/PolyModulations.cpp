#include "modsystem/PolyModulations.h"

#include "modsources/FastMath.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr float kPolyLog2E = 1.44269502f;
constexpr std::uint64_t kSourceBit = 1;

/** Sources that run as modules and change every block: the LFOs, random
    generators, function envelopes, the six envelopes, vibrato and tremolo. */
constexpr std::uint64_t ModuleDrivenSources()
{
    std::uint64_t sources = 0;
    for (std::uint32_t s = 5; s <= 16; ++s)
        sources |= kSourceBit << s;
    return sources | (kSourceBit << 25) | (kSourceBit << 26);
}

/** The mod wheel and the eight performance controls. */
constexpr std::uint64_t InitiallySharedSources()
{
    std::uint64_t sources = kSourceBit;
    for (std::uint32_t s = 17; s <= 24; ++s)
        sources |= kSourceBit << s;
    return sources;
}
} // namespace

ModDestinationSet ModDestinationSet::FirstN(std::uint32_t count)
{
    return count == 0 ? ModDestinationSet{} : Range(0, count - 1);
}

ModDestinationSet ModDestinationSet::Range(std::uint32_t first, std::uint32_t last)
{
    ModDestinationSet set;
    for (std::uint32_t d = first; d <= last; ++d)
        set.Set(d);
    return set;
}

ModDestinationSet& ModDestinationSet::operator|=(const ModDestinationSet& other)
{
    for (std::uint32_t w = 0; w < kWords; ++w)
        words[w] |= other.words[w];
    return *this;
}

ModDestinationSet ModDestinationSet::operator&(const ModDestinationSet& other) const
{
    ModDestinationSet result;
    for (std::uint32_t w = 0; w < kWords; ++w)
        result.words[w] = words[w] & other.words[w];
    return result;
}

ModDestinationSet ModDestinationSet::Without(const ModDestinationSet& other) const
{
    ModDestinationSet result;
    for (std::uint32_t w = 0; w < kWords; ++w)
        result.words[w] = words[w] & ~other.words[w];
    return result;
}

bool ModDestinationSet::operator==(const ModDestinationSet& other) const
{
    return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2];
}

PolyModulations::PolyModulations(std::string moduleName) : Base(std::move(moduleName), 0, 0)
{
    // Every published amount, curve and normaliser reads as +0 from the
    // fresh pages, as the matrix's own values do.
    mLiveAmounts = mLiveRouteValues.data();
    mLiveCurves = mLiveAmounts + kRouteCount;
    mLiveNormalisers = mLiveCurves + kRouteCount;
    for (auto& words : mLiveNonZero)
        for (auto& word : words)
            word.store(0, std::memory_order_relaxed);
    for (auto& word : mPendingDestinations)
        word.store(0, std::memory_order_relaxed);
    for (auto& sources : mLiveSourcesOf)
        sources.store(0, std::memory_order_relaxed);
    mAlwaysChangedSources = ModuleDrivenSources();
    mChangedSources = mAlwaysChangedSources;
    mGlobalSources = InitiallySharedSources();
    mGlobalDestinations = ModDestinationSet::Range(0, 8);
    mGlobalDestinations |= ModDestinationSet::Range(54, 56);
    mGlobalDestinations |= ModDestinationSet::Range(66, 68);
    mGlobalDestinations |= ModDestinationSet::Range(123, 171);
}

bool PolyModulations::SetParameter(std::uint32_t position, float normalised)
{
    Base::SetParameter(position, normalised);
    Publish(position);
    return true;
}

bool PolyModulations::SetParameterValue(std::uint32_t position, float value)
{
    Base::SetParameterValue(position, value);
    Publish(position);
    return true;
}

void PolyModulations::PublishValue(std::atomic<float>& published, float value, std::memory_order order)
{
    const float held = published.load(std::memory_order_relaxed);
    if (std::memcmp(&held, &value, sizeof value) != 0)
        published.store(value, order);
}

void PolyModulations::Publish(std::uint32_t position)
{
    if (position >= kParameterCount)
        return;
    const std::uint32_t route = position % kRouteCount;
    const std::uint32_t source = route % kSources;
    const std::uint32_t destination = route / kSources;
    const std::uint32_t word = destination >> 6;
    const std::uint64_t bit = std::uint64_t(1) << (destination & 63);
    if (position < 2 * kRouteCount)
    {
        PublishValue(mLiveAmounts[route], GetEffectiveAmount(source, destination));
        const std::uint32_t sourceBit = std::uint32_t(1) << source;
        if (GetActiveDestinations(source).test(destination))
        {
            mLiveNonZero[source][word].fetch_or(bit, std::memory_order_relaxed);
            mLiveSourcesOf[destination].fetch_or(sourceBit, std::memory_order_relaxed);
        }
        else
        {
            mLiveNonZero[source][word].fetch_and(~bit, std::memory_order_relaxed);
            mLiveSourcesOf[destination].fetch_and(~sourceBit, std::memory_order_relaxed);
        }
    }
    else
    {
        PublishValue(mLiveNormalisers[route], GetCurveNormaliser(source, destination));
        // The release orders the normaliser before the curve for the
        // pass's acquire load of the curve.
        PublishValue(mLiveCurves[route], GetCurve(source, destination), std::memory_order_release);
    }
    // The release pairs with the audio pass's acquire: the route's values
    // above are visible once its destination is seen marked.
    mPendingDestinations[word].fetch_or(bit, std::memory_order_release);
}

bool PolyModulations::HasPendingRoutes() const
{
    std::uint64_t pending = 0;
    for (std::uint32_t w = 0; w < ModDestinationSet::kWords; ++w)
        pending |= mPendingLocal.words[w] | mPendingDestinations[w].load(std::memory_order_relaxed);
    return pending != 0;
}

ModDestinationSet PolyModulations::TakePending()
{
    ModDestinationSet pending = mPendingLocal;
    mPendingLocal.Clear();
    for (std::uint32_t w = 0; w < ModDestinationSet::kWords; ++w)
        pending.words[w] |= mPendingDestinations[w].exchange(0, std::memory_order_acquire);
    return pending;
}

void PolyModulations::PrepareImpl(std::uint32_t maxFrames, float)
{
    // A source module writes one value per point of its block: one at
    // control rate, else one per frame. Its buffer has room for the larger
    // count, whatever the source's setting, so that switching the setting
    // while running never writes past it.
    const auto stride = static_cast<std::uint32_t>(RoundUpToFour(std::max<std::uint32_t>(maxFrames, 1)));
    if (mBlockSize != 1)
    {
        mBlockSize = 1;
        ResizeZeroed(mDestinationBuffers, kDestinations * DestinationStride());
        ResizeZeroed(mVoiceDestinationBuffers, kVoices * kDestinations * DestinationStride());
    }
    if (mSourceStride != stride)
    {
        ResizeSourceBuffers(stride);
        RebuildSourceRows();
    }
    const ModDestinationSet all = ModDestinationSet::FirstN(kDestinations);
    UpdateDestinationMarkers(all);
    ComputeDestinations(all);
}

void PolyModulations::ResetImpl(bool)
{
}

bool PolyModulations::ControlPass(const ProcessContext&)
{
    return true;
}

void PolyModulations::ClearChanged(bool)
{
}

bool PolyModulations::AudioPass(const ProcessContext& context)
{
    const ModDestinationSet changedRoutes = TakePending();
    ModDestinationSet dirty = changedRoutes;
    if (changedRoutes.Any())
        UpdateDestinationMarkers(changedRoutes);
    for (std::uint64_t sources = mChangedSources & ((kSourceBit << kSources) - 1); sources != 0; sources &= sources - 1)
    {
        const auto source = static_cast<std::uint32_t>(__builtin_ctzll(sources));
        for (std::uint32_t w = 0; w < ModDestinationSet::kWords; ++w)
            dirty.words[w] |= mLiveNonZero[source][w].load(std::memory_order_relaxed);
    }
    mChangedSources = mAlwaysChangedSources;
    if (context.frameCount != mLastFrameCount)
        dirty = ModDestinationSet::FirstN(kDestinations);
    ComputeDestinations(dirty);
    mLastFrameCount = context.frameCount;
    return true;
}

ModDestinationSet PolyModulations::GetLiveDestinations(std::uint32_t source) const
{
    return source < kSources ? LiveDestinationsOf(source) : ModDestinationSet();
}

bool PolyModulations::IsDestinationModulated(std::uint32_t destination) const
{
    if (mBlockSize == 0)
        return false;
    return mDestinationBuffers[destination * DestinationStride()] == kMarker;
}

void PolyModulations::ResizeSourceBuffers(std::uint32_t stride)
{
    const auto resize = [&](AlignedFloatVector& buffers, std::uint32_t count) {
        AlignedFloatVector resized;
        ResizeZeroed(resized, std::size_t(count) * stride);
        if (mSourceStride != 0)
            for (std::uint32_t k = 0; k < count; ++k)
                resized[std::size_t(k) * stride] = buffers[std::size_t(k) * mSourceStride];
        buffers.swap(resized);
    };
    resize(mSourceBuffers, kSources);
    resize(mVoiceSourceBuffers, kVoices * kSources);
    mSourceStride = stride;
}

void PolyModulations::RebuildSourceRows()
{
    for (std::uint32_t s = 0; s < kSources; ++s)
    {
        mSourcePointers[1][s] = GetSourceBuffer(s);
        for (std::uint32_t v = 0; v < kVoices; ++v)
            mSourcePointers[2 + v][s] = IsSourceGlobal(s) ? GetSourceBuffer(s) : GetVoiceSourceBuffer(v, s);
    }
    RebuildCurrentRow();
}

void PolyModulations::RebuildCurrentRow()
{
    if (mBlockSize == 0)
        return;
    for (std::uint32_t s = 0; s < kSources; ++s)
        mSourcePointers[0][s] = IsSourceGlobal(s) || mCurrentVoice < 0
                                    ? GetSourceBuffer(s)
                                    : GetVoiceSourceBuffer(static_cast<std::uint32_t>(mCurrentVoice), s);
}

template <class Place>
void PolyModulations::SumRoutes(float* const* row, const ModDestinationSet& destinations, Place&& place) const
{
    destinations.ForEach([&](std::uint32_t d) {
        float sum = 0.0f;
        const std::uint32_t first = d * kSources;
        // Only the routes with a non-zero amount contribute.
        for (std::uint32_t sources = mLiveSourcesOf[d].load(std::memory_order_relaxed); sources != 0;
             sources &= sources - 1)
        {
            const auto s = static_cast<std::uint32_t>(__builtin_ctz(sources));
            const float amount = mLiveAmounts[first + s].load(std::memory_order_relaxed);
            if (amount == 0.0f)
                continue;
            float u = row[s][0];
            // Pairs with the release of the curve's publication: a bent curve
            // comes with its normaliser.
            const float k = mLiveCurves[first + s].load(std::memory_order_acquire);
            if (k != 0.0f)
                u = (FastPow2(k * u * kPolyLog2E) - 1.0f) * mLiveNormalisers[first + s].load(std::memory_order_relaxed);
            sum += amount * u;
        }
        *place(d) = sum;
    });
}

void PolyModulations::ComputeVoice(std::uint32_t voice, const ModDestinationSet& destinations)
{
    if (mBlockSize == 0)
        return;
    SumRoutes(mSourcePointers[2 + voice].data(), destinations,
              [&](std::uint32_t d) { return GetVoiceDestinationBuffer(voice, d); });
}

void PolyModulations::ComputeGlobalDestinations(const ModDestinationSet& destinations)
{
    if (mBlockSize == 0)
        return;
    SumRoutes(mSourcePointers[0].data(), destinations, [&](std::uint32_t d) { return GetDestinationBuffer(d); });
}

void PolyModulations::ComputeDestinations(const ModDestinationSet& destinations)
{
    if (!destinations.Any() || mBlockSize == 0)
        return;
    const ModDestinationSet perVoice = destinations.Without(mGlobalDestinations);
    if (perVoice.Any())
        for (std::uint64_t voices = mActiveVoices; voices != 0; voices &= voices - 1)
            ComputeVoice(static_cast<std::uint32_t>(__builtin_ctzll(voices)), perVoice);
    ComputeGlobalDestinations(destinations & mGlobalDestinations);
    UpdateDisplayValues(destinations);
}

void PolyModulations::UpdateDisplayValues(const ModDestinationSet& destinations)
{
    if (mBlockSize == 0)
        return;
    if (mCurrentVoice >= 0)
    {
        const auto voice = static_cast<std::uint32_t>(mCurrentVoice);
        destinations.ForEach([&](std::uint32_t d) {
            mDisplayValues[d] =
                mGlobalDestinations.Test(d) ? *GetDestinationBuffer(d) : *GetVoiceDestinationBuffer(voice, d);
        });
        return;
    }
    SumRoutes(mSourcePointers[0].data(), destinations.Without(mGlobalDestinations),
              [&](std::uint32_t d) { return &mDisplayValues[d]; });
    (destinations & mGlobalDestinations).ForEach([&](std::uint32_t d) {
        mDisplayValues[d] = *GetDestinationBuffer(d);
    });
}

void PolyModulations::UpdateDestinationMarkers(const ModDestinationSet& destinations)
{
    if (mBlockSize == 0)
        return;
    ModDestinationSet fed;
    for (std::uint32_t s = 0; s < kSources; ++s)
        for (std::uint32_t w = 0; w < ModDestinationSet::kWords; ++w)
            fed.words[w] |= mLiveNonZero[s][w].load(std::memory_order_relaxed);
    destinations.ForEach([&](std::uint32_t d) {
        const bool marked = fed.Test(d);
        if (marked)
            mMarkedDestinations.Set(d);
        else
            mMarkedDestinations.Reset(d);
        const float marker = marked ? kMarker : 0.0f;
        GetDestinationBuffer(d)[-1] = marker;
        for (std::uint32_t v = 0; v < kVoices; ++v)
            GetVoiceDestinationBuffer(v, d)[-1] = marker;
    });
}

void PolyModulations::SetSourceGlobal(std::uint32_t source, bool shared, bool clear)
{
    if (IsSourceGlobal(source) != shared)
    {
        if (shared)
            mGlobalSources |= kSourceBit << source;
        else
            mGlobalSources &= ~(kSourceBit << source);
        if (mBlockSize != 0)
        {
            for (std::uint32_t v = 0; v < kVoices; ++v)
                mSourcePointers[2 + v][source] = shared ? GetSourceBuffer(source) : GetVoiceSourceBuffer(v, source);
            mSourcePointers[0][source] = shared || mCurrentVoice < 0
                                             ? GetSourceBuffer(source)
                                             : GetVoiceSourceBuffer(static_cast<std::uint32_t>(mCurrentVoice), source);
            if (clear)
                std::fill_n(GetSourceBuffer(source), mSourceStride, 0.0f);
        }
    }
    MarkSourceChanged(source);
}

void PolyModulations::SetCurrentVoice(std::int32_t voice)
{
    mCurrentVoice = voice;
    RebuildCurrentRow();
    ComputeGlobalDestinations(mGlobalDestinations);
    UpdateDisplayValues(ModDestinationSet::FirstN(kDestinations));
}

bool PolyModulations::ActivateVoice(std::uint32_t voice)
{
    const std::uint64_t bit = kSourceBit << voice;
    if ((mActiveVoices & bit) != 0)
        return false;
    mActiveVoices |= bit;
    const ModDestinationSet all = ModDestinationSet::FirstN(kDestinations);
    ComputeVoice(voice, all);
    if (mCurrentVoice == static_cast<std::int32_t>(voice))
        UpdateDisplayValues(all);
    return true;
}

bool PolyModulations::DeactivateVoice(std::uint32_t voice)
{
    const std::uint64_t bit = kSourceBit << voice;
    const bool was = (mActiveVoices & bit) != 0;
    mActiveVoices &= ~bit;
    return was;
}

void PolyModulations::ClearVoice(std::uint32_t voice)
{
    if (mBlockSize == 0)
        return;
    for (std::uint32_t s = 0; s < kSources; ++s)
        if (!IsSourceGlobal(s))
            std::fill_n(GetVoiceSourceBuffer(voice, s), mSourceStride, 0.0f);
    for (std::uint32_t d = 0; d < kDestinations; ++d)
        if (!mGlobalDestinations.Test(d))
            std::fill_n(GetVoiceDestinationBuffer(voice, d), mBlockSize, 0.0f);
}

void PolyModulations::SetDestinationsGlobal(const ModDestinationSet& destinations, bool shared)
{
    const ModDestinationSet before = mGlobalDestinations;
    for (std::uint32_t w = 0; w < ModDestinationSet::kWords; ++w)
        mGlobalDestinations.words[w] =
            shared ? (before.words[w] | destinations.words[w]) : (before.words[w] & ~destinations.words[w]);
    for (std::uint32_t w = 0; w < ModDestinationSet::kWords; ++w)
        mPendingLocal.words[w] |= before.words[w] ^ mGlobalDestinations.words[w];
}

void PolyModulations::SetRemapMapping(const MappingTools::PotardMapping& mapping)
{
    GetCurveMapping() = mapping;
}
} // namespace Quilvane::dsp
