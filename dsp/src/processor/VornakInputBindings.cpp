#include "processor/VornakInputBindings.h"

#include "modsystem/PolyModulations.h"

#include <algorithm>

namespace Quilvane
{
namespace Processor
{
namespace
{
/** A master-effects entry: a shared destination, or no input (-1). */
constexpr std::int32_t kNone = -1;

/** Entries 4-45 of the master effects' input list, after the layer outputs. */
constexpr std::array<std::int32_t, kMasterEffectsInputCount - 4> kMasterEffectsDestinations = {
    165,   170,   157,   166, kNone, kNone, 157,   158,   159,   160,   161,   kNone, kNone, kNone,
    158,   159,   160,   161, 162,   163,   kNone, 164,   158,   161,   159,   160,   kNone, kNone,
    kNone, kNone, kNone, 166, 167,   168,   169,   kNone, kNone, kNone, kNone, kNone, 167,   168};

/** Shared modulations at layer inputs 16-19. */
constexpr std::array<std::array<std::uint32_t, 4>, 2> kLayerDestinations = {{{139, 54, 55, 56}, {156, 66, 67, 68}}};

/** The first matrix destination of each engine part's voice modulations. */
constexpr std::array<std::uint32_t, 4> kPartFirstDestination = {13, 21, 29, 37};
/** The envelope table of each engine part. */
constexpr std::array<std::uint32_t, 4> kPartEnvelopeTable = {2, 3, 0, 1};

constexpr std::uint32_t kVoices = 16;
constexpr std::uint32_t kMultiSampleVoiceBlock = 9;
constexpr std::uint32_t kSynthVoiceBlock = 112;

/** Offsets within a multi-sample part's voice block: destination b + j, or
    no input (-1). */
constexpr std::array<std::int32_t, kMultiSampleVoiceBlock> kMultiSampleOffsets = {0, 1, 2, kNone, kNone, 6, 7, 4, 5};

/** The offsets within a synth part's voice block that destination b + j
    reaches. */
struct SynthRow
{
    std::uint32_t count;
    std::array<std::uint32_t, 5> offsets;
};
constexpr std::array<SynthRow, 7> kSynthOffsets = {{{4, {18, 25, 46, 109}},
                                                    {4, {0, 26, 47, 110}},
                                                    {5, {20, 41, 62, 77, 80}},
                                                    {4, {14, 37, 54, 88}},
                                                    {4, {15, 30, 55, 84}},
                                                    {4, {16, 34, 48, 86}},
                                                    {4, {2, 36, 60, 83}}}};

/** Entries v*4 .. v*4+3 after the voice blocks: none, none, the part's
    envelope, destination b + `last`. */
void BindVoiceTail(std::vector<float*>& table, std::uint32_t tailStart, std::uint32_t part, std::uint32_t voice,
                   std::uint32_t last, const ModulationBufferLookup& lookup)
{
    float** tail = table.data() + tailStart + 4 * voice;
    tail[0] = nullptr;
    tail[1] = nullptr;
    tail[2] = lookup.Envelope(kPartEnvelopeTable[part], voice);
    tail[3] = lookup.PerVoice(voice, kPartFirstDestination[part] + last);
}
} // namespace

void BindLayerModulationInputs(std::uint32_t layer, std::array<float*, kLayerInputCount>& inputs,
                               const ModulationBufferLookup& lookup)
{
    for (std::uint32_t i = 0; i < 4; ++i)
        inputs[kLayerFilterEnvelopeInputs + i] = lookup.Shared(kLayerDestinations[layer][i]);
}

void BindFilterEnvelopeInputs(std::uint32_t layer, bool polyphonic, std::array<float*, kLayerInputCount>& inputs,
                              const ModulationBufferLookup& lookup)
{
    for (std::uint32_t voice = 0; voice < kLayerFilterEnvelopeInputs; ++voice)
        inputs[voice] = lookup.Envelope(kLayerAFilterEnvelopeTable + layer, polyphonic ? voice : 0);
}

void BindMasterEffectsInputs(std::vector<float*>& list, float* const layerA[2], float* const layerB[2],
                             const ModulationBufferLookup& lookup)
{
    list.assign(kMasterEffectsInputCount, nullptr);
    list[0] = layerA[0];
    list[1] = layerA[1];
    list[2] = layerB[0];
    list[3] = layerB[1];
    for (std::size_t i = 0; i < kMasterEffectsDestinations.size(); ++i)
    {
        const std::int32_t destination = kMasterEffectsDestinations[i];
        list[4 + i] = destination == kNone ? nullptr : lookup.Shared(static_cast<std::uint32_t>(destination));
    }
}

void AddLayerAndBusDestinations(dsp::ModDestinationSet& set)
{
    for (const auto& layer : kLayerDestinations)
        for (const std::uint32_t destination : layer)
            set.Set(destination);
    for (const std::int32_t destination : kMasterEffectsDestinations)
        if (destination != kNone)
            set.Set(static_cast<std::uint32_t>(destination));
}

void BindPartModulationInputs(std::uint32_t part, std::vector<float*>& table, const ModulationBufferLookup& lookup)
{
    std::fill(table.begin(), table.end(), nullptr);
    const std::uint32_t first = kPartFirstDestination[part];
    const bool multiSample = part < 2;
    for (std::uint32_t voice = 0; voice < kVoices; ++voice)
    {
        if (multiSample)
        {
            float** block = table.data() + kMultiSampleVoiceBlock * voice;
            for (std::uint32_t k = 0; k < kMultiSampleVoiceBlock; ++k)
            {
                const std::int32_t j = kMultiSampleOffsets[k];
                block[k] = j == kNone ? nullptr : lookup.PerVoice(voice, first + static_cast<std::uint32_t>(j));
            }
            BindVoiceTail(table, kMultiSampleVoiceBlock * kVoices, part, voice, 3, lookup);
            continue;
        }
        float** block = table.data() + kSynthVoiceBlock * voice;
        for (std::uint32_t j = 0; j < kSynthOffsets.size(); ++j)
        {
            for (std::uint32_t n = 0; n < kSynthOffsets[j].count; ++n)
                block[kSynthOffsets[j].offsets[n]] = lookup.PerVoice(voice, first + j);
        }
        BindVoiceTail(table, kSynthVoiceBlock * kVoices, part, voice, 7, lookup);
    }
}
} // namespace Processor
} // namespace Quilvane
