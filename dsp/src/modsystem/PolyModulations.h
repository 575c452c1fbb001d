#pragma once
// The polyphonic modulation matrix: 30 sources by 172 destinations for 16
// voices. Once per block it sums, for every destination that needs it, the
// route amounts times the remapped source values, per voice or once for all
// voices, into destination blocks that the modulated modules read.

#include "framework/AlignedAllocator.h"
#include "framework/ZeroPageAllocator.h"
#include "modsystem/ModulationsBase.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A set of matrix destinations, as three 64-bit words. */
struct ModDestinationSet
{
    static constexpr std::uint32_t kWords = 3;
    std::uint64_t words[kWords] = {};

    /** Every destination below `count`. */
    static ModDestinationSet FirstN(std::uint32_t count);
    /** The destinations first..last (inclusive). */
    static ModDestinationSet Range(std::uint32_t first, std::uint32_t last);

    void Set(std::uint32_t d) { words[d >> 6] |= std::uint64_t(1) << (d & 63); }
    void Reset(std::uint32_t d) { words[d >> 6] &= ~(std::uint64_t(1) << (d & 63)); }
    bool Test(std::uint32_t d) const { return (words[d >> 6] >> (d & 63)) & 1u; }
    bool Any() const { return (words[0] | words[1] | words[2]) != 0; }
    void Clear() { words[0] = words[1] = words[2] = 0; }
    ModDestinationSet& operator|=(const ModDestinationSet& other);
    ModDestinationSet operator&(const ModDestinationSet& other) const;
    /** The destinations of this set that are not in `other`. */
    ModDestinationSet Without(const ModDestinationSet& other) const;
    bool operator==(const ModDestinationSet& other) const;
    bool operator!=(const ModDestinationSet& other) const { return !(*this == other); }

    /** Calls f(d) for every destination, ascending. */
    template <class F>
    void ForEach(F&& f) const
    {
        for (std::uint32_t w = 0; w < kWords; ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                f(w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits)));
    }
};

/** The matrix with its voices and value buffers (one value per block: the
    matrix runs at control rate and reads the first value of each source
    buffer; a source buffer has room for a whole block of values, since a
    source module may write one value per sample). Route parameters may be set from another
    thread than the one that runs the blocks: every setter publishes the
    route's effective amount, curve and activity through atomics and marks
    its destination in an atomic hand-over mask, which the audio pass takes;
    the block computation reads only those published values. Voice events,
    source values, the shared/per-voice layout and the passes belong to the
    audio thread. Nothing allocates after PrepareImpl. */
class PolyModulations : public ModulationsBase<30, 172>
{
    using Base = ModulationsBase<30, 172>;

public:
    static constexpr std::uint32_t kSources = 30;
    static constexpr std::uint32_t kDestinations = 172;
    static constexpr std::uint32_t kVoices = 16;
    /** The marker before a destination block that at least one route feeds. */
    static constexpr float kMarker = kLiveMarker;

    /** Every route on with amount and curve 0; sources 0 and 17-24 and
        destinations 0-8, 54-56, 66-68 and 123-171 shared; sources 5-16, 25
        and 26 treated as changed every block; no voice active, none current. */
    explicit PolyModulations(std::string moduleName = "Modulations");

    /** Stores a route's amount, switch or curve from a position, then
        publishes the route to the audio side. True. */
    bool SetParameter(std::uint32_t position, float normalised) override;
    /** The plain-value form of SetParameter. True. */
    bool SetParameterValue(std::uint32_t position, float value);

    /** Destination buffers sized for one value, source buffers for
        `maxFrames` values per source (the first values kept when the room
        changes), source rows rebuilt. Every call: markers and all
        destinations recomputed. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const ProcessContext& context) override;
    void ClearChanged(bool fill) override;
    /** Brings every active voice and the shared destinations up to date with
        the changed routes and sources. True. */
    bool AudioPass(const ProcessContext& context) override;

    /** True when destination d's shared block carries the marker. */
    bool IsDestinationModulated(std::uint32_t destination) const;
    /** The destinations whose blocks carry the marker, shared and in every
        voice, as UpdateDestinationMarkers last wrote them. */
    const ModDestinationSet& GetMarkedDestinations() const { return mMarkedDestinations; }
    /** The block of the three published route sets, amounts first (for
        tests of what is in memory). */
    const ZeroPageArray<std::atomic<float>>& LiveRouteValues() const { return mLiveRouteValues; }

    float* GetVoiceSourceBuffer(std::uint32_t voice, std::uint32_t source)
    {
        return mVoiceSourceBuffers.data() + (voice * kSources + source) * mSourceStride;
    }
    float* GetSourceBuffer(std::uint32_t source) { return mSourceBuffers.data() + source * mSourceStride; }
    /** The first value of voice v's block of d (the marker is just before it). */
    float* GetVoiceDestinationBuffer(std::uint32_t voice, std::uint32_t destination)
    {
        return mVoiceDestinationBuffers.data() + (voice * kDestinations + destination) * DestinationStride() + 1;
    }
    /** The first value of d's shared block (the marker is just before it). */
    float* GetDestinationBuffer(std::uint32_t destination)
    {
        return mDestinationBuffers.data() + destination * DestinationStride() + 1;
    }
    std::uint32_t GetBlockSize() const { return mBlockSize; }
    /** The number of values each source buffer holds. */
    std::uint32_t GetSourceStride() const { return mSourceStride; }

    /** Voice v's values of the given destinations. */
    void ComputeVoice(std::uint32_t voice, const ModDestinationSet& destinations);
    /** The shared values of the given destinations, from the current-voice row. */
    void ComputeGlobalDestinations(const ModDestinationSet& destinations);
    /** Per-voice destinations for every active voice, shared ones once,
        then the display values. */
    void ComputeDestinations(const ModDestinationSet& destinations);
    /** The display value of each given destination for the current voice. */
    void UpdateDisplayValues(const ModDestinationSet& destinations);
    /** The markers of the given destinations, in every voice and shared. */
    void UpdateDestinationMarkers(const ModDestinationSet& destinations);

    /** Switches a source between its shared buffer (shared) and per-voice
        buffers; `clear` zeroes the shared buffer. Nothing when unchanged;
        the source is marked changed. */
    void SetSourceGlobal(std::uint32_t source, bool shared, bool clear);
    bool IsSourceGlobal(std::uint32_t source) const { return (mGlobalSources >> source) & 1u; }
    /** Makes a voice current: its source values feed the shared
        destinations and the display; both are recomputed. */
    void SetCurrentVoice(std::int32_t voice);
    std::int32_t GetCurrentVoice() const { return mCurrentVoice; }
    /** Adds a voice to the computed voices; a voice that was not there gets
        all its destinations computed (and the display, when current).
        Answers whether it was new. */
    bool ActivateVoice(std::uint32_t voice);
    /** Removes a voice from the computed voices; answers whether it was there. */
    bool DeactivateVoice(std::uint32_t voice);
    bool IsVoiceActive(std::uint32_t voice) const { return (mActiveVoices >> voice) & 1u; }
    std::uint64_t GetActiveVoices() const { return mActiveVoices; }
    /** Zeroes voice v's buffers of every per-voice source and destination. */
    void ClearVoice(std::uint32_t voice);

    /** Shared destinations are computed once for all voices. Changing a
        destination's state marks it changed. */
    void SetDestinationsGlobal(const ModDestinationSet& destinations, bool shared);
    const ModDestinationSet& GetGlobalDestinations() const { return mGlobalDestinations; }
    void MarkSourceChanged(std::uint32_t source) { mChangedSources |= std::uint64_t(1) << source; }
    void MarkDestinationChanged(std::uint32_t destination) { mPendingLocal.Set(destination); }
    std::uint64_t GetChangedSources() const { return mChangedSources; }
    /** Whether a route's change waits for the next audio pass. */
    bool HasPendingRoutes() const;
    /** Clears the given bits of the changed-source mask. */
    void ClearChangedSources(std::uint64_t mask) { mChangedSources &= ~mask; }
    /** The destinations the source drives with a non-zero amount, as the
        setters last published them (safe on the audio thread). */
    ModDestinationSet GetLiveDestinations(std::uint32_t source) const;
    /** Adds the destinations of every source in `sources` (bit s: source
        s, below kSources) to `set`, word by word: the words are gathered in
        registers, not built as a set per source and merged from memory. */
    void AddLiveDestinations(std::uint64_t sources, ModDestinationSet& set) const
    {
        static_assert(ModDestinationSet::kWords == 3 && kSources < 64);
        std::uint64_t w0 = set.words[0];
        std::uint64_t w1 = set.words[1];
        std::uint64_t w2 = set.words[2];
        for (std::uint64_t bits = sources & ((std::uint64_t(1) << kSources) - 1); bits != 0; bits &= bits - 1)
        {
            const auto& live = mLiveNonZero[static_cast<std::uint32_t>(__builtin_ctzll(bits))];
            w0 |= live[0].load(std::memory_order_relaxed);
            w1 |= live[1].load(std::memory_order_relaxed);
            w2 |= live[2].load(std::memory_order_relaxed);
        }
        set.words[0] = w0;
        set.words[1] = w1;
        set.words[2] = w2;
    }
    /** The destinations source `source` (below kSources) drives, as
        AddLiveDestinations gives them for its bit alone. */
    ModDestinationSet LiveDestinationsOf(std::uint32_t source) const
    {
        const auto& live = mLiveNonZero[source];
        ModDestinationSet set;
        set.words[0] = live[0].load(std::memory_order_relaxed);
        set.words[1] = live[1].load(std::memory_order_relaxed);
        set.words[2] = live[2].load(std::memory_order_relaxed);
        return set;
    }
    /** The frame count of the last audio pass. */
    std::uint32_t GetLastFrameCount() const { return mLastFrameCount; }
    float GetDisplayValue(std::uint32_t destination) const { return mDisplayValues[destination]; }
    /** The value of a source that the display shows: its shared value when
        the source is shared or no voice is current, else the current
        voice's. */
    float GetDisplaySourceValue(std::uint32_t source) const
    {
        const float* value = mSourcePointers[0][source];
        return value != nullptr ? *value : 0.0f;
    }

    /** Replaces the remap-curve mapping of every route (the curves' plain
        values are kept). */
    void SetRemapMapping(const MappingTools::PotardMapping& mapping);

private:
    /** Stores `value` unless the atomic holds the same bits already: what
        is read afterwards is the same either way, and a route set to what
        it holds (a host sending every parameter) writes nothing. */
    static void PublishValue(std::atomic<float>& published, float value,
                             std::memory_order order = std::memory_order_relaxed);
    /** Publishes route r's state after a setter. */
    void Publish(std::uint32_t position);
    /** Takes the destinations the setters marked since the last call. */
    ModDestinationSet TakePending();
    void RebuildSourceRows();
    /** Gives every source buffer room for `stride` values, keeping each
        buffer's first value. */
    void ResizeSourceBuffers(std::uint32_t stride);
    void RebuildCurrentRow();
    /** Route sums over one row of source pointers into the given places. */
    template <class Place>
    void SumRoutes(float* const* row, const ModDestinationSet& destinations, Place&& place) const;
    std::uint32_t DestinationStride() const { return mBlockSize + 1; }

    // Published route state, written by the setters, read by the passes.
    /** The published amounts, curves and curve normalisers, one set after
        the other, in fresh zero pages: a store that would leave a value's
        bits as they are is left out, so the pages of routes that stay at 0
        are never written. A normaliser is read only while its curve is
        bent. A curve is stored with release after its normaliser and loaded
        with acquire before it, so a pass that reads a bent curve reads its
        normaliser too (both plain moves on x86). */
    ZeroPageArray<std::atomic<float>> mLiveRouteValues{3 * std::size_t{kRouteCount}};
    std::atomic<float>* mLiveAmounts = nullptr;
    std::atomic<float>* mLiveCurves = nullptr;
    std::atomic<float>* mLiveNormalisers = nullptr;
    std::array<std::array<std::atomic<std::uint64_t>, ModDestinationSet::kWords>, kSources> mLiveNonZero;
    /** Per destination, the sources whose routes into it are non-zero. */
    std::array<std::atomic<std::uint32_t>, kDestinations> mLiveSourcesOf;
    std::array<std::atomic<std::uint64_t>, ModDestinationSet::kWords> mPendingDestinations;

    // Audio side.
    std::uint32_t mLastFrameCount = 0;
    std::uint64_t mChangedSources = 0;
    std::uint64_t mAlwaysChangedSources = 0;
    /** Destinations marked by the audio side itself (layout changes). */
    ModDestinationSet mPendingLocal;
    std::uint32_t mBlockSize = 0;
    std::uint32_t mSourceStride = 0;
    std::uint64_t mGlobalSources = 0;
    ModDestinationSet mGlobalDestinations;
    ModDestinationSet mMarkedDestinations;
    std::uint64_t mActiveVoices = 0;
    std::int32_t mCurrentVoice = -1;
    AlignedFloatVector mSourceBuffers;
    AlignedFloatVector mDestinationBuffers;
    AlignedFloatVector mVoiceSourceBuffers;
    AlignedFloatVector mVoiceDestinationBuffers;
    std::array<float, kDestinations> mDisplayValues{};
    /** Row 0: the current voice's; row 1: shared; rows 2 + v: voice v's. */
    std::array<std::array<float*, kSources>, kVoices + 2> mSourcePointers{};
};
} // namespace Quilvane::dsp
