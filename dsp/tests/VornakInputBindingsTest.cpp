// Which modulation buffer sits at which input of the layers, the master
// effects and the engine parts.

#include "processor/VornakInputBindings.h"

#include <gtest/gtest.h>

#include <set>

using namespace Quilvane::Processor;

namespace
{
/** Hands out fake addresses that encode what was asked for. */
class FakeLookup final : public ModulationBufferLookup
{
public:
    float* Shared(std::uint32_t destination) const override { return Address(1, 0, destination); }
    float* PerVoice(std::uint32_t voice, std::uint32_t destination) const override
    {
        return Address(2, voice, destination);
    }
    float* Envelope(std::uint32_t table, std::uint32_t voice) const override { return Address(3, voice, table); }

    static float* Address(std::uintptr_t kind, std::uintptr_t voice, std::uintptr_t index)
    {
        return reinterpret_cast<float*>((kind << 24) | (voice << 16) | (index << 4));
    }
};

float* S(std::uint32_t d)
{
    return FakeLookup::Address(1, 0, d);
}
float* V(std::uint32_t v, std::uint32_t d)
{
    return FakeLookup::Address(2, v, d);
}
float* E(std::uint32_t table, std::uint32_t v)
{
    return FakeLookup::Address(3, v, table);
}
} // namespace

TEST(VornakInputBindings, LayersTakeTheirSharedModulationsAndFilterEnvelopes)
{
    const FakeLookup lookup;
    std::array<float*, kLayerInputCount> inputs{};
    BindLayerModulationInputs(1, inputs, lookup);
    EXPECT_EQ(inputs[16], S(156));
    EXPECT_EQ(inputs[17], S(66));
    EXPECT_EQ(inputs[18], S(67));
    EXPECT_EQ(inputs[19], S(68));
    BindFilterEnvelopeInputs(1, false, inputs, lookup);
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(inputs[i], E(5, 0)) << i;
    BindLayerModulationInputs(0, inputs, lookup);
    BindFilterEnvelopeInputs(0, true, inputs, lookup);
    EXPECT_EQ(inputs[16], S(139));
    EXPECT_EQ(inputs[19], S(56));
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(inputs[i], E(4, i)) << i;
}

TEST(VornakInputBindings, MasterEffectsListTheLayerOutputsThenSharedModulations)
{
    const FakeLookup lookup;
    float a[2][4] = {}, b[2][4] = {};
    float* layerA[2] = {a[0], a[1]};
    float* layerB[2] = {b[0], b[1]};
    std::vector<float*> list;
    BindMasterEffectsInputs(list, layerA, layerB, lookup);
    ASSERT_EQ(list.size(), 46u);
    EXPECT_EQ(list[0], a[0]);
    EXPECT_EQ(list[1], a[1]);
    EXPECT_EQ(list[2], b[0]);
    EXPECT_EQ(list[3], b[1]);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> shared = {
        {4, 165},  {5, 170},  {6, 157},  {7, 166},  {10, 157}, {11, 158}, {12, 159}, {13, 160}, {14, 161},
        {18, 158}, {19, 159}, {20, 160}, {21, 161}, {22, 162}, {23, 163}, {25, 164}, {26, 158}, {27, 161},
        {28, 159}, {29, 160}, {35, 166}, {36, 167}, {37, 168}, {38, 169}, {44, 167}, {45, 168}};
    std::set<std::uint32_t> bound;
    for (const auto& [entry, destination] : shared)
    {
        EXPECT_EQ(list[entry], S(destination)) << entry;
        bound.insert(entry);
    }
    for (std::uint32_t entry = 4; entry < 46; ++entry)
    {
        if (bound.count(entry) == 0)
        {
            EXPECT_EQ(list[entry], nullptr) << entry;
        }
    }
}

TEST(VornakInputBindings, MultiSamplePartsTakeNineModulationsAndFourTailEntriesPerVoice)
{
    const FakeLookup lookup;
    for (const std::uint32_t part : {0u, 1u})
    {
        const std::uint32_t b = part == 0 ? 13 : 21;
        std::vector<float*> table(PartModulationInputCount(part), reinterpret_cast<float*>(1));
        BindPartModulationInputs(part, table, lookup);
        ASSERT_EQ(table.size(), 208u);
        for (std::uint32_t v = 0; v < 16; ++v)
        {
            const std::vector<float*> expected = {V(v, b),     V(v, b + 1), V(v, b + 2), nullptr,    nullptr,
                                                  V(v, b + 6), V(v, b + 7), V(v, b + 4), V(v, b + 5)};
            for (std::uint32_t k = 0; k < 9; ++k)
                EXPECT_EQ(table[9 * v + k], expected[k]) << part << " " << v << " " << k;
            EXPECT_EQ(table[144 + 4 * v], nullptr);
            EXPECT_EQ(table[145 + 4 * v], nullptr);
            EXPECT_EQ(table[146 + 4 * v], E(part == 0 ? 2 : 3, v));
            EXPECT_EQ(table[147 + 4 * v], V(v, b + 3));
        }
    }
}

TEST(VornakInputBindings, SynthPartsSpreadSevenModulationsOverTheirVoiceBlocks)
{
    const FakeLookup lookup;
    const std::vector<std::vector<std::uint32_t>> offsets = {{18, 25, 46, 109}, {0, 26, 47, 110}, {20, 41, 62, 77, 80},
                                                             {14, 37, 54, 88},  {15, 30, 55, 84}, {16, 34, 48, 86},
                                                             {2, 36, 60, 83}};
    for (const std::uint32_t part : {2u, 3u})
    {
        const std::uint32_t b = part == 2 ? 29 : 37;
        std::vector<float*> table(PartModulationInputCount(part), reinterpret_cast<float*>(1));
        BindPartModulationInputs(part, table, lookup);
        ASSERT_EQ(table.size(), 1856u);
        for (std::uint32_t v = 0; v < 16; ++v)
        {
            std::set<std::uint32_t> used;
            for (std::uint32_t j = 0; j < offsets.size(); ++j)
            {
                for (const std::uint32_t k : offsets[j])
                {
                    EXPECT_EQ(table[112 * v + k], V(v, b + j)) << part << " " << v << " " << k;
                    used.insert(k);
                }
            }
            for (std::uint32_t k = 0; k < 112; ++k)
            {
                if (used.count(k) == 0)
                {
                    EXPECT_EQ(table[112 * v + k], nullptr) << k;
                }
            }
            EXPECT_EQ(table[1792 + 4 * v], nullptr);
            EXPECT_EQ(table[1793 + 4 * v], nullptr);
            EXPECT_EQ(table[1794 + 4 * v], E(part == 2 ? 0 : 1, v));
            EXPECT_EQ(table[1795 + 4 * v], V(v, b + 7));
        }
    }
}
