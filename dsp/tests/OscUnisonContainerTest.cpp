// The unison container: one parameter space for the unison's eight
// parameters and the oscillator's own, routing of positions, changed flags,
// re-configuration with connections, names, and preparation of both halves.

#include "oscillators/OscUnisonContainer.h"

#include "../../basictools/tests/LogLinesCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quilvane::dsp::OscUnisonContainer;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::Unison;

namespace
{
/** The smallest oscillator on the container: it records what reached it. */
class TestOsc : public OscUnisonContainer
{
public:
    TestOsc() : OscUnisonContainer("Osc", 5, 2, {"Gain", "Pitch", "Shape"}, 8) {}

    void PrepareImpl(std::uint32_t maxFrames, float) override { preparedFrames = maxFrames; }
    void ResetImpl(bool hard) override { resets.push_back(hard); }
    bool ControlPass(const ProcessContext&) override { return true; }
    bool AudioPass(const ProcessContext&) override { return true; }

    std::uint32_t preparedFrames = 0;
    std::vector<bool> resets;
};

void ClearAll(TestOsc& osc)
{
    osc.ClearChanged(false);
    osc.GetUnison().ClearChanged(false);
}
} // namespace

TEST(OscUnisonContainer, UnisonParametersComeFirstThenTheOwnOnes)
{
    TestOsc osc;
    ASSERT_EQ(osc.GetNumParameters(), 11u);
    const std::vector<std::string> expected = {
        "Osc_Unison_Mode",  "Osc_Unison_Voices", "Osc_Unison_Detune", "Osc_Unison_Stereo",
        "Osc_Unison_Chord", "Osc_Unison_Mix",    "Osc_Unison_On",     "Osc_Unison_PhaseControl",
        "Osc_Gain",         "Osc_Pitch",         "Osc_Shape"};
    for (std::uint32_t i = 0; i < expected.size(); ++i)
    {
        std::string name;
        osc.GetParameterName(i, name);
        EXPECT_EQ(name, expected[i]) << "position " << i;
    }
    // The unison is built for the voice count and switched on.
    EXPECT_EQ(osc.GetUnison().maxVoices, 8u);
    EXPECT_FLOAT_EQ(osc.GetParameter(Unison::kOn), 1.0f);
}

TEST(OscUnisonContainer, PositionsReachOnlyTheirOwnSideAndBeyondTheTableNothing)
{
    TestOsc osc;
    ClearAll(osc);

    // A unison position changes the unison's parameter and flags only.
    osc.SetParameter(Unison::kStereo, 0.75f);
    EXPECT_FLOAT_EQ(osc.GetUnison().params[Unison::kStereo].GetNormalized(), 0.75f);
    EXPECT_TRUE(osc.GetUnison().changed[Unison::kStereo]);
    EXPECT_FALSE(osc.IsAnyOwnChanged());
    ClearAll(osc);

    // An own position changes the own parameter and flags only.
    osc.SetParameter(OscUnisonContainer::OwnPosition(1), 0.25f);
    EXPECT_FLOAT_EQ(osc.GetParameter(9), 0.25f);
    EXPECT_TRUE(osc.IsOwnChanged(1));
    EXPECT_FALSE(osc.IsOwnChanged(0));
    EXPECT_FALSE(osc.GetUnison().anyChanged);
    ClearAll(osc);

    // Beyond the own table: nothing at all, and reading answers 0.
    EXPECT_TRUE(osc.SetParameter(11, 0.5f));
    EXPECT_TRUE(osc.SetParameterValue(40, 0.5f));
    EXPECT_FALSE(osc.IsAnyOwnChanged());
    EXPECT_FALSE(osc.GetUnison().anyChanged);
    EXPECT_FLOAT_EQ(osc.GetParameter(11), 0.0f);
}

TEST(OscUnisonContainer, NameBeyondTheTableIsLoggedAndLeavesTheTextAlone)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);
    TestOsc osc;
    std::string name = "kept";
    osc.GetParameterName(12, name);
    EXPECT_EQ(name, "kept");
    const auto lines = capture.LinesWith("ModuleContainer::GetParameterName: paramId 12 out of bounds. ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Accessing 5 additional parameters but only 3 ModuleParam are initialized"),
              std::string::npos)
        << lines[0];
}

TEST(OscUnisonContainer, SteppedAndMappedReconfigurationFollowsConnectionsDepthFirst)
{
    TestOsc osc;
    // Gain drives Pitch, which drives the unison's Chord.
    ASSERT_TRUE(osc.AddConnection(0, OscUnisonContainer::OwnPosition(1)));
    ASSERT_TRUE(osc.AddConnection(1, Unison::kChord));
    ASSERT_FALSE(osc.AddConnection(1, OscUnisonContainer::OwnPosition(0))) << "a circle is refused";
    ClearAll(osc);

    osc.SetParamStepped(OscUnisonContainer::OwnPosition(0), 5, 2.0f, 1.0f);
    for (std::uint32_t own : {0u, 1u})
    {
        auto& p = osc.GetOwnParam(own);
        EXPECT_EQ(p.Kind(), Quilvane::dsp::ModuleParam::kStepped);
        EXPECT_FLOAT_EQ(p.Low(), 2.0f);
        EXPECT_FLOAT_EQ(p.High(), 6.0f);
        EXPECT_FLOAT_EQ(p.GetValue(), 2.0f);
        EXPECT_TRUE(osc.IsOwnChanged(own));
    }
    EXPECT_FLOAT_EQ(osc.GetUnison().params[Unison::kChord].High(), 6.0f);
    EXPECT_TRUE(osc.GetUnison().changed[Unison::kChord]);
    EXPECT_FALSE(osc.IsOwnChanged(2));
    ClearAll(osc);

    // A mapped form on a unison position stays in the unison.
    osc.SetParamMapping(Unison::kDetune, 4, false, 0.0f, 100.0f, 4.39f, 0.5f);
    EXPECT_FLOAT_EQ(osc.GetUnison().params[Unison::kDetune].High(), 100.0f);
    EXPECT_FALSE(osc.IsAnyOwnChanged());
    osc.SetParameter(Unison::kDetune, 1.0f);
    EXPECT_NEAR(osc.GetParameterValue(Unison::kDetune), 100.0f, 1e-3f);

    // Positions pass on to the connected parameters.
    osc.SetParameter(OscUnisonContainer::OwnPosition(0), 0.5f);
    EXPECT_FLOAT_EQ(osc.GetParameter(OscUnisonContainer::OwnPosition(1)), 0.5f);
    EXPECT_FLOAT_EQ(osc.GetParameter(Unison::kChord), 0.5f);
}

TEST(OscUnisonContainer, PrepareAndResetReachTheUnisonAndTheOscillator)
{
    TestOsc osc;
    ClearAll(osc);
    osc.Prepare(128, 48000.0f);
    EXPECT_EQ(osc.preparedFrames, 128u);
    ASSERT_EQ(osc.resets, std::vector<bool>{true});
    EXPECT_TRUE(osc.resetPending);
    for (std::uint32_t own = 0; own < 3; ++own)
        EXPECT_TRUE(osc.IsOwnChanged(own));
    EXPECT_TRUE(osc.GetUnison().anyChanged);
    ASSERT_NE(osc.UnisonLeftGains(0), nullptr);
    EXPECT_EQ(osc.UnisonVoiceCount(), 1u);

    ClearAll(osc);
    osc.resetPending = false;
    osc.Reset(false);
    EXPECT_EQ(osc.resets.back(), false);
    EXPECT_TRUE(osc.resetPending);
    EXPECT_FALSE(osc.IsAnyOwnChanged()) << "a soft reset leaves the parameters alone";
    osc.Reset(true);
    EXPECT_TRUE(osc.IsAnyOwnChanged());
}
