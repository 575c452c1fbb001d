#pragma once
// Which buffer sits at which input of the processor's modules: the layers'
// modulation inputs, the master effects' input list and each engine part's
// per-voice modulation table. The buffers belong to the modulation system
// and to the processor; these functions only lay their addresses out.

#include <array>
#include <cstdint>
#include <vector>

namespace Quilvane
{
namespace dsp
{
struct ModDestinationSet;
}
namespace Processor
{
/** The modulation system's buffers, by matrix destination. A lookup answers
    null for a buffer that does not exist (no input then). */
class ModulationBufferLookup
{
public:
    /** The output buffer of destination d shared by all voices. */
    virtual float* Shared(std::uint32_t destination) const = 0;
    /** Voice v's output buffer of destination d. */
    virtual float* PerVoice(std::uint32_t voice, std::uint32_t destination) const = 0;
    /** Voice v's output of envelope table t: 0 Synth1, 1 Synth2,
        2 MultiSample1, 3 MultiSample2 (the parts' amplitude envelopes), 4 and
        5 the filter envelopes of layer A and B. */
    virtual float* Envelope(std::uint32_t table, std::uint32_t voice) const = 0;

protected:
    ~ModulationBufferLookup() = default;
};

/** Inputs of a layer, its filter-envelope table (0-15) and its four shared
    modulations (16-19). */
constexpr std::uint32_t kLayerInputCount = 20;
constexpr std::uint32_t kLayerFilterEnvelopeInputs = 16;
/** Entries of the master effects' input list. */
constexpr std::uint32_t kMasterEffectsInputCount = 46;
/** Entries of an engine part's modulation table. */
constexpr std::uint32_t kMultiSamplePartInputCount = 208;
constexpr std::uint32_t kSynthPartInputCount = 1856;
/** Envelope tables of the layers' filter envelopes. */
constexpr std::uint32_t kLayerAFilterEnvelopeTable = 4;

/** Sets inputs 16-19 of layer 0 (A) or 1 (B). */
void BindLayerModulationInputs(std::uint32_t layer, std::array<float*, kLayerInputCount>& inputs,
                               const ModulationBufferLookup& lookup);

/** Fills a layer's filter-envelope inputs (0-15) from its filter envelope:
    voice 0's output for every voice when `polyphonic` is false, else voice
    i's output at entry i. */
void BindFilterEnvelopeInputs(std::uint32_t layer, bool polyphonic, std::array<float*, kLayerInputCount>& inputs,
                              const ModulationBufferLookup& lookup);

/** Rebuilds the master effects' input list (46 entries): both layers'
    outputs, then shared modulations. Not for the audio thread. */
void BindMasterEffectsInputs(std::vector<float*>& list, float* const layerA[2], float* const layerB[2],
                             const ModulationBufferLookup& lookup);

/** Adds the shared destinations bound to both layers' inputs 16-19 and to
    the master effects' list from entry 4. */
void AddLayerAndBusDestinations(dsp::ModDestinationSet& set);

/** Fills the modulation table of engine part 0 (MultiSample1), 1
    (MultiSample2), 2 (Synth1) or 3 (Synth2); `table` already has the part's
    size. Entries no modulation reaches are null. */
void BindPartModulationInputs(std::uint32_t part, std::vector<float*>& table, const ModulationBufferLookup& lookup);

/** The size of a part's modulation table. */
constexpr std::uint32_t PartModulationInputCount(std::uint32_t part)
{
    return part < 2 ? kMultiSamplePartInputCount : kSynthPartInputCount;
}
} // namespace Processor
} // namespace Quilvane
