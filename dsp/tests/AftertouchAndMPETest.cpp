// Aftertouch and MPE expression: which voice receives which pressure,
// brightness and pitch offset, block by block.

#include "voices/IAftertouchAndMPEManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using Quilvane::engine::IAftertouchAndMPEManager;
using Quilvane::engine::VoiceIndexList;

namespace
{
/** Writes each routed value into a journal ("pressure 3 0.50"). Which voices
    play which note is set by the test. */
class ExpressionOwner : public IAftertouchAndMPEManager<16>
{
public:
    void SetPressureShared(bool shared) override { Log("shared " + std::to_string(shared ? 1 : 0)); }
    void CollectVoicesForNote(std::uint8_t note, std::uint8_t channel, VoiceIndexList& voices) override
    {
        for (int voice : playing[{note, channel}])
            voices.Append(static_cast<std::uint32_t>(voice));
    }
    void SetVoicePressure(std::uint32_t voice, float value) override
    {
        Log("pressure " + std::to_string(voice) + " " + Format(value));
    }
    void SetGlobalPressure(float value) override { Log("global " + Format(value)); }
    void SetVoiceBrightness(std::uint32_t voice, float value) override
    {
        Log("brightness " + std::to_string(voice) + " " + Format(value));
    }

    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(journal);
        return lines;
    }

    void Advance(const std::vector<std::uint8_t>& active) { AdvanceBlock(active.data(), active.size()); }

    std::map<std::pair<int, int>, std::vector<int>> playing;
    std::vector<std::string> journal;

private:
    static std::string Format(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return text;
    }
    void Log(std::string line) { journal.push_back(std::move(line)); }
};

using Lines = std::vector<std::string>;
using NoteExpression = ExpressionOwner::NoteExpression;

// 48 kHz in blocks of 480: a 0.04 s ramp takes four blocks.
class Expression : public ::testing::Test
{
protected:
    void SetUp() override { owner.PrepareExpression(480, 48000.0f); }
    ExpressionOwner owner;
};
} // namespace

TEST_F(Expression, ChannelPressureRampsTheSharedSourceInFourBlocks)
{
    owner.OnVoiceStart(0, 0, false, {});
    owner.Take();
    owner.OnChannelPressure(0.8f);
    EXPECT_EQ(owner.Take(), Lines{"shared 1"});
    EXPECT_TRUE(owner.IsChannelPressureMode());
    const char* expected[] = {"global 0.20", "global 0.40", "global 0.60", "global 0.80"};
    for (const char* line : expected)
    {
        owner.Advance({0});
        EXPECT_EQ(owner.Take(), Lines{line});
    }
    owner.Advance({0});
    EXPECT_TRUE(owner.Take().empty()) << "at rest: no more calls";

    // A new voice in channel-pressure mode starts at 0 and gets the shared value.
    owner.OnVoiceStart(1, 0, false, {});
    EXPECT_EQ(owner.Take(), (Lines{"pressure 1 0.00", "global 0.80"}));
}

TEST_F(Expression, PolyphonicPressureAfterChannelPressureRampsOnlyThatKeysVoices)
{
    for (std::uint32_t voice = 0; voice < 3; ++voice)
        owner.OnVoiceStart(voice, 0, false, {});
    owner.OnChannelPressure(0.5f);
    owner.Advance({0, 1, 2});
    owner.Take();

    owner.playing[{64, 0}] = {1};
    owner.playing[{64, 1}] = {2}; // same key, other channel
    owner.OnPolyPressure(64, 0, 127);
    EXPECT_EQ(owner.Take(), Lines{"shared 0"});
    EXPECT_FALSE(owner.IsChannelPressureMode());
    owner.Advance({0, 1, 2});
    // Voice 1 ramps towards 1.0; the channel pressure still moves but no
    // longer drives the shared source.
    EXPECT_EQ(owner.Take(), Lines{"pressure 1 0.25"});
    for (int block = 0; block < 3; ++block)
        owner.Advance({0, 1, 2});
    EXPECT_EQ(owner.Take(), (Lines{"pressure 1 0.50", "pressure 1 0.75", "pressure 1 1.00"}));
}

TEST_F(Expression, NormalModePitchOffsetIsTheGlobalBendForEveryActiveVoice)
{
    owner.OnPitchBend(2.0f);
    owner.Advance({3, 5});
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(3), 0.5f);
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(5), 0.5f);
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(4), 0.0f) << "not active";
    for (int block = 0; block < 5; ++block)
        owner.Advance({3, 5});
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(5), 2.0f);
}

TEST_F(Expression, MpeVoiceStartTakesItsChannelsValuesClamped)
{
    EXPECT_TRUE(owner.SetMpeEnabled(true));
    EXPECT_EQ(owner.Take(), Lines{"shared 0"});
    NoteExpression expression;
    expression.pitchBend = 0.5f;
    expression.pitchBendRange = 2.0f;
    expression.channelPitchBend = -0.25f;
    expression.channelPitchRange = 48.0f;
    expression.channelAftertouch = 0.7f;
    expression.globalBrightness = 0.6f;
    expression.channelBrightness = 0.9f;
    owner.OnVoiceStart(4, 2, false, expression);
    EXPECT_EQ(owner.Take(), (Lines{"brightness 4 1.00", "pressure 4 0.70"}));
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(4), -12.0f + 1.0f);
    EXPECT_TRUE(owner.GetChannelVoices(2).Contains(4));
    EXPECT_TRUE(owner.IsVoiceActive(4));

    // A second voice on the channel: both get the channel's values again.
    expression.channelAftertouch = -0.5f;
    owner.OnVoiceStart(6, 2, false, expression);
    EXPECT_EQ(owner.Take(), (Lines{"brightness 4 1.00", "brightness 6 1.00", "pressure 4 0.00", "pressure 6 0.00"}));
}

TEST_F(Expression, MpeChannelChangesReachOnlyThatChannelsVoices)
{
    owner.SetMpeEnabled(true);
    owner.Take();
    owner.OnVoiceStart(0, 1, false, {});
    owner.OnVoiceStart(1, 1, false, {});
    owner.OnVoiceStart(2, 5, false, {});
    // Each start hands the channel's values to every voice of the channel.
    EXPECT_EQ(owner.Take().size(), 8u);

    owner.Advance({0, 1, 2});
    EXPECT_TRUE(owner.Take().empty()) << "every smoother at rest: no call";

    owner.OnChannelAftertouch(5, 0.4f);
    EXPECT_EQ(owner.Take(), Lines{"pressure 2 0.40"});

    owner.OnChannelBrightness(1, 0.8f);
    owner.OnChannelPitchBend(1, 4.0f);
    owner.Advance({0, 1, 2});
    EXPECT_EQ(owner.Take(), (Lines{"brightness 0 0.20", "brightness 1 0.20"}));
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(0), 1.0f);
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(1), 1.0f);
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(2), 0.0f);

    // Channel pressure moves every channel's voices (clamped to 0..1).
    owner.Take();
    owner.OnChannelPressure(1.0f);
    EXPECT_TRUE(owner.Take().empty()) << "MPE keeps pressure per voice";
    owner.Advance({0, 1, 2});
    const Lines lines = owner.Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "pressure 2 0.65"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "pressure 0 0.25"), lines.end());

    owner.OnGlobalBrightness(0.5f);
    const Lines bright = owner.Take();
    EXPECT_NE(std::find(bright.begin(), bright.end(), "brightness 2 0.50"), bright.end());
}

TEST_F(Expression, LegatoOnAnotherChannelMovesTheVoice)
{
    owner.SetMpeEnabled(true);
    owner.OnVoiceStart(3, 0, false, {});
    owner.OnVoiceStart(3, 7, true, {});
    EXPECT_FALSE(owner.GetChannelVoices(0).Contains(3));
    EXPECT_TRUE(owner.GetChannelVoices(7).Contains(3));
    owner.OnVoiceFreed(3);
    EXPECT_FALSE(owner.GetChannelVoices(7).Contains(3));
    EXPECT_FALSE(owner.IsVoiceActive(3));
}

TEST_F(Expression, TurningMpeOnForgetsTheSoundingVoices)
{
    owner.OnVoiceStart(0, 3, false, {});
    owner.OnPitchBend(1.0f);
    EXPECT_TRUE(owner.GetChannelVoices(3).Contains(0));
    owner.SetMpeEnabled(true);
    EXPECT_TRUE(owner.GetChannelVoices(3).Empty());
    EXPECT_FALSE(owner.IsVoiceActive(0));
    EXPECT_EQ(owner.GetPitchBendSmoother().mCurrent, 1.0f) << "the global bend jumps to its target";
    owner.Take();
    owner.OnChannelAftertouch(3, 0.9f);
    EXPECT_TRUE(owner.Take().empty()) << "the old voice no longer follows its channel";
    EXPECT_FALSE(owner.SetMpeEnabled(true)) << "no change of state";
}

TEST_F(Expression, ResetBringsTheChannelPressureBackToRest)
{
    owner.OnChannelPressure(0.5f);
    for (int block = 0; block < 4; ++block)
        owner.Advance({});
    ASSERT_FLOAT_EQ(owner.GetChannelPressureSmoother().mCurrent, 0.5f);
    // Retargeting to where it is leaves a rate of 0; a reset still arrives.
    owner.OnChannelPressure(0.5f);
    owner.ResetExpression();
    for (int block = 0; block < 4; ++block)
        owner.Advance({});
    EXPECT_FLOAT_EQ(owner.GetChannelPressureSmoother().mCurrent, 0.0f);
}

TEST_F(Expression, WithNoVoiceSoundingEveryRampStillReachesItsTarget)
{
    // Each row moves one smoother while no voice sounds; four blocks later
    // it stands on its target, so a voice that starts then takes the
    // settled value.
    const struct
    {
        const char* what;
        bool mpe;
        std::function<void(ExpressionOwner&)> move;
        std::function<float(const ExpressionOwner&)> current;
        float target;
    } rows[] = {
        {"pitch bend", false, [](ExpressionOwner& o) { o.OnPitchBend(2.0f); },
         [](const ExpressionOwner& o) { return o.GetPitchBendSmoother().mCurrent; }, 2.0f},
        {"channel pressure", false, [](ExpressionOwner& o) { o.OnChannelPressure(0.5f); },
         [](const ExpressionOwner& o) { return o.GetChannelPressureSmoother().mCurrent; }, 0.5f},
        {"MPE channel bend", true, [](ExpressionOwner& o) { o.OnChannelPitchBend(3, 1.0f); },
         [](const ExpressionOwner& o) { return o.GetChannelPitchSmoother(3).mCurrent; }, 1.0f},
        {"MPE channel brightness", true, [](ExpressionOwner& o) { o.OnChannelBrightness(5, 0.8f); },
         [](const ExpressionOwner& o) { return o.GetBrightnessSmoother(5).mCurrent; }, 0.8f},
    };
    for (const auto& row : rows)
    {
        ExpressionOwner subject;
        subject.PrepareExpression(480, 48000.0f);
        subject.SetMpeEnabled(row.mpe);
        row.move(subject);
        for (int block = 0; block < 4; ++block)
            subject.Advance({});
        EXPECT_FLOAT_EQ(row.current(subject), row.target) << row.what;
    }
    // A voice started after the bend's ramp plays the whole bend at once.
    owner.OnPitchBend(2.0f);
    for (int block = 0; block < 4; ++block)
        owner.Advance({});
    owner.OnVoiceStart(3, 0, false, {});
    owner.Advance({3});
    EXPECT_FLOAT_EQ(owner.GetPitchOffset(3), 2.0f);
}
