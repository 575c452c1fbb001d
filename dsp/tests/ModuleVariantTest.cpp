// The module variant: which alternative runs, the input layout per
// alternative, alternatives keeping their state while another runs, the
// 50 ms bypass crossfade and the 25 ms type fade-out/fade-in.

#include "FakeModules.h"

#include "framework/EmptyModule.h"
#include "framework/ModuleVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using fake::Channels;
using fake::Recorder;
using Quilvane::dsp::ModuleParam;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::RunModule;
using Quilvane::engine::EmptyModule;
using Quilvane::engine::ModuleVariant;
using Quilvane::engine::VariantSwitcher;

namespace
{
using Strings = std::vector<std::string>;
using harness::kRate;
constexpr std::uint32_t kVariantBlock = 48;

/** Own parameter offsets after the alternatives' parameters. */
enum Own : std::uint32_t
{
    kType = 0,
    kBypass,
    kCopy,
    kCrossfade,
    kFade
};

/** Three alternatives of 2, 5 and 4 inputs sharing 3: 6 inputs in all. */
using VariantLayout = ModuleVariant<3, 2, Recorder, Recorder, Recorder>;
/** Two alternatives that fit the shared inputs: 3 inputs in all. */
using Pair = ModuleVariant<3, 2, Recorder, Recorder>;
using Triple = ModuleVariant<3, 2, Recorder, Recorder, Recorder>;

VariantLayout MakeLayout(const std::string& name)
{
    return VariantLayout(name, std::forward_as_tuple("A", 2, 2, Strings{"a"}),
                         std::forward_as_tuple("B", 5, 2, Strings{"b1", "b2"}), std::forward_as_tuple("C", 4, 2));
}

/** Runs blocks through a variant as its owner does and keeps every sample
    of output 0. */
template <class Variant>
struct VariantDriver
{
    explicit VariantDriver(Variant& v, float inputLevel = 0.25f)
        : variant(v), inputs(v.numInputs, kVariantBlock, inputLevel), outputs(2, kVariantBlock, 0.0f)
    {
    }

    void Run(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            outputs.Fill(-7.0f);
            results.push_back(RunModule(variant, fake::MakeContext(inputs, outputs, kVariantBlock)));
            samples.insert(samples.end(), outputs[0], outputs[0] + kVariantBlock);
            right.insert(right.end(), outputs[1], outputs[1] + kVariantBlock);
        }
    }

    Variant& variant;
    Channels inputs;
    Channels outputs;
    std::vector<bool> results;
    std::vector<float> samples;
    std::vector<float> right;
};

TEST(ModuleVariant, AlternativesFindTheSharedInputsThenBlocksOfTheirOwn)
{
    VariantLayout variant = MakeLayout("");
    EXPECT_EQ(variant.numInputs, 6u);
    EXPECT_EQ(variant.numOutputs, 2u);
    variant.Prepare(kVariantBlock, kRate);

    Channels inputs(6, kVariantBlock);
    Channels outputs(2, kVariantBlock);
    const std::vector<std::vector<std::uint32_t>> expected = {{0, 1}, {0, 1, 2, 3, 4}, {0, 1, 2, 5}};
    for (std::uint32_t k = 0; k < 3; ++k)
    {
        variant.SetParameterValue(3 + kType, static_cast<float>(k));
        ASSERT_TRUE(RunModule(variant, fake::MakeContext(inputs, outputs, kVariantBlock)));
        std::vector<float*> pointers;
        for (const std::uint32_t input : expected[k])
            pointers.push_back(inputs[input]);
        const Recorder& alternative = k == 0 ? variant.Child<0>() : k == 1 ? variant.Child<1>() : variant.Child<2>();
        EXPECT_EQ(alternative.seenInputs, pointers) << k;
        EXPECT_EQ(alternative.seenOutputs, (std::vector<float*>{outputs[0], outputs[1]})) << k;
        EXPECT_EQ(variant.GetAlternativeInputCount(k), expected[k].size());
    }
}

TEST(ModuleVariant, AlternativesAfterTheFirstWithInputsOfItsOwnTakeTheirOwnBlocksNotTheFirstOnes)
{
    // The filter stage's layout: four shared inputs, six alternatives of
    // 7, 7, 5, 10, 5 and 8 inputs. Only the first with inputs of its own sees
    // the variant's inputs in their order; each later one reads its own block.
    using Six = ModuleVariant<4, 2, Recorder, Recorder, Recorder, Recorder, Recorder, Recorder>;
    Six variant("", std::forward_as_tuple("A", 7, 2), std::forward_as_tuple("B", 7, 2),
                std::forward_as_tuple("C", 5, 2), std::forward_as_tuple("D", 10, 2), std::forward_as_tuple("E", 5, 2),
                std::forward_as_tuple("F", 8, 2));
    ASSERT_EQ(variant.numInputs, 4u + 3u + 3u + 1u + 6u + 1u + 4u);
    variant.Prepare(kVariantBlock, kRate);

    Channels inputs(variant.numInputs, kVariantBlock);
    Channels outputs(2, kVariantBlock);
    const std::vector<std::vector<std::uint32_t>> expected = {
        {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 7, 8, 9},       {0, 1, 2, 3, 10}, {0, 1, 2, 3, 11, 12, 13, 14, 15, 16},
        {0, 1, 2, 3, 17},      {0, 1, 2, 3, 18, 19, 20, 21}};
    const auto seen = [&variant](std::uint32_t k) -> const std::vector<float*>& {
        switch (k)
        {
        case 0:
            return variant.Child<0>().seenInputs;
        case 1:
            return variant.Child<1>().seenInputs;
        case 2:
            return variant.Child<2>().seenInputs;
        case 3:
            return variant.Child<3>().seenInputs;
        case 4:
            return variant.Child<4>().seenInputs;
        default:
            return variant.Child<5>().seenInputs;
        }
    };
    for (std::uint32_t k = 0; k < expected.size(); ++k)
    {
        variant.SetParameterValue(variant.GetChildParameterCount() + kType, static_cast<float>(k));
        ASSERT_TRUE(RunModule(variant, fake::MakeContext(inputs, outputs, kVariantBlock)));
        std::vector<float*> pointers;
        for (const std::uint32_t input : expected[k])
            pointers.push_back(inputs[input]);
        EXPECT_EQ(seen(k), pointers) << k;
    }
}

TEST(ModuleVariant, ParameterIdsListTheAlternativesThenTheFiveSwitches)
{
    VariantLayout variant = MakeLayout("");
    EXPECT_EQ(variant.GetChildParameterCount(), 3u);
    EXPECT_EQ(variant.GetNumParameters(), 8u);
    const Strings names = {
        "A_a", "B_b1", "B_b2", "ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange"};
    for (std::uint32_t id = 0; id < names.size(); ++id)
    {
        EXPECT_EQ(fake::NameOf(variant, id), names[id]);
    }
    const ModuleParam& type = variant.GetOwnParam(kType);
    EXPECT_EQ(type.Kind(), ModuleParam::kStepped);
    EXPECT_FLOAT_EQ(type.High(), 2.0f);
    EXPECT_FLOAT_EQ(variant.GetOwnParam(kFade).High(), 1.0f);
    for (std::uint32_t own = 0; own < 5; ++own)
        EXPECT_TRUE(variant.GetConnections(own).empty());

    VariantLayout named = MakeLayout("FX1");
    EXPECT_EQ(fake::NameOf(named, 2), "FX1_B_b2");
    EXPECT_EQ(fake::NameOf(named, 3), "FX1_ModuleType");

    // An alternative's parameter is reached whether or not it runs.
    named.SetParameter(1, 0.7f);
    EXPECT_FLOAT_EQ(named.Child<1>().GetParameter(0), 0.7f);
    EXPECT_FLOAT_EQ(named.GetParameterValue(1), 0.7f);
}

TEST(ModuleVariant, AlternativesKeepTheirParametersAndStateWhileAnotherRuns)
{
    Pair variant("", std::forward_as_tuple("A", 2, 2, Strings{"a"}), std::forward_as_tuple("B", 3, 2, Strings{"b"}));
    variant.Prepare(kVariantBlock, kRate);
    Recorder& a = variant.Child<0>();
    Recorder& b = variant.Child<1>();
    a.level = 1.0f;
    b.level = 2.0f;
    VariantDriver<Pair> driver(variant);
    driver.Run(3);
    EXPECT_EQ(a.audioCalls, 3);
    EXPECT_EQ(b.controlCalls, 0);

    // B's parameter changes while A runs; B gets no passes meanwhile.
    variant.SetParameter(1, 0.6f);
    driver.Run(1);
    EXPECT_EQ(b.controlCalls, 0);
    EXPECT_EQ(b.changed[0], 1);

    variant.SetParameterValue(2 + kType, 1.0f);
    driver.Run(1);
    EXPECT_FLOAT_EQ(driver.samples.back(), 2.0f);
    EXPECT_EQ(b.changedAtControl, (std::vector<std::uint8_t>{1}));
    EXPECT_FLOAT_EQ(b.positionsAtControl[0], 0.6f);
    EXPECT_EQ(b.resetCalls, 2); // prepared, then restarted when selected
    EXPECT_FALSE(b.lastResetHard);
    EXPECT_EQ(a.audioCalls, 4); // A kept its state...
    EXPECT_FLOAT_EQ(a.GetParameter(0), 0.0f);
    EXPECT_EQ(a.resetCalls, 1); // ...and was not reset on the way out

    variant.SetParameterValue(2 + kType, 0.0f);
    driver.Run(1);
    EXPECT_FLOAT_EQ(driver.samples.back(), 1.0f);
    EXPECT_EQ(a.resetCalls, 2);
    EXPECT_EQ(a.audioCalls, 5);
}

struct FadeFixture : ::testing::Test
{
    FadeFixture()
        : variant("", std::forward_as_tuple("A", 2, 2), std::forward_as_tuple("B", 3, 2),
                  std::forward_as_tuple("C", 3, 2))
    {
        variant.Child<0>().level = 1.0f;
        variant.Child<1>().level = 2.0f;
        variant.Child<2>().level = 4.0f;
    }
    void Set(Own own, float value) { variant.SetParameterValue(kOwnBase + own, value); }
    /** With the type fade on: one block of A, then B asked for and `blocks`
        more run, then C asked for; the samples from there on. */
    VariantDriver<Triple> AskForCAfterFadingTowardsB(int blocks)
    {
        Set(kFade, 1.0f);
        variant.Prepare(kVariantBlock, kRate);
        VariantDriver<Triple> driver(variant);
        driver.Run(1);
        Set(kType, 1.0f);
        driver.Run(blocks);
        Set(kType, 2.0f);
        driver.samples.clear();
        return driver;
    }

    static constexpr std::uint32_t kOwnBase = 0;
    Triple variant;
};

TEST_F(FadeFixture, BypassCrossfadesOverFiftyMilliseconds)
{
    Set(kCopy, 1.0f);
    Set(kCrossfade, 1.0f);
    variant.Prepare(kVariantBlock, kRate);
    VariantDriver<Triple> driver(variant, 0.25f);
    driver.Run(2);
    EXPECT_FLOAT_EQ(driver.samples.back(), 1.0f);

    Set(kBypass, 1.0f);
    driver.samples.clear();
    driver.right.clear();
    const int callsBefore = variant.Child<0>().audioCalls;
    driver.Run(60); // 2880 samples
    // out = in + ramp × (alternative − in), the ramp falling by 1/2400 a sample.
    for (const int n : {0, 1, 599, 1199, 1800, 2398})
    {
        const float ramp = 1.0f - static_cast<float>(n + 1) / 2400.0f;
        EXPECT_NEAR(driver.samples[n], 0.25f + 0.75f * ramp, 2e-5f) << n;
        EXPECT_NEAR(driver.right[n], 0.25f + 0.75f * ramp, 2e-5f) << n;
    }
    // The crossfade lasts 50 ms: the bypass signal alone (to within float
    // rounding of the ramp) from sample 2399, exactly one sample later at most.
    std::size_t audible = 0;
    while (audible < driver.samples.size() && std::fabs(driver.samples[audible] - 0.25f) > 1e-5f)
        ++audible;
    EXPECT_EQ(audible, 2399u);
    std::size_t landed = audible;
    while (landed < driver.samples.size() && driver.samples[landed] != 0.25f)
        ++landed;
    EXPECT_LE(landed, 2400u);
    for (std::size_t n = landed; n < driver.samples.size(); ++n)
        ASSERT_EQ(driver.samples[n], 0.25f) << n;
    // The alternative ran through the crossfade and stopped once it landed.
    const int ranDuringFade = variant.Child<0>().audioCalls - callsBefore;
    EXPECT_GE(ranDuringFade, 50);
    EXPECT_LE(ranDuringFade, 51);

    // Back out of the bypass: the alternative restarts and fades in.
    const int resetsBefore = variant.Child<0>().resetCalls;
    Set(kBypass, 0.0f);
    driver.samples.clear();
    driver.Run(51);
    EXPECT_EQ(variant.Child<0>().resetCalls, resetsBefore + 1);
    for (const int n : {0, 1199, 2398})
        EXPECT_NEAR(driver.samples[n], 0.25f + 0.75f * static_cast<float>(n + 1) / 2400.0f, 2e-5f) << n;
    EXPECT_NEAR(driver.samples[2399], 1.0f, 1e-5f);
    EXPECT_EQ(driver.samples.back(), 1.0f);
}

TEST_F(FadeFixture, CrossfadeIsCorrectForBlocksLongerThanPrepared)
{
    Set(kCopy, 1.0f);
    Set(kCrossfade, 1.0f);
    variant.Prepare(8, kRate); // ramps for 8 frames; blocks of 48 arrive
    VariantDriver<Triple> driver(variant, 0.25f);
    Set(kBypass, 1.0f);
    driver.Run(51);
    for (const int n : {0, 47, 48, 1199, 2398})
        EXPECT_NEAR(driver.samples[n], 0.25f + 0.75f * (1.0f - static_cast<float>(n + 1) / 2400.0f), 2e-5f) << n;
    EXPECT_EQ(driver.samples[2400], 0.25f);
}

TEST_F(FadeFixture, TypeChangeFadesOutThenInOverTwentyFiveMillisecondsEach)
{
    Set(kFade, 1.0f);
    variant.Prepare(kVariantBlock, kRate);
    VariantDriver<Triple> driver(variant);
    driver.Run(1);
    ASSERT_FLOAT_EQ(driver.samples.back(), 1.0f);

    Set(kType, 1.0f);
    driver.samples.clear();
    driver.Run(60);
    EXPECT_EQ(variant.Child<1>().resetCalls, 2); // restarted in the control pass of the change

    // Fade-out of A over 1200 samples (25 blocks of 48).
    for (const int n : {0, 599, 1198})
        EXPECT_NEAR(driver.samples[n], 1.0f - static_cast<float>(n + 1) / 1200.0f, 2e-5f) << n;
    EXPECT_EQ(driver.samples[1199], 0.0f);
    // B comes in at the next block boundary, rising over 1200 samples.
    for (const int n : {0, 599, 1198})
        EXPECT_NEAR(driver.samples[1200 + n], 2.0f * static_cast<float>(n + 1) / 1200.0f, 4e-5f) << n;
    EXPECT_EQ(driver.samples[2399], 2.0f);
    EXPECT_EQ(driver.samples.back(), 2.0f);
    EXPECT_EQ(variant.Child<0>().audioCalls, 1 + 25);
    EXPECT_EQ(variant.Child<1>().audioCalls, 60 - 25);
    EXPECT_EQ(variant.GetSwitcher().GetActiveIndex(), 1u);
}

TEST_F(FadeFixture, ATypeChosenDuringTheFadeOutIsTheOneThatComesIn)
{
    VariantDriver<Triple> driver = AskForCAfterFadingTowardsB(10);
    driver.Run(30);
    EXPECT_EQ(variant.Child<2>().resetCalls, 2);
    EXPECT_EQ(variant.Child<1>().audioCalls, 0);
    // The fade kept falling: A reaches 0 after 25 blocks in all.
    EXPECT_EQ(driver.samples[15 * kVariantBlock - 1], 0.0f);
    EXPECT_NEAR(driver.samples[15 * kVariantBlock], 4.0f / 1200.0f, 1e-5f);
}

TEST_F(FadeFixture, ATypeChosenRightAfterAFadeOutEndedComesInRising)
{
    // A's fade-out ends with block 25, which brings B in at level 0; C is
    // chosen before B's first block: C rises from silence, B never plays.
    VariantDriver<Triple> driver = AskForCAfterFadingTowardsB(25);
    ASSERT_EQ(variant.GetSwitcher().GetActiveIndex(), 1u);
    ASSERT_EQ(variant.GetSwitcher().GetTypeFade().mCurrent, 0.0f);
    driver.Run(30);
    EXPECT_EQ(variant.GetSwitcher().GetActiveIndex(), 2u);
    EXPECT_EQ(variant.Child<1>().audioCalls, 0);
    for (const int n : {0, 599, 1198})
        EXPECT_NEAR(driver.samples[n], 4.0f * static_cast<float>(n + 1) / 1200.0f, 4e-5f) << n;
    EXPECT_EQ(driver.samples.back(), 4.0f);
}

TEST_F(FadeFixture, WithoutTheFadeATypeChangeTakesEffectInTheSameBlock)
{
    variant.Prepare(kVariantBlock, kRate);
    VariantDriver<Triple> driver(variant);
    driver.Run(1);
    Set(kType, 2.0f);
    driver.Run(1);
    EXPECT_EQ(driver.samples.back(), 4.0f);
    EXPECT_EQ(driver.samples[kVariantBlock], 4.0f);
    EXPECT_EQ(variant.Child<2>().resetCalls, 2);

    // Switching the fade off completes a pending switch at once.
    Set(kFade, 1.0f);
    driver.Run(1);
    Set(kType, 0.0f);
    driver.Run(2);
    EXPECT_EQ(variant.GetSwitcher().GetActiveIndex(), 2u);
    Set(kFade, 0.0f);
    driver.samples.clear();
    driver.Run(1);
    EXPECT_EQ(driver.samples.front(), 1.0f);
    EXPECT_EQ(variant.GetSwitcher().GetActiveIndex(), 0u);
}

TEST_F(FadeFixture, ASwitchChangedAloneAfterQuietBlocksActsInTheNextBlock)
{
    // Copy on bypass and the crossfade on, A playing (level 1 on inputs of
    // 0.25); each step changes one switch after blocks that changed none.
    Set(kCopy, 1.0f);
    Set(kCrossfade, 1.0f);
    variant.Prepare(kVariantBlock, kRate);
    VariantDriver<Triple> driver(variant, 0.25f);
    driver.Run(10);
    ASSERT_EQ(driver.samples.back(), 1.0f);

    struct Step
    {
        const char* name;
        Own own;
        float value;
        /** The first and the last sample of the next block. */
        float first;
        float last;
    };
    const Step steps[] = {
        // The crossfade starts: out = in + ramp (alternative - in).
        {"bypass on", kBypass, 1.0f, 0.25f + 0.75f * (1.0f - 1.0f / 2400.0f), 0.25f + 0.75f * (1.0f - 48.0f / 2400.0f)},
        // Switched off 16 blocks into the 50-block crossfade: the bypass copy
        // at once.
        {"crossfade off", kCrossfade, 0.0f, 0.25f, 0.25f},
        {"bypass off", kBypass, 0.0f, 1.0f, 1.0f},
        {"type C", kType, 2.0f, 4.0f, 4.0f},
        {"fade on", kFade, 1.0f, 4.0f, 4.0f},
        // C fades out over 1200 samples.
        {"type A", kType, 0.0f, 4.0f * (1.0f - 1.0f / 1200.0f), 4.0f * (1.0f - 48.0f / 1200.0f)},
        // Switched off 16 blocks into that fade-out: A at full level at once.
        {"fade off", kFade, 0.0f, 1.0f, 1.0f},
    };
    for (const Step& step : steps)
    {
        driver.Run(5);
        Set(step.own, step.value);
        driver.samples.clear();
        driver.Run(1);
        EXPECT_NEAR(driver.samples.front(), step.first, 2e-5f) << step.name;
        EXPECT_NEAR(driver.samples.back(), step.last, 2e-5f) << step.name;
        driver.Run(10);
    }
    // The switch is complete: A stays at full level.
    EXPECT_EQ(variant.GetSwitcher().GetActiveIndex(), 0u);
    EXPECT_FALSE(variant.GetSwitcher().TypeMoving());
    EXPECT_EQ(driver.samples.back(), 1.0f);
}

TEST_F(FadeFixture, BypassWithoutCrossfadeCopiesOrSilencesAtOnce)
{
    variant.Prepare(kVariantBlock, kRate);
    VariantDriver<Triple> driver(variant, 0.25f);
    driver.Run(1);
    const int calls = variant.Child<0>().audioCalls;

    Set(kCopy, 1.0f);
    Set(kBypass, 1.0f);
    driver.Run(1);
    EXPECT_EQ(driver.samples[kVariantBlock], 0.25f);
    EXPECT_EQ(driver.right.back(), 0.25f);
    EXPECT_EQ(variant.Child<0>().audioCalls, calls);

    Set(kCopy, 0.0f);
    driver.Run(1);
    EXPECT_EQ(driver.samples[2 * kVariantBlock], 0.0f);
    EXPECT_EQ(driver.right.back(), 0.0f);
    EXPECT_TRUE(driver.results.back());
}

TEST_F(FadeFixture, ResetRestartsOnlyTheAlternativeInEffect)
{
    variant.Prepare(kVariantBlock, kRate);
    Set(kType, 1.0f);
    VariantDriver<Triple> driver(variant);
    driver.Run(1);
    const int a = variant.Child<0>().resetCalls;
    const int b = variant.Child<1>().resetCalls;
    const int c = variant.Child<2>().resetCalls;
    variant.Reset(true);
    EXPECT_EQ(variant.Child<0>().resetCalls, a);
    EXPECT_EQ(variant.Child<1>().resetCalls, b + 1);
    EXPECT_TRUE(variant.Child<1>().lastResetHard);
    EXPECT_EQ(variant.Child<2>().resetCalls, c);
    EXPECT_TRUE(variant.IsOwnChanged(kType) && variant.IsOwnChanged(kFade));
    EXPECT_TRUE(variant.resetPending);

    // The first control pass after a reset restarts nothing more.
    driver.Run(1);
    EXPECT_EQ(variant.Child<1>().resetCalls, b + 1);
}

TEST_F(FadeFixture, NothingRunsForAShortContextOrAMissingAlternative)
{
    variant.Prepare(kVariantBlock, kRate);
    Channels inputs(2, kVariantBlock, 0.5f);
    Channels outputs(2, kVariantBlock, -3.0f);
    ProcessContext context = fake::MakeContext(inputs, outputs, kVariantBlock);
    variant.ControlPass(context);
    EXPECT_FALSE(variant.AudioPass(context)); // 2 inputs, the variant has 3
    EXPECT_EQ(outputs[0][0], -3.0f);
    EXPECT_EQ(variant.Child<0>().controlCalls, 0);

    Set(kType, 7.0f);
    VariantDriver<Triple> driver(variant);
    driver.Run(1);
    EXPECT_FALSE(driver.results.back());
    EXPECT_EQ(driver.samples.front(), -7.0f);
}

TEST(ModuleVariant, RampsAreSizedForTheBlockAndShrinkAgain)
{
    Pair variant("", std::forward_as_tuple("A", 2, 2), std::forward_as_tuple("B", 2, 2));
    variant.Prepare(48, kRate);
    EXPECT_EQ(variant.GetSwitcher().GetRampCapacity(), 96u);
    variant.Prepare(5, kRate);
    EXPECT_EQ(variant.GetSwitcher().GetRampCapacity(), 16u);
    EXPECT_EQ(variant.GetSwitcher().GetMaxBlock(), 5u);
    EXPECT_FLOAT_EQ(variant.GetSwitcher().GetBypassFade().mRate, 1.0f / 2400.0f);
    EXPECT_FLOAT_EQ(variant.GetSwitcher().GetTypeFade().mRate, 1.0f / 1200.0f);
}

TEST(ModuleVariant, TypeIndexTruncatesAndRefusesNegativeValues)
{
    EXPECT_EQ(VariantSwitcher::TypeIndexOf(2.9f), 2u);
    EXPECT_EQ(VariantSwitcher::TypeIndexOf(0.0f), 0u);
    EXPECT_EQ(VariantSwitcher::TypeIndexOf(-1.0f), VariantSwitcher::kNone);
    EXPECT_EQ(VariantSwitcher::TypeIndexOf(std::nanf("")), VariantSwitcher::kNone);
    EXPECT_TRUE(VariantSwitcher::IsOn(0.51f));
    EXPECT_FALSE(VariantSwitcher::IsOn(0.5f));
}

using EffectSlot = ModuleVariant<3, 2, EmptyModule, Recorder>;

TEST(ModuleVariant, EmptyAlternativeLeavesTheSignalUnchanged)
{
    EffectSlot slot("Insert1", std::forward_as_tuple(), std::forward_as_tuple("Chorus", 5, 2, Strings{"Rate"}));
    EXPECT_EQ(slot.numInputs, 5u);
    EXPECT_EQ(slot.GetChildParameterCount(), 2u);
    EXPECT_EQ(fake::NameOf(slot, 0), "Insert1_EmptyModule_Dummy");

    slot.Prepare(kVariantBlock, kRate);
    Channels inputs(5, kVariantBlock, 0.0f);
    for (std::uint32_t i = 0; i < kVariantBlock; ++i)
    {
        inputs[0][i] = static_cast<float>(i);
        inputs[1][i] = -static_cast<float>(i);
    }
    Channels outputs(2, kVariantBlock, 9.0f);
    EXPECT_TRUE(RunModule(slot, fake::MakeContext(inputs, outputs, kVariantBlock)));
    for (std::uint32_t i = 0; i < kVariantBlock; ++i)
    {
        EXPECT_EQ(outputs[0][i], static_cast<float>(i));
        EXPECT_EQ(outputs[1][i], -static_cast<float>(i));
    }
}
} // namespace
