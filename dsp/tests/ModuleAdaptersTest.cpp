// The adapters that change what a module exposes: ignored inputs, a subset
// of inputs and outputs, the empty stereo module, the output killer and
// the output amplitude.

#include "FakeModules.h"

#include "framework/EmptyModule.h"
#include "framework/IOSubset.h"
#include "framework/IgnoreInputs.h"
#include "framework/OutputKiller.h"
#include "framework/WithAmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fake::Channels;
using fake::Recorder;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::RunModule;
using Quilvane::engine::EmptyModule;
using Quilvane::engine::IgnoreInputs;
using Quilvane::engine::IOSubset;
using Quilvane::Processor::OutputKiller;
using Quilvane::Processor::WithAmp;

namespace
{
using Strings = std::vector<std::string>;
constexpr std::uint32_t kFrames = 8;

TEST(IgnoreInputs, TheListedInputsAreLeftOutAndTheRestKeepTheirOrder)
{
    IgnoreInputs<Recorder, 2, 3> comb("Comb", 8, 2, Strings{"Feedback"});
    EXPECT_EQ(comb.numInputs, 10u);
    EXPECT_EQ(comb.numOutputs, 2u);
    comb.Prepare(kFrames, 48000.0f);

    Channels inputs(10, kFrames);
    Channels outputs(2, kFrames);
    ASSERT_TRUE(RunModule(comb, fake::MakeContext(inputs, outputs, kFrames)));
    std::vector<float*> expected = {inputs[0], inputs[1]};
    for (std::uint32_t i = 4; i < 10; ++i)
        expected.push_back(inputs[i]);
    EXPECT_EQ(comb.seenInputs, expected);

    // A shorter context shrinks by what it actually holds of the list.
    Channels three(3, kFrames);
    ASSERT_TRUE(RunModule(comb, fake::MakeContext(three, outputs, kFrames)));
    EXPECT_EQ(comb.seenInputs, (std::vector<float*>{three[0], three[1]}));

    // Everything else is the module's own.
    EXPECT_EQ(fake::NameOf(comb, 0), "Comb_Feedback");
}

TEST(IOSubset, TheModuleSeesTheFirstInputsAndNullForTheOutputsItIsNotGiven)
{
    IOSubset<Recorder, 10, 2> crusher("BitCrusher", 10, 4);
    EXPECT_EQ(crusher.numInputs, 10u);
    EXPECT_EQ(crusher.numOutputs, 2u);
    crusher.Prepare(kFrames, 48000.0f);

    Channels inputs(10, kFrames);
    Channels outputs(2, kFrames, -1.0f);
    ASSERT_TRUE(RunModule(crusher, fake::MakeContext(inputs, outputs, kFrames)));
    EXPECT_EQ(crusher.seenInputs.size(), 10u);
    EXPECT_EQ(crusher.seenInputs[9], inputs[9]);
    EXPECT_EQ(crusher.seenOutputs, (std::vector<float*>{outputs[0], outputs[1], nullptr, nullptr}));
    EXPECT_FLOAT_EQ(outputs[1][0], 1.0f);

    // A context with one output: the second is null too.
    Channels one(1, kFrames);
    ASSERT_TRUE(RunModule(crusher, fake::MakeContext(inputs, one, kFrames)));
    EXPECT_EQ(crusher.seenOutputs, (std::vector<float*>{one[0], nullptr, nullptr, nullptr}));
}

TEST(IOSubset, AdaptersNest)
{
    IOSubset<IgnoreInputs<Recorder, 2>, 6, 2> dist("MultiDist", 5, 4);
    EXPECT_EQ(dist.numInputs, 6u);
    dist.Prepare(kFrames, 48000.0f);
    Channels inputs(6, kFrames);
    Channels outputs(2, kFrames);
    ASSERT_TRUE(RunModule(dist, fake::MakeContext(inputs, outputs, kFrames)));
    EXPECT_EQ(dist.seenInputs, (std::vector<float*>{inputs[0], inputs[1], inputs[3], inputs[4], inputs[5]}));
    EXPECT_EQ(dist.seenOutputs.size(), 4u);
}

TEST(EmptyModule, CopiesTheStereoInputAndHasOneUnreadParameter)
{
    EmptyModule empty;
    EXPECT_EQ(empty.name, "EmptyModule");
    EXPECT_EQ(empty.numInputs, 2u);
    EXPECT_EQ(empty.numOutputs, 2u);
    ASSERT_EQ(empty.GetNumParameters(), 1u);
    EXPECT_EQ(empty.params[0].name, "Dummy");

    empty.Prepare(kFrames, 48000.0f);
    Channels inputs(2, kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i)
    {
        inputs[0][i] = 0.5f + static_cast<float>(i);
        inputs[1][i] = -0.5f - static_cast<float>(i);
    }
    Channels outputs(2, kFrames, 3.0f);
    ASSERT_TRUE(RunModule(empty, fake::MakeContext(inputs, outputs, kFrames)));
    for (std::uint32_t i = 0; i < kFrames; ++i)
    {
        EXPECT_EQ(outputs[0][i], inputs[0][i]);
        EXPECT_EQ(outputs[1][i], inputs[1][i]);
    }

    // In place, the buffers are left alone.
    ProcessContext inPlace = fake::MakeContext(inputs, inputs, kFrames);
    EXPECT_TRUE(empty.AudioPass(inPlace));
    EXPECT_EQ(inputs[0][3], 3.5f);
}

/** A three-output engine with a parameter, as the oscillators are. */
class AdaptersEngine : public Recorder
{
public:
    AdaptersEngine() : Recorder("", 5, 3, Strings{"Freq", "Shape"}) {}
};

TEST(OutputKiller, ScratchHoldsTheBlockRoundedUpToFour)
{
    OutputKiller<AdaptersEngine> killer;
    const std::vector<std::pair<std::uint32_t, std::size_t>> cases = {{1, 4}, {5, 8}, {64, 64}, {0, 0}};
    for (const auto& [frames, size] : cases)
    {
        killer.Prepare(frames, 48000.0f);
        EXPECT_EQ(killer.mScratchOutput.size(), size) << frames;
        EXPECT_EQ(killer.mScratchData, size ? killer.mScratchOutput.data() : nullptr);
        if (size)
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(killer.mScratchData) % 16, 0u);
        }
    }
    killer.Prepare(256, 48000.0f);
    killer.Prepare(8, 48000.0f);
    EXPECT_EQ(killer.mScratchOutput.capacity(), 8u); // the spare memory is released
    killer.mScratchOutput[7] = 5.0f;
    killer.Prepare(16, 48000.0f);
    EXPECT_EQ(killer.mScratchOutput[7], 0.0f);
}

TEST(OutputKiller, TheEngineRendersItsThirdOutputIntoScratch)
{
    OutputKiller<AdaptersEngine> killer;
    EXPECT_EQ(killer.numInputs, 5u);
    EXPECT_EQ(killer.numOutputs, 2u);
    killer.Prepare(kFrames, 48000.0f);
    Channels inputs(5, kFrames);
    Channels outputs(2, kFrames, -1.0f);
    ASSERT_TRUE(RunModule(killer, fake::MakeContext(inputs, outputs, kFrames)));
    EXPECT_EQ(killer.Engine().seenOutputs, (std::vector<float*>{outputs[0], outputs[1], killer.mScratchData}));
    EXPECT_EQ(killer.Engine().controlCalls, 1);
    EXPECT_FALSE(killer.Engine().resetPending);
    EXPECT_EQ(outputs[1][kFrames - 1], 1.0f);
    EXPECT_EQ(killer.mScratchOutput[0], 1.0f);

    // Parameters are the engine's, same indices, same names.
    EXPECT_EQ(killer.GetNumParameters(), 2u);
    EXPECT_EQ(fake::NameOf(killer, 1), "Shape");
    killer.SetParameter(1, 0.4f);
    EXPECT_FLOAT_EQ(killer.Engine().GetParameter(1), 0.4f);
}

TEST(OutputKiller, AnEngineThatDoesNotRunLeavesTheOutputs)
{
    OutputKiller<AdaptersEngine> killer;
    killer.Prepare(kFrames, 48000.0f);
    Channels outputs(2, kFrames, -1.0f);

    killer.Engine().controlAnswer = false;
    Channels inputs(5, kFrames);
    EXPECT_FALSE(killer.AudioPass(fake::MakeContext(inputs, outputs, kFrames)));
    EXPECT_EQ(outputs[0][0], -1.0f);
    EXPECT_TRUE(killer.Engine().resetPending);

    killer.Engine().controlAnswer = true;
    Channels tooMany(6, kFrames);
    EXPECT_FALSE(killer.AudioPass(fake::MakeContext(tooMany, outputs, kFrames)));
    EXPECT_EQ(killer.Engine().audioCalls, 0);

    // A block longer than the scratch buffer is not rendered.
    Channels longIn(5, 16);
    Channels longOut(2, 16, -1.0f);
    EXPECT_FALSE(killer.AudioPass(fake::MakeContext(longIn, longOut, 16)));
    EXPECT_EQ(killer.Engine().audioCalls, 0);
}

/** A one-output source of 3 inputs writing a value per block. */
class Source : public Recorder
{
public:
    Source() : Recorder("", 3, 1, Strings{"Rate", "Bits"}) {}
};

struct AmpFixture : ::testing::Test
{
    AmpFixture() : random("Random1_Turing"), inputs(4, kFrames, 0.0f), outputs(1, kFrames, 0.0f)
    {
        random.Source().level = 0.8f;
        random.Prepare(kFrames, 48000.0f);
    }
    float Run()
    {
        EXPECT_TRUE(RunModule(random, fake::MakeContext(inputs, outputs, kFrames)));
        return outputs[0][0];
    }
    WithAmp<Source> random;
    Channels inputs;
    Channels outputs;
};

TEST_F(AmpFixture, AmpScalesTheFirstOutputValue)
{
    EXPECT_EQ(random.numInputs, 4u);
    EXPECT_EQ(random.numOutputs, 1u);
    EXPECT_FLOAT_EQ(Run(), 0.0f); // "Amp" starts at 0
    EXPECT_EQ(random.Source().seenInputs.size(), 3u);

    random.SetParameter(2, 1.0f);
    EXPECT_FLOAT_EQ(Run(), 0.8f);

    random.SetParameter(2, 0.5f);
    EXPECT_FLOAT_EQ(Run(), 0.4f);
    EXPECT_FLOAT_EQ(outputs[0][1], 0.8f); // only the first value is scaled

    inputs.Fill(0.75f);
    inputs.SetMarker(3, Quilvane::dsp::kLiveMarker);
    EXPECT_FLOAT_EQ(Run(), 0.8f); // 0.5 + 0.75, clamped to 1
}

TEST_F(AmpFixture, NamesAndIndicesFollowTheContainerRules)
{
    EXPECT_EQ(fake::NameOf(random, 2), "Random1_Turing_Amp");
    EXPECT_EQ(fake::NameOf(random, 0), "Random1_Turing_Rate");

    fake::LogCatcher log({"audio_engine"});
    EXPECT_TRUE(fake::NameOf(random, 4).empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Accessing 3 additional parameters but only 1 ModuleParam"), std::string::npos);
}

TEST_F(AmpFixture, ASourceGivenTooManyOutputsDoesNotRun)
{
    random.SetParameter(2, 1.0f);
    Channels two(2, kFrames, 0.5f);
    EXPECT_TRUE(random.AudioPass(fake::MakeContext(inputs, two, kFrames)));
    EXPECT_EQ(random.Source().controlCalls, 1);
    EXPECT_EQ(random.Source().audioCalls, 0);
    EXPECT_TRUE(random.Source().resetPending);
    EXPECT_FLOAT_EQ(two[0][0], 0.5f); // scaled by "Amp" at 1 all the same
}
} // namespace
