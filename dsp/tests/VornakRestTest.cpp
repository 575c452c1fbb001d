// The top-level processor at rest: an engine at rest gives positive zero and sounds
// again on a note, the render report, whole blocks at rest after a note, clocks,
// limiter, transport, envelopes, tunings and walks that rested against running
// every slice.

#include "framework/BackgroundTask.h"
#include "primitives/GainRamp.h"

#include "SampleFilesSupport.h"
#include "../../basictools/tests/ResidentPages.h"
#include "../../basictools/tests/ThreadCounting.h"
#include "VornakHost.h"

#include <sfzplayer/SfzPlayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

using namespace vornaktest;
using namespace Quilvane::Processor;

TEST(VornakRest, AnEngineAtRestGivesPositiveZeroWhateverItsVolumeAndSoundsAgainOnANote)
{
    // At rest the master bus repeats its silence and the outputs are only
    // cleared: +0 in every bit (never -0), through a volume that ramps,
    // settles at its minimum or comes back, and a note sounds after it.
    // Whatever the host's buffers held before a block, -0 or a value.
    struct Case
    {
        const char* name;
        float volume; // the product volume's position set at rest, < 0: untouched
    };
    const Case cases[] = {{"untouched", -1.0f}, {"lowered", 0.5f}, {"at its minimum", 0.0f}, {"at its maximum", 1.0f}};
    for (const Case& c : cases)
    {
        VornakHost host;
        host.LoadPreset();
        MakeAudible(host);
        const auto resting = [&](std::uint32_t slices) {
            const std::vector<float> zeros(host.Output(0).size(), 0.0f);
            for (std::uint32_t k = 0; k < slices; ++k)
            {
                for (std::uint32_t channel = 0; channel < 2; ++channel)
                    std::fill_n(host.Data().outputs[channel], zeros.size(), k % 2 == 0 ? -0.0f : 0.25f);
                host.Slice();
                for (std::size_t channel = 0; channel < 2; ++channel)
                    ASSERT_EQ(0, std::memcmp(host.Output(channel).data(), zeros.data(), zeros.size() * sizeof(float)))
                        << c.name << " slice " << k;
            }
        };
        resting(400);
        if (c.volume >= 0.0f)
            host.Set(kMasterVolumeId, c.volume);
        resting(400);
        host.Set(kMasterVolumeId, 0.75f);
        resting(200);
        host.Midi(0x90, 60, 100);
        float peak = 0.0f;
        for (int k = 0; k < 200; ++k)
        {
            host.Slice();
            for (std::size_t channel = 0; channel < 2; ++channel)
                for (const float sample : host.Output(channel))
                    peak = std::max(peak, std::fabs(sample));
        }
        EXPECT_GT(peak, 0.01f) << c.name;
    }
}

// The render report holds for what each slice hands back: a slice reported to hold +0 in
// its feedback streams or its outputs holds +0 there in every bit (the host's buffers
// filled with other values before each slice, or given at +0 and not cleared), through rest, a volume change, an editor
// shown while resting and while a harmonic note sounds (its feedback streams written), notes, a
// panic and a note ending into silence; at rest both are reported, with the editor shown
// too, and after the note the silent outputs' feedback.
TEST(VornakRest, TheRenderReportHoldsForWhatEachSliceHandsBack)
{
    VornakHost host;
    host.LoadPreset();
    MakeAudible(host);
    const std::vector<float> zeros(host.Frames(), 0.0f);
    const auto allZero = [&](const std::vector<float>& buffer) {
        return std::memcmp(buffer.data(), zeros.data(), zeros.size() * sizeof(float)) == 0;
    };
    std::uint32_t reports[4] = {};
    std::uint32_t loudOutputs = 0;
    std::uint32_t loudFeedback = 0;
    // Answers the last slice's report.
    const auto slices = [&](std::uint32_t count, const char* step) -> std::uint32_t {
        std::uint32_t report = 0;
        for (std::uint32_t k = 0; k < count && !::testing::Test::HasFailure(); ++k)
        {
            // Every third slice the host gives its buffers at +0 and says so.
            const bool given = k % 3 == 2;
            for (std::uint32_t channel = 0; channel < 2; ++channel)
                std::fill_n(host.Data().outputs[channel], zeros.size(), given ? 0.0f : k % 3 == 0 ? -0.0f : 0.25f);
            for (std::uint32_t stream = 0; stream < host.Data().auxiliaryCount; ++stream)
                std::fill_n(host.Data().auxiliaryBuffers[stream], zeros.size(),
                            given        ? 0.0f
                            : k % 3 == 0 ? 0.5f
                                         : -0.0f);
            // Every other bit set, but the one that says the call runs in a denormal
            // scope's environment (it does not here) and the count of further slices
            // asked for (each slice here is a call of its own).
            const std::uint32_t givenBits = kRenderGivenFeedbackZero | kRenderGivenOutputsZero;
            const std::uint32_t others =
                ~(givenBits | kRenderGivenFlushing | (kRestSlicesLargest << kRenderGivenRestSlicesShift));
            host.Data().renderReport = given ? others | givenBits : others;
            host.Slice();
            report = host.Data().renderReport;
            EXPECT_EQ(0u, report & ~(kRenderReportFeedbackZero | kRenderReportOutputsZero)) << step << " slice " << k;
            ++reports[report & 3u];
            bool outputsZero = true;
            for (std::size_t channel = 0; channel < 2; ++channel)
                outputsZero = outputsZero && allZero(host.Output(channel));
            bool feedbackZero = true;
            for (std::size_t stream = 0; stream < kProcessorAuxiliaryCount; ++stream)
                feedbackZero = feedbackZero && allZero(host.Auxiliary(stream));
            loudOutputs += outputsZero ? 0 : 1;
            loudFeedback += feedbackZero ? 0 : 1;
            EXPECT_TRUE(outputsZero || (report & kRenderReportOutputsZero) == 0) << step << " slice " << k;
            EXPECT_TRUE(feedbackZero || (report & kRenderReportFeedbackZero) == 0) << step << " slice " << k;
        }
        return report;
    };
    const std::uint32_t both = kRenderReportFeedbackZero | kRenderReportOutputsZero;
    EXPECT_EQ(both, slices(400, "rest"));
    host.Set(kMasterVolumeId, 0.5f);
    slices(50, "a volume change at rest");
    EXPECT_EQ(both, slices(400, "rest at the new volume"));
    // The framework's gain below 1 multiplies the outputs' +0 into +0.
    for (const float position : {0.5f, 0.0f})
    {
        host.Set(kSynthMasterVolumeId, position);
        slices(200, "a framework gain change at rest");
        EXPECT_EQ(both, slices(400, "rest at another framework gain")) << position;
    }
    host.Set(kSynthMasterVolumeId, 1.0f);
    slices(200, "the framework gain back at 1");
    host.Set(kGuiVisibleId, 1.0f);
    // Its streams carry no displayed voice.
    EXPECT_NE(0u, slices(200, "the editor shown at rest") & kRenderReportFeedbackZero);
    // The first synth part's harmonic engine writes its display signals while its note sounds.
    host.SetPlain(host.Id("Synth1_Engine_ModuleType_Internal"), 3.0f);
    host.Midi(0x90, 64, 100);
    slices(200, "a note with the editor shown");
    host.Midi(0x80, 64, 0);
    slices(200, "its end with the editor shown");
    host.Set(kGuiVisibleId, 0.0f);
    slices(200, "the editor hidden");
    host.Midi(0x90, 60, 100);
    slices(200, "a note");
    host.Set(kPanicId, 1.0f);
    slices(5, "a panic");
    host.Set(kPanicId, 0.0f);
    host.Midi(0x90, 62, 100);
    slices(200, "a note after the panic");
    host.Midi(0x80, 62, 0);
    slices(1000, "the note ends");
    EXPECT_GT(loudOutputs, 100u);
    EXPECT_GT(loudFeedback, 100u);
    EXPECT_GT(reports[both], 1000u);
}

TEST(VornakRest, AfterANoteTheEngineRestsWholeBlocksWithinTwentyFiveSecondsAndANewNoteSoundsAsOnAFreshOne)
{
    // A note of half a second, then silence: the layers' meters fall to their
    // rest level and the engine repeats whole blocks from then on. A second
    // note then sounds, and the layers meter it, to the bit as on an instance
    // that never played and ran as many slices. Denormals are not flushed
    // here, where meters left to fall on never rest.
    VornakHost played;
    VornakHost fresh;
    for (VornakHost* host : {&played, &fresh})
    {
        host->LoadPreset();
        MakeAudible(*host);
    }
    const auto slicesOf = [&](float seconds) {
        return static_cast<std::uint32_t>(seconds * 48000.0f) / static_cast<std::uint32_t>(played.Output(0).size());
    };
    played.Midi(0x90, 60, 100);
    for (std::uint32_t k = 0; k < slicesOf(0.5f); ++k)
    {
        played.Slice();
        fresh.Slice();
    }
    played.Midi(0x80, 60, 0);
    std::uint32_t restedAt = 0;
    const std::uint32_t bound = slicesOf(25.0f);
    const std::uint32_t stay = slicesOf(5.0f);
    for (std::uint32_t k = 0; k < bound && (restedAt == 0 || k < restedAt + stay); ++k)
    {
        const std::uint64_t before = played.Engine().GetRestingBlockCount();
        played.Slice();
        fresh.Slice();
        const bool rested = played.Engine().GetRestingBlockCount() == before + 1;
        if (restedAt == 0 && rested)
            restedAt = k + 1;
        else if (restedAt != 0)
        {
            ASSERT_TRUE(rested) << "slice " << k << " after resting from " << restedAt;
        }
    }
    ASSERT_GT(restedAt, 0u) << "no whole-block rest within 25 s of the note's end";
    EXPECT_GT(fresh.Engine().GetRestingBlockCount(), restedAt + stay) << "the fresh one rests throughout";
    for (VornakHost* host : {&played, &fresh})
        host->Midi(0x90, 64, 100);
    float peak = 0.0f;
    for (std::uint32_t k = 0; k < slicesOf(1.0f); ++k)
    {
        played.Slice();
        fresh.Slice();
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            ASSERT_EQ(0, std::memcmp(played.Output(channel).data(), fresh.Output(channel).data(),
                                     played.Output(channel).size() * sizeof(float)))
                << "slice " << k << ", channel " << channel;
            for (const float sample : played.Output(channel))
                peak = std::max(peak, std::fabs(sample));
        }
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            const auto meters = [&](VornakHost& host) {
                Layer& target = layer == 0 ? host.Engine().GetLayerA() : host.Engine().GetLayerB();
                return std::array<float, 2>{target.Child<4>().GetLevel(0), target.Child<5>().GetLevel(0)};
            };
            const std::array<float, 2> playedMeters = meters(played);
            const std::array<float, 2> freshMeters = meters(fresh);
            ASSERT_EQ(0, std::memcmp(playedMeters.data(), freshMeters.data(), sizeof(playedMeters)))
                << "slice " << k << ", layer " << layer;
        }
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_GT(played.Engine().GetLayerB().Child<4>().GetLevel(0), 0.01f) << "the layer meters the note";
}

namespace
{
/** Two instances side by side, one of them showing an editor (its feedback
    reads every source, so every clock runs each slice in full), the other
    not, driven alike slice by slice. */
class SideBySide
{
public:
    SideBySide()
    {
        for (VornakHost* host : {&mResting, &mShown})
            host->LoadPreset();
        mShown.Set(kGuiVisibleId, 1.0f);
    }

    template <class TAction>
    void Both(TAction&& action)
    {
        action(mResting);
        action(mShown);
    }

    /** `count` slices; after each the outputs, every destination's value and
        every clock's state agree to the bit (the sources' own buffers are
        not compared: nothing reads a resting clock's). Answers the slices
        whose walk the resting instance repeated whole. */
    std::uint64_t Slices(std::uint32_t count, const char* step)
    {
        const std::uint64_t walksBefore = RestingWalks();
        for (std::uint32_t i = 0; i < count && !::testing::Test::HasFailure();)
        {
            // In calls of several slices the resting instance's host asks for the further
            // ones (never while the transport plays, whose position moves each slice), and
            // the shown one renders as many slices one by one as that call rendered.
            const std::uint32_t asked = mPlaying ? 1 : std::min(mSlicesPerCall, count - i);
            if (asked > 1)
                mResting.Data().renderReport = (asked - 1) << kRenderGivenRestSlicesShift;
            mResting.Slice();
            const std::uint32_t rendered =
                asked > 1 ? 1 + ((mResting.Data().renderReport >> kRenderReportRestSlicesShift) & kRestSlicesLargest)
                          : 1;
            EXPECT_LE(rendered, asked) << step;
            mFurtherSlices += rendered - 1;
            if (mPlaying)
                mResting.Data().songPosition += mBeatsPerSlice;
            for (std::uint32_t k = 0; k < rendered; ++k)
            {
                mShown.Slice();
                if (mPlaying)
                    mShown.Data().songPosition += mBeatsPerSlice;
            }
            i += rendered;
            Compare(step, i - 1);
        }
        return RestingWalks() - walksBefore;
    }

    /** The resting instance renders up to `count` slices in each call from now on (1:
        one a call, as every host but ours does). */
    void SetSlicesPerCall(std::uint32_t count) { mSlicesPerCall = count; }
    /** The further slices the resting instance's calls rendered, and those its engine
        repeated by itself. */
    std::uint64_t FurtherSlices() const { return mFurtherSlices; }
    std::uint64_t RepeatedQuietSlices() { return mResting.Interface().GetRepeatedQuietSliceCount(); }

    /** Whether each slice's comparison reads the clocks' own state (the
        last thing it compares); left unread, nothing but the engine asks
        a resting clock for it. */
    void ReadClocks(bool read) { mReadClocks = read; }

    /** Shows the editor of the instance at rest too (its clocks then run
        every slice, its published phases checked as the shown one's). */
    void ShowResting(bool shown)
    {
        mRestingShown = shown;
        mResting.Set(kGuiVisibleId, shown ? 1.0f : 0.0f);
    }

    /** The resting instance's clocks (or only its function envelopes) in
        the middle of a batch: more than its first block taken, and not all
        of it. */
    std::uint32_t PartlyTakenBatches(bool functionsOnly = false)
    {
        std::uint32_t count = 0;
        const auto partly = [&](Quilvane::dsp::IGenerator& clock) {
            const auto batch = clock.BatchUnderWay();
            count += batch.first > 1 && batch.first < batch.second ? 1 : 0;
        };
        if (functionsOnly)
            ForEachFunction(mResting, partly);
        else
            ForEachClock(mResting, partly);
        return count;
    }

    /** Slices whose walk an instance repeated whole. */
    std::uint64_t RestingWalks() { return mResting.Engine().GetModulations().GetRestingWalkCount(); }
    std::uint64_t ShownRestingWalks() { return mShown.Engine().GetModulations().GetRestingWalkCount(); }
    /** Slices an instance repeated as a whole block at rest. */
    std::uint64_t RestingBlocksWhole() { return mResting.Engine().GetRestingBlockCount(); }
    std::uint64_t ShownRestingBlocksWhole() { return mShown.Engine().GetRestingBlockCount(); }
    /** The id of the parameter named `name`. */
    std::uint32_t Id(const std::string& name) { return mResting.Id(name); }
    /** Every slice from now on has `frames` frames. */
    void SetFrames(std::uint32_t frames)
    {
        Both([&](VornakHost& host) { host.Data().frameCount = frames; });
    }

    void SetTransport(bool playing, float position)
    {
        mPlaying = playing;
        Both([&](VornakHost& host) {
            host.Data().playing = playing ? 1 : 0;
            host.Data().songPosition = position;
        });
    }

    void SetTempo(float tempo)
    {
        mBeatsPerSlice = tempo / 60.0f * static_cast<float>(mResting.Frames()) / 48000.0f;
        Both([&](VornakHost& host) { host.Data().tempo = tempo; });
    }

    /** Blocks the resting instance's clocks ran by their resting form, and
        the shown one's. */
    /** The steps the first random sequence took. */
    std::uint32_t RandomSteps() const { return mShownSteps.counts[0]; }

    std::pair<std::uint64_t, std::uint64_t> RestingBlocks() { return {CountResting(mResting), CountResting(mShown)}; }

private:
    template <class TVisit>
    static void ForEachClock(VornakHost& host, TVisit&& visit)
    {
        Modulations& modulations = host.Engine().GetModulations();
        const auto clones = [&](auto& cloner) {
            for (auto& clone : cloner.Clones())
                visit(static_cast<Quilvane::dsp::IGenerator&>(clone));
        };
        clones(modulations.Child<Modulations::kVibrato>());
        clones(modulations.Child<Modulations::kTremolo>());
        clones(modulations.Child<Modulations::kLfo1>());
        clones(modulations.Child<Modulations::kLfo2>());
        visit(modulations.Child<Modulations::kRandom1Turing>().Source());
        visit(modulations.Child<Modulations::kRandom2Turing>().Source());
        clones(modulations.Child<Modulations::kFunction1>());
        clones(modulations.Child<Modulations::kFunction2>());
    }

    template <class TVisit>
    static void ForEachFunction(VornakHost& host, TVisit&& visit)
    {
        Modulations& modulations = host.Engine().GetModulations();
        for (auto* cloner :
             {&modulations.Child<Modulations::kFunction1>(), &modulations.Child<Modulations::kFunction2>()})
            for (auto& clone : cloner->Clones())
                visit(clone);
    }

    /** What a function envelope's later blocks and the editor read besides
        its clock; with `counts`, its held blocks repeated too (a count a
        batch of resting blocks stores when read, as the clock's state). */
    static std::vector<double> FunctionState(VornakHost& host, bool counts)
    {
        using Envelope = Quilvane::dsp::MultiPointEnvelope<64u>;
        std::vector<double> state;
        ForEachFunction(host, [&](Envelope& function) {
            const std::uint32_t published[] = {Envelope::kOutputValue, Envelope::kGateOut, Envelope::kFeedbackNextPoint,
                                               Envelope::kFeedbackPositionInSegment};
            for (const std::uint32_t param : published)
                state.push_back(function.GetParameterValue(param));
            state.push_back(function.GetPosition());
            state.push_back(function.IsFinished() ? 1.0 : 0.0);
            state.push_back(function.IsReleased() ? 1.0 : 0.0);
            state.push_back(function.GetReleaseLevel());
            if (counts)
                state.push_back(static_cast<double>(function.GetRepeatedBlocks()));
        });
        return state;
    }

public:
    /** Blocks the resting instance's function envelopes ran by their
        resting form. */
    std::uint64_t RestingFunctionBlocks()
    {
        std::uint64_t count = 0;
        ForEachFunction(mResting, [&](auto& function) { count += function.GetRestingBlockCount(); });
        return count;
    }

private:
    static std::uint64_t CountResting(VornakHost& host)
    {
        std::uint64_t count = 0;
        ForEachClock(host, [&](Quilvane::dsp::IGenerator& clock) { count += clock.GetRestingBlockCount(); });
        return count;
    }

    static std::vector<double> ClockState(VornakHost& host)
    {
        std::vector<double> state;
        ForEachClock(host, [&](Quilvane::dsp::IGenerator& clock) {
            state.push_back(clock.GetBeatClock());
            if (clock.PhaseBuffer() == nullptr)
                return;
            state.push_back(clock.PhaseBuffer()[0]);
            state.push_back(clock.CycleStartBuffer()[0]);
            state.push_back(clock.CycleIndexBuffer()[0]);
        });
        return state;
    }

    /** The steps each random sequence has taken so far (their registers
        start from the clock, so the instances' registers differ; when they
        step does not). */
    struct Steps
    {
        std::array<std::uint32_t, 2> registers{};
        std::array<std::uint32_t, 2> counts{};

        void Update(VornakHost& host)
        {
            Modulations& modulations = host.Engine().GetModulations();
            const std::array<std::uint32_t, 2> now = {
                modulations.Child<Modulations::kRandom1Turing>().Source().GetRegister(),
                modulations.Child<Modulations::kRandom2Turing>().Source().GetRegister()};
            for (std::size_t k = 0; k < 2; ++k)
            {
                if (now[k] != registers[k])
                    ++counts[k];
                registers[k] = now[k];
            }
        }
    };

    static std::vector<float> Destinations(VornakHost& host)
    {
        Quilvane::dsp::PolyModulations& matrix = host.Engine().GetModulations().GetMatrix();
        std::vector<float> values;
        for (std::uint32_t d = 0; d < Quilvane::dsp::PolyModulations::kDestinations; ++d)
            values.push_back(matrix.GetDestinationBuffer(d)[0]);
        return values;
    }

    static bool SameBits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

    void Compare(const char* step, std::uint32_t slice)
    {
        for (std::size_t channel = 0; channel < 2; ++channel)
            ASSERT_TRUE(SameBits(mResting.Output(channel).data(), mShown.Output(channel).data(),
                                 sizeof(float) * mResting.Frames()))
                << step << ", slice " << slice << ", channel " << channel;
        const std::vector<float> resting = Destinations(mResting);
        const std::vector<float> shown = Destinations(mShown);
        for (std::size_t d = 0; d < resting.size(); ++d)
            ASSERT_TRUE(SameBits(&resting[d], &shown[d], sizeof(float)))
                << step << ", slice " << slice << ", destination " << d << ": " << resting[d] << " / " << shown[d];
        // The editor's LFO markers read the phase each LFO publishes: shown,
        // it moves on with the clock in every slice.
        for (VornakHost* host : {&mShown, &mResting})
        {
            if (host == &mResting && !mRestingShown)
                continue;
            Modulations& shownModulations = host->Engine().GetModulations();
            for (LfoCloner* cloner :
                 {&shownModulations.Child<Modulations::kVibrato>(), &shownModulations.Child<Modulations::kTremolo>(),
                  &shownModulations.Child<Modulations::kLfo1>(), &shownModulations.Child<Modulations::kLfo2>()})
                for (Quilvane::dsp::LFO& lfo : cloner->Clones())
                    ASSERT_EQ(lfo.GetParameterValue(Quilvane::dsp::LFO::kCurrentPhaseFeedback), lfo.PhaseBuffer()[0])
                        << step << ", slice " << slice;
        }
        mRestingSteps.Update(mResting);
        mShownSteps.Update(mShown);
        ASSERT_EQ(mRestingSteps.counts, mShownSteps.counts) << step << ", slice " << slice;
        const std::vector<double> restingFunctions = FunctionState(mResting, mReadClocks);
        const std::vector<double> shownFunctions = FunctionState(mShown, mReadClocks);
        for (std::size_t k = 0; k < restingFunctions.size(); ++k)
            ASSERT_TRUE(SameBits(&restingFunctions[k], &shownFunctions[k], sizeof(double)))
                << step << ", slice " << slice << ", function value " << k << ": " << restingFunctions[k] << " / "
                << shownFunctions[k];
        // What the note modules and the glide keep for later notes.
        const float restingTranspose = mResting.Engine().GetArpSeq().GetTranspose();
        const float shownTranspose = mShown.Engine().GetArpSeq().GetTranspose();
        ASSERT_TRUE(SameBits(&restingTranspose, &shownTranspose, sizeof(float))) << step << ", slice " << slice;
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            const auto meters = [&](VornakHost& host) {
                Layer& target = layer == 0 ? host.Engine().GetLayerA() : host.Engine().GetLayerB();
                return std::array<float, 2>{target.Child<4>().GetParameter(0), target.Child<5>().GetParameter(0)};
            };
            const std::array<float, 2> restingMeters = meters(mResting);
            const std::array<float, 2> shownMeters = meters(mShown);
            ASSERT_TRUE(SameBits(restingMeters.data(), shownMeters.data(), sizeof(restingMeters)))
                << step << ", slice " << slice << ", layer meters " << layer;
        }
        for (std::uint32_t voice = 0; voice < Vornak::kVoiceCount; ++voice)
        {
            const auto& restingGlide = mResting.Engine().GetGlider().GetSmoother(voice);
            const auto& shownGlide = mShown.Engine().GetGlider().GetSmoother(voice);
            ASSERT_TRUE(SameBits(&restingGlide.mCurrent, &shownGlide.mCurrent, sizeof(restingGlide.mCurrent)))
                << step << ", slice " << slice << ", glide of voice " << voice;
        }
        // What the note side keeps between blocks: the block counter (the
        // voices' start stamps), the shared expression smoothers and the
        // voices' pitch offsets they hand on, the held notes.
        const auto noteSide = [](VornakHost& host) {
            Vornak& engine = host.Engine();
            std::vector<float> values = {engine.GetPitchBendSmoother().mCurrent,
                                         engine.GetChannelPressureSmoother().mCurrent};
            for (std::uint32_t voice = 0; voice < Vornak::kVoiceCount; ++voice)
                values.push_back(engine.GetPitchOffset(voice));
            return values;
        };
        const std::vector<float> restingNotes = noteSide(mResting);
        const std::vector<float> shownNotes = noteSide(mShown);
        ASSERT_TRUE(SameBits(restingNotes.data(), shownNotes.data(), sizeof(float) * restingNotes.size()))
            << step << ", slice " << slice << ", the note side's expression";
        ASSERT_EQ(mResting.Engine().GetBlockCounter(), mShown.Engine().GetBlockCounter())
            << step << ", slice " << slice;
        ASSERT_EQ(mResting.Engine().GetHeldNoteCount(), mShown.Engine().GetHeldNoteCount())
            << step << ", slice " << slice;
        if (!mReadClocks)
            return;
        const std::vector<double> restingClocks = ClockState(mResting);
        const std::vector<double> shownClocks = ClockState(mShown);
        ASSERT_EQ(restingClocks.size(), shownClocks.size());
        for (std::size_t k = 0; k < restingClocks.size(); ++k)
            ASSERT_TRUE(SameBits(&restingClocks[k], &shownClocks[k], sizeof(double)))
                << step << ", slice " << slice << ", clock value " << k << ": " << restingClocks[k] << " / "
                << shownClocks[k];
    }

    VornakHost mResting;
    VornakHost mShown;
    Steps mRestingSteps;
    Steps mShownSteps;
    bool mPlaying = false;
    bool mRestingShown = false;
    bool mReadClocks = true;
    float mBeatsPerSlice = 0.002f;
    std::uint32_t mSlicesPerCall = 1;
    std::uint64_t mFurtherSlices = 0;
};
} // namespace

/** The resting instance's slices per call: one, a few, a 512-frame and a 4096-frame block's
    at 48 kHz, and more than a call may be asked for. */
class VornakRestInCalls : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P(VornakRestInCalls, ClocksThatRestedGiveWhatRunningEverySliceGives)
{
    constexpr std::uint32_t kModulationsOwn = 16722;
    constexpr std::uint32_t kLfo1 = 5;
    constexpr std::uint32_t kLfo2 = 6;
    constexpr std::uint32_t kFunction1 = 9;
    constexpr std::uint32_t kFunction1Scale = 84;
    SideBySide pair;
    pair.SetSlicesPerCall(GetParam());
    pair.SetTempo(120.0f);
    pair.Both([&](VornakHost& host) {
        // LFO1 free-running, LFO2 and the first random source following the
        // transport, all shared; the random source fast enough to step during
        // every rest.
        host.Set(kModulationsOwn + 17, 0.5f); // "LFO1_TrigMode" 1
        host.Set(kModulationsOwn + 18, 1.0f); // "LFO2_TrigMode" 2
        host.Set(kModulationsOwn + 23, 1.0f); // "Random1_TrigMode" 2
        host.Set(50 + 2, 0.75f);              // "LFO1_RateUnSynced"
        // LFO1 a sine without smoothing or fade: resting, it generates nothing.
        host.Set(kModulationsOwn + 13, 0.0f); // "LFO1_Shape"
        host.Set(50 + 16, 0.0f);              // "LFO1_LFO_Smooth"
        host.Set(50 + 17, 0.0f);              // "LFO1_LFO_SmoothRateLinked"
        host.Set(50 + 18, 0.0f);              // "LFO1_LFO_Fade"
        host.Set(75 + 2, 0.6f);               // "LFO2_RateUnSynced"
        host.Set(host.Id("Random1_RateUnSynced"), 0.8f);
        host.Set(host.Id("Random1_Amp"), 1.0f);
        // Vibrato on every part, at full depth: heard while notes sound.
        for (std::uint32_t part = 0; part < 4; ++part)
            host.Set(kVibratoOnFirstId + part, 1.0f);
        host.Set(15, 1.0f); // "Vibrato_LFO_Amp"
        // A long register that flips: each step of the sequence shows. All 32
        // bits loop: the registers start from the clock, and a step leaves one
        // unchanged only while its loop holds bits all alike and none flips —
        // with a 16-bit loop one run in a hundred met that in one instance alone
        // and counted a step fewer; with 32 bits, one in billions.
        host.Set(host.Id("Random1_Turing_Flip"), 0.5f);
        host.Set(host.Id("Random1_Turing_Bits"), 1.0f);
    });
    const auto note = [&](std::uint8_t key, std::uint32_t held, std::uint32_t after, const char* step) {
        pair.Both([&](VornakHost& host) { host.Midi(0x90, key, 100); });
        pair.Slices(held, step);
        pair.Both([&](VornakHost& host) { host.Midi(0x80, key, 0); });
        pair.Slices(after, step);
    };

    // After each cause that wakes the walk the instance at rest first runs
    // its walk in full, then repeats it whole while nothing reaches it:
    // every slice still to the bit as running every source each slice.
    EXPECT_GT(pair.Slices(600, "first rest"), 500u);
    note(60, 150, 1500, "a note after rest");
    pair.Both([&](VornakHost& host) { host.Set(50 + 2, 0.5f); });
    EXPECT_GT(pair.Slices(400, "LFO1's rate moved during rest"), 300u);
    pair.Both([&](VornakHost& host) { host.Set(host.Id("Random1_RateUnSynced"), 0.7f); });
    pair.Slices(400, "the random source's rate moved during rest");
    pair.Both([&](VornakHost& host) { host.Set(host.Id("Random1_Turing_PhaseInit"), 0.25f); });
    pair.Slices(400, "the random source's start phase moved during rest");
    // Routed, LFO1 is read at once; unrouted, it rests again.
    // LFO2 keeps its smoothing linked to the cycle: at a share of 0 it
    // rests like LFO1; smoothing, it runs its point, and shows it once read.
    pair.Slices(300, "LFO2 without smoothing");
    pair.Both([&](VornakHost& host) { host.Set(75 + 16, 0.3f); }); // "LFO2_LFO_Smooth"
    pair.Slices(300, "LFO2 smoothing during rest");
    pair.Both([&](VornakHost& host) {
        host.Set(RouteAmountId(kLfo1, 1), 1.0f);
        host.Set(RouteAmountId(kLfo2, 2), 1.0f);
    });
    pair.Slices(300, "LFO1 and LFO2 routed during rest");
    pair.Both([&](VornakHost& host) {
        host.Set(RouteAmountId(kLfo1, 1), 0.5f);
        host.Set(RouteAmountId(kLfo2, 2), 0.5f);
        host.Set(75 + 16, 0.0f);
    });
    EXPECT_GT(pair.Slices(400, "the routes removed"), 300u);
    // The first function envelope routed, then its scale modulated by LFO1:
    // read, or reading a new scale each slice, it runs its point.
    pair.Both([&](VornakHost& host) { host.Set(RouteAmountId(kFunction1, 1), 1.0f); });
    pair.Slices(300, "function 1 routed during rest");
    pair.Both([&](VornakHost& host) {
        host.Set(RouteAmountId(kFunction1, 1), 0.5f);
        host.Set(RouteAmountId(kLfo1, kFunction1Scale), 1.0f);
    });
    pair.Slices(300, "function 1's scale moved by LFO1 during rest");
    note(62, 30, 400, "a note with function 1's scale moving");
    pair.Both([&](VornakHost& host) { host.Set(RouteAmountId(kLfo1, kFunction1Scale), 0.5f); });
    pair.Slices(300, "function 1's scale left alone");
    // Slow, the first function envelope is still on its way through its
    // points long after the note: it moves while nothing sounds.
    pair.Both([&](VornakHost& host) { host.Set(host.Id("Function1_MultiPointEnvelope_RateUnSynced"), 0.05f); });
    note(65, 20, 1500, "a slow function envelope running on through rest");
    pair.Both([&](VornakHost& host) { host.Set(host.Id("Function2_MultiPointEnvelope_Scale"), 0.3f); });
    pair.Slices(300, "function 2's scale set during rest");
    // LFO2 synced while the transport plays, jumps back and stops.
    pair.Both([&](VornakHost& host) { host.Set(75 + 1, 1.0f); }); // "LFO2_MidiSync"
    pair.SetTransport(true, 3.0f);
    EXPECT_GT(pair.Slices(600, "transport playing"), 0u);
    pair.SetTransport(true, 1.0f);
    pair.Slices(200, "transport jumped back");
    pair.SetTransport(false, 1.5f);
    EXPECT_GT(pair.Slices(300, "transport stopped"), 200u);
    pair.Both([&](VornakHost& host) { host.Set(75 + 1, 0.0f); });
    pair.SetTransport(true, 8.0f);
    pair.Slices(500, "free LFO2 while the transport plays");
    pair.SetTransport(false, 9.0f);
    pair.SetTempo(90.0f);
    EXPECT_GT(pair.Slices(300, "tempo moved during rest"), 200u);
    pair.SetTempo(100.0f);
    EXPECT_GT(pair.Slices(300, "tempo moved alone at rest"), 200u);
    note(67, 40, 1200, "a note after the tempo change");
    // A state restored: a preset load with new values.
    pair.Both([&](VornakHost& host) {
        host.Set(kPresetLoadingId, 1.0f);
        host.Set(50 + 2, 0.3f);
        host.Set(kModulationsOwn + 18, 0.0f); // "LFO2_TrigMode" 0
        host.Set(kPresetLoadingId, 0.0f);
    });
    EXPECT_GT(pair.Slices(400, "a state restored"), 300u);
    // The mod wheel at rest: its source's destinations follow it.
    pair.Both([&](VornakHost& host) { host.Midi(0xB0, 1, 100); });
    EXPECT_GT(pair.Slices(300, "the mod wheel moved at rest"), 200u);
    pair.Both([&](VornakHost& host) { host.Midi(0xB0, 1, 0); });
    pair.Slices(100, "the mod wheel back");
    // The editor opened on the instance at rest: its sources are read.
    pair.ShowResting(true);
    EXPECT_EQ(pair.Slices(200, "the editor opened at rest"), 0u);
    pair.ShowResting(false);
    EXPECT_GT(pair.Slices(200, "the editor closed again"), 100u);
    // The sustain pedal holds a released note past its key.
    pair.Both([&](VornakHost& host) { host.Midi(0xB0, 64, 127); });
    pair.Slices(50, "pedal down at rest");
    note(64, 60, 600, "a note held by the pedal");
    pair.Both([&](VornakHost& host) { host.Midi(0xB0, 64, 0); });
    pair.Slices(1500, "pedal up");
    note(48, 100, 800, "a last note");

    // Whole blocks at rest: after each cause that reaches the processor
    // the next slice runs in full; then, with nothing more reaching it, the
    // slices repeat whole again where the cause leaves the engine at rest
    // (at least `repeats` of the slices after it, or none at all for 0),
    // every slice to the bit as the shown instance running each in full.
    // A stopped transport moved reaches only the clocks: that slice the
    // block still rests whole, its walk in full, and the walk repeats
    // after it, before beat 0 too.
    struct Wake
    {
        const char* step;
        std::function<void(SideBySide&)> cause;
        std::uint32_t slices;
        std::uint64_t repeats;
        bool reachesTheBlock = true;
    };
    constexpr std::uint64_t kAnyCount = ~std::uint64_t(0);
    const auto both = [](auto&& action) { return [action](SideBySide& p) { p.Both(action); }; };
    const std::uint32_t glideOn = pair.Id("Glider_On");
    const std::uint32_t glideTime = pair.Id("Glider_Time");
    const std::vector<Wake> wakes = {
        {"a parameter written", both([](VornakHost& host) { host.Set(50 + 2, 0.45f); }), 400, 300},
        {"the parts moved to other layer slots",
         both([](VornakHost& host) { host.SetData(kLayerPartsRoutingId, std::string("\x02\x03\x00\x01", 4)); }), 400,
         300},
        {"the parts moved back",
         both([](VornakHost& host) { host.SetData(kLayerPartsRoutingId, std::string("\x00\x01\x02\x03", 4)); }), 400,
         300},
        {"slices of 32 frames", [](SideBySide& p) { p.SetFrames(32); }, 300, 200},
        {"slices of 48 frames again", [](SideBySide& p) { p.SetFrames(48); }, 300, 200},
        {"the tempo moved", [](SideBySide& p) { p.SetTempo(110.0f); }, 300, 200},
        {"the transport started", [](SideBySide& p) { p.SetTransport(true, 2.0f); }, 300, 200},
        {"the transport stopped", [](SideBySide& p) { p.SetTransport(false, 3.0f); }, 300, 200},
        // A host's ruler clicked while stopped, and its count-in before beat 0.
        {"the stopped transport moved back", [](SideBySide& p) { p.SetTransport(false, 1.0f); }, 300, 200, false},
        {"the stopped transport moved on", [](SideBySide& p) { p.SetTransport(false, 5.0f); }, 300, 200, false},
        {"the stopped transport moved before beat 0", [](SideBySide& p) { p.SetTransport(false, -2.0f); }, 300, 200,
         false},
        {"the stopped transport moved to beat 0", [](SideBySide& p) { p.SetTransport(false, 0.0f); }, 300, 200, false},
        {"the editor shown", [](SideBySide& p) { p.ShowResting(true); }, 200, 0},
        {"the editor hidden", [](SideBySide& p) { p.ShowResting(false); }, 300, 200},
        {"a note played", both([](VornakHost& host) { host.Midi(0x90, 60, 100); }), 100, 0},
        {"its key let go", both([](VornakHost& host) { host.Midi(0x80, 60, 0); }), 1500, 500},
        {"a controller moved", both([](VornakHost& host) { host.Midi(0xB0, 1, 30); }), 300, 200},
        // The shared expression smoothers ramp on through resting blocks.
        {"the pitch wheel moved", both([](VornakHost& host) { host.Set(kPitchBendId, 0.9f); }), 300, 200},
        {"the pitch wheel back", both([](VornakHost& host) { host.Set(kPitchBendId, 0.0f); }), 300, 200},
        {"channel pressure", both([](VornakHost& host) { host.Set(kAfterTouchId, 0.7f); }), 300, 200},
        {"channel pressure let go", both([](VornakHost& host) { host.Set(kAfterTouchId, 0.0f); }), 300, 200},
        {"a note played while the wheel moves", both([](VornakHost& host) {
             host.Set(kPitchBendId, -0.6f);
             host.Midi(0x90, 62, 100);
         }),
         100, 0},
        {"its key let go with the wheel back", both([](VornakHost& host) {
             host.Midi(0x80, 62, 0);
             host.Set(kPitchBendId, 0.0f);
         }),
         1500, 500},
        {"all notes off", both([](VornakHost& host) {
             host.Set(kAllNotesOffId, 1.0f);
             host.Set(kAllNotesOffId, 0.0f);
         }),
         300, 200},
        {"the arpeggiator's transpose modulated",
         both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 171), 1.0f); }), 300, 0},
        {"its modulation removed", both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 171), 0.5f); }), 300, 200},
        // The layers' and the bus's inputs, which the quiet block's test reads.
        {"layer A's tuning modulated", both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 56), 1.0f); }), 300,
         0},
        {"the tuning's modulation removed", both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 56), 0.5f); }),
         300, 200},
        {"a master effect's input modulated", both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 165), 1.0f); }),
         300, 0},
        {"the master effect's modulation removed",
         both([](VornakHost& host) { host.Set(RouteAmountId(kLfo1, 165), 0.5f); }), 300, 200},
        // A slow glide from a held key to the next moves on after both ended.
        {"a glide set and a key held", both([&](VornakHost& host) {
             host.Set(glideOn, 1.0f);
             host.Set(glideTime, 1.0f);
             host.Midi(0x90, 48, 100);
         }),
         20, 0},
        {"a note gliding from it", both([](VornakHost& host) { host.Midi(0x90, 84, 100); }), 5, 0},
        {"both keys let go while it glides", both([](VornakHost& host) {
             host.Midi(0x80, 48, 0);
             host.Midi(0x80, 84, 0);
         }),
         1500, kAnyCount},
    };
    for (const Wake& wake : wakes)
    {
        wake.cause(pair);
        const std::uint64_t before = pair.RestingBlocksWhole();
        const std::uint64_t firstWalk = pair.Slices(1, wake.step);
        EXPECT_EQ(pair.RestingBlocksWhole(), before + (wake.reachesTheBlock ? 0 : 1)) << wake.step;
        const std::uint64_t walks = pair.Slices(wake.slices - 1, wake.step);
        const std::uint64_t repeated = pair.RestingBlocksWhole() - before;
        if (!wake.reachesTheBlock)
        {
            EXPECT_EQ(firstWalk, 0u) << wake.step << ": the walk woken";
            EXPECT_GT(walks, wake.repeats) << wake.step << ": the walk repeated";
        }
        if (wake.repeats == kAnyCount)
            continue;
        if (wake.repeats == 0)
            EXPECT_EQ(repeated, 0u) << wake.step;
        else
            EXPECT_GT(repeated, wake.repeats) << wake.step;
    }
    EXPECT_EQ(pair.ShownRestingBlocksWhole(), 0u);

    // Clocks nobody asks for their state between blocks, then each reader
    // of it: what the engine's passes or the reader find is, to the bit,
    // what a clock moved on every slice holds.
    struct Reader
    {
        const char* step;
        std::function<void(SideBySide&)> read;
        /** The slices before it repeat their walk (not with the editor
            shown or a key held). */
        bool restsBefore = true;
        /** They rest stopped, so their clocks take batches (not while the
            transport plays). */
        bool batchesBefore = true;
    };
    const std::vector<Reader> readers = {
        {"the clocks read", [](SideBySide&) {}},
        {"a parameter written", both([](VornakHost& host) { host.Set(50 + 2, 0.55f); })},
        {"the editor shown", [](SideBySide& p) { p.ShowResting(true); }},
        {"the editor hidden", [](SideBySide& p) { p.ShowResting(false); }, false},
        {"a note played", both([](VornakHost& host) { host.Midi(0x90, 60, 100); })},
        {"its key let go", both([](VornakHost& host) { host.Midi(0x80, 60, 0); }), false},
        {"the editor shown and hidden before the next slice",
         [](SideBySide& p) {
             p.ShowResting(true);
             p.ShowResting(false);
         }},
        {"a key struck and let go before the next slice", both([](VornakHost& host) {
             host.Midi(0x90, 60, 100);
             host.Midi(0x80, 60, 0);
         })},
        {"the tempo moved", [](SideBySide& p) { p.SetTempo(125.0f); }},
        {"the transport started", [](SideBySide& p) { p.SetTransport(true, 5.0f); }},
        {"the transport stopped", [](SideBySide& p) { p.SetTransport(false, 6.0f); }, true, false},
        {"the engine reset", both([](VornakHost& host) { host.Engine().Reset(false); })},
        {"the engine prepared again", both([](VornakHost& host) { host.Prepare(48000.0f); })},
        {"slices of 24 frames", [](SideBySide& p) { p.SetFrames(24); }},
        {"slices of 48 frames", [](SideBySide& p) { p.SetFrames(48); }},
    };
    for (const Reader& reader : readers)
    {
        pair.ReadClocks(false);
        // Long enough to end batches of blocks and stop inside one.
        const std::uint64_t repeated = pair.Slices(1000 + 37, reader.step);
        // The reader finds a batch it must store part of.
        if (reader.restsBefore && reader.batchesBefore)
        {
            EXPECT_GT(pair.PartlyTakenBatches(), 0u) << reader.step;
            EXPECT_GT(pair.PartlyTakenBatches(true), 0u) << reader.step << ": a function envelope's";
        }
        reader.read(pair);
        pair.ReadClocks(true);
        pair.Slices(300, reader.step);
        if (reader.restsBefore)
        {
            EXPECT_GT(repeated, 900u) << reader.step;
        }
    }

    // Vibrato off on every part: the walk is then resting clocks alone, whose
    // blocks a call's further slices repeat clock by clock, whole batches at
    // once, every call to the bit as the shown instance's slices one by one.
    pair.Both([&](VornakHost& host) {
        for (std::uint32_t part = 0; part < 4; ++part)
            host.Set(kVibratoOnFirstId + part, 0.0f);
    });
    EXPECT_GT(pair.Slices(3000 + 37, "the walk of clocks alone"), 2500u);
    note(60, 40, 1500, "a note while the walk is clocks alone");
    pair.ReadClocks(false);
    pair.Slices(700 + 11, "clocks alone, unread");
    pair.ReadClocks(true);
    pair.Slices(300, "clocks alone, read again");

    const auto [resting, shown] = pair.RestingBlocks();
    EXPECT_GT(resting, 10000u);
    EXPECT_GT(pair.RestingWalks(), 5000u);
    EXPECT_EQ(pair.ShownRestingWalks(), 0u);
    EXPECT_GT(pair.RestingFunctionBlocks(), 10000u);
    EXPECT_GT(pair.RandomSteps(), 100u);
    EXPECT_EQ(shown, 0u);
    // In calls of several slices most slices are further ones, and most of those the
    // engine repeats by itself.
    if (GetParam() > 1)
    {
        EXPECT_GT(pair.FurtherSlices(), 10000u);
        EXPECT_GT(pair.RepeatedQuietSlices(), pair.FurtherSlices() / 2);
    }
    else
    {
        EXPECT_EQ(pair.FurtherSlices(), 0u);
        EXPECT_EQ(pair.RepeatedQuietSlices(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(SlicesPerCall, VornakRestInCalls, ::testing::Values(1u, 2u, 11u, 86u, 256u));

TEST_P(VornakRestInCalls, QuietSlicesInCallsLeaveEveryValueCountAndTheBusAsSliceBySlice)
{
    // Two instances with the editor hidden, both resting, the master bus on (its plate's
    // modulation phases move on through rest and shape the next note's tail) and LFO1
    // free-running: one renders its slices in calls, the other one by one.
    constexpr std::uint32_t kModulationsOwn = 16722;
    VornakHost calls;
    VornakHost single;
    for (VornakHost* host : {&calls, &single})
    {
        host->LoadPreset();
        MakeAudible(*host);
        host->Set(host->Id("MasterFX_FX_Enable"), 1.0f);
        host->Set(host->Id("MasterFX_Reverb_WetInternal"), 0.8f);
        host->Set(kModulationsOwn + 17, 0.5f); // "LFO1_TrigMode" 1
        host->Set(50 + 2, 0.75f);              // "LFO1_RateUnSynced"
    }
    const std::uint32_t perCall = GetParam();
    // Values each instance draws for itself at its start are not compared.
    calls.Slice();
    single.Slice();
    std::vector<bool> drawn(kProcessorParameterCount);
    for (std::uint32_t id = 0; id < kProcessorParameterCount; ++id)
    {
        const float a = calls.Engine().GetParameter(id);
        const float b = single.Engine().GetParameter(id);
        drawn[id] = std::memcmp(&a, &b, sizeof(float)) != 0;
    }
    const auto sameOutputs = [&](const char* step, std::uint64_t slice) {
        for (std::size_t channel = 0; channel < 2; ++channel)
            ASSERT_EQ(0, std::memcmp(calls.Output(channel).data(), single.Output(channel).data(),
                                     sizeof(float) * calls.Frames()))
                << step << ", slice " << slice << ", channel " << channel;
    };
    const auto sameState = [&](const char* step) {
        for (std::uint32_t id = 0; id < kProcessorParameterCount; ++id)
        {
            const float a = calls.Engine().GetParameter(id);
            const float b = single.Engine().GetParameter(id);
            ASSERT_TRUE(drawn[id] || std::memcmp(&a, &b, sizeof(float)) == 0)
                << step << ": parameter " << id << " " << a << " / " << b;
        }
        ASSERT_EQ(calls.Engine().GetRestingBlockCount(), single.Engine().GetRestingBlockCount()) << step;
        ASSERT_EQ(calls.Engine().GetModulations().GetRestingWalkCount(),
                  single.Engine().GetModulations().GetRestingWalkCount())
            << step;
        ASSERT_EQ(calls.Engine().GetBlockCounter(), single.Engine().GetBlockCounter()) << step;
        // The plate's modulation phases, which move on through rest.
        const auto plate = [](VornakHost& host) -> Quilvane::dsp::DattorroCore& {
            return host.Engine().GetMasterFX().GetReverbSlot().GetVariant().Child<0>().GetCore();
        };
        for (std::uint32_t k = 0; k < 2; ++k)
        {
            const float a = plate(calls).GetModulationPhase(k);
            const float b = plate(single).GetModulationPhase(k);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof(float))) << step << ": the plate's phase " << k;
        }
    };
    std::uint64_t slices = 0;
    std::uint64_t further = 0;
    // `count` slices at rest: the calls' host asks for the further ones, as a block at
    // rest does; the other renders as many one by one as each call rendered.
    const auto rest = [&](std::uint32_t count, const char* step) {
        for (std::uint32_t done = 0; done < count && !::testing::Test::HasFailure();)
        {
            const std::uint32_t asked = std::min(perCall, count - done);
            calls.Data().renderReport = (asked - 1) << kRenderGivenRestSlicesShift;
            calls.Slice();
            const std::uint32_t rendered =
                1 + ((calls.Data().renderReport >> kRenderReportRestSlicesShift) & kRestSlicesLargest);
            ASSERT_LE(rendered, asked) << step;
            for (std::uint32_t k = 0; k < rendered; ++k)
                single.Slice();
            done += rendered;
            slices += rendered;
            further += rendered - 1;
            sameOutputs(step, slices);
        }
        sameState(step);
    };
    // A note, slice by slice in both, every slice's outputs to the bit.
    const auto note = [&](std::uint8_t key, std::uint32_t held, std::uint32_t after, const char* step) {
        for (VornakHost* host : {&calls, &single})
            host->Midi(0x90, key, 100);
        for (std::uint32_t k = 0; k < held + after && !::testing::Test::HasFailure(); ++k)
        {
            if (k == held)
            {
                for (VornakHost* host : {&calls, &single})
                    host->Midi(0x80, key, 0);
            }
            calls.Slice();
            single.Slice();
            sameOutputs(step, ++slices);
        }
    };
    rest(3000, "a first rest");
    note(60, 100, 400, "a note after the rest");
    // The plate's tail falls 200 dB within about 17 s; the bus rests after it.
    rest(25000, "the note's tail and rest");
    note(64, 50, 400, "a note whose tail the plate's phases shape");
    // A value at rest wakes the block; the calls repeat again after it.
    for (VornakHost* host : {&calls, &single})
        host->Set(50 + 2, 0.6f);
    rest(2000, "LFO1's rate moved at rest");
    // The pitch wheel moved at rest: its smoother ramps on through the resting blocks.
    for (VornakHost* host : {&calls, &single})
        host->Set(kPitchBendId, 0.8f);
    rest(1000, "the pitch wheel moved at rest");
    note(67, 50, 600, "a note after the wheel");
    rest(1000, "a last rest");
    const std::uint64_t repeated = calls.Interface().GetRepeatedQuietSliceCount();
    if (perCall > 1)
    {
        EXPECT_GT(further, 10000u);
        EXPECT_GT(repeated, further / 2);
    }
    else
    {
        EXPECT_EQ(further, 0u);
    }
    EXPECT_EQ(single.Interface().GetRepeatedQuietSliceCount(), 0u);
    EXPECT_GT(single.Engine().GetRestingBlockCount(), 10000u);
}

TEST(VornakRest, TheLimiterSwitchedOnTimesTheVoicesStageFromItsFirstBlock)
{
    // Off, the limiter times nothing; switched on, at rest or with a note
    // sounding, the voices' stage of every block from the first is timed
    // (a stage never started would end at 0 ns), and switched off again,
    // nothing more.
    using Quilvane::engine::CpuUsageLimiter;
    for (const bool sounding : {false, true})
    {
        VornakHost host;
        const CpuUsageLimiter& limiter = host.Engine().GetCpuLimiter();
        const CpuUsageLimiter::History& voices = limiter.GetHistory(CpuUsageLimiter::kVoicesHistory);
        const CpuUsageLimiter::History& blocks = limiter.GetHistory(CpuUsageLimiter::kFullHistory);
        for (int slice = 0; slice < 300; ++slice)
            host.Slice();
        if (sounding)
        {
            host.Midi(0x90, 60, 100);
            host.Slice();
        }
        ASSERT_EQ(voices.count, 0) << sounding;
        ASSERT_EQ(blocks.count, 0) << sounding;
        EXPECT_GT(host.Engine().GetRestingBlockCount(), 0u) << sounding;
        host.Set(kPolyMaxAllowedCpuId, 0.9f);
        for (int slice = 1; slice <= 10; ++slice)
        {
            host.Slice();
            ASSERT_TRUE(limiter.IsEnabled()) << sounding;
            ASSERT_EQ(voices.count, std::min(slice, CpuUsageLimiter::kHistoryLength)) << sounding;
            ASSERT_EQ(blocks.count, voices.count) << sounding;
            EXPECT_GT(voices.Last(), 0) << sounding << ", block " << slice;
            // The whole block holds the voices' stage.
            EXPECT_GT(blocks.Last(), voices.Last()) << sounding << ", block " << slice;
        }
        const std::uint64_t restingBefore = host.Engine().GetRestingBlockCount();
        for (int slice = 0; slice < 300; ++slice)
            host.Slice();
        if (!sounding)
        {
            // The timed blocks rest whole too.
            EXPECT_GT(host.Engine().GetRestingBlockCount() - restingBefore, 200u);
            EXPECT_GT(voices.Last(), 0);
        }
        host.Set(kPolyMaxAllowedCpuId, 0.0f);
        const std::int64_t last = voices.Last();
        const std::int64_t lastBlock = blocks.Last();
        for (int slice = 0; slice < 20; ++slice)
            host.Slice();
        EXPECT_FALSE(limiter.IsEnabled()) << sounding;
        EXPECT_EQ(voices.Last(), last) << sounding;
        EXPECT_EQ(blocks.Last(), lastBlock) << sounding;
    }
}

TEST(VornakRest, AStoppedTransportMovedWhileTheClocksRestMovesThemAsRunningEverySlice)
{
    // The walk's repeats hold the clocks' batches to the song position their
    // rest was recorded at: a stopped transport moved back or on wakes the
    // walk, and the clocks then count from the new position, every slice to
    // the bit as clocks run every slice, and rest again after.
    SideBySide pair;
    pair.SetTempo(120.0f);
    pair.SetTransport(false, 4.0f);
    EXPECT_GT(pair.Slices(600, "stopped at beat 4"), 500u);
    const std::pair<const char*, float> moves[] = {
        {"moved back to beat 1", 1.0f}, {"moved on to beat 6", 6.0f}, {"moved back to 0", 0.0f}};
    for (const auto& [step, position] : moves)
    {
        pair.SetTransport(false, position);
        EXPECT_GT(pair.Slices(600, step), 500u) << step;
    }
}

TEST(VornakRest, AnEnvelopeSetThatCameToRestAfterTheWalkWasRecordedLeavesItsRepeats)
{
    // An envelope set that ran its block in full while the walk was first
    // recorded at rest (its clone had not yet repeated a resting block) and
    // rests in the repeats after: the walk is recorded anew without it, so
    // its repeats run no node. A routed LFO still runs in every repeat.
    constexpr std::uint32_t kModulationsOwn = 16722;
    constexpr std::uint32_t kLfo1 = 5;
    constexpr std::uint32_t kLayerATuning = 56;
    VornakHost host;
    host.LoadPreset();
    Modulations& modulations = host.Engine().GetModulations();
    struct Step
    {
        const char* name;
        std::function<void(VornakHost&)> cause;
        std::uint32_t running;
    };
    const Step steps[] = {
        {"the preset loaded", [](VornakHost&) {}, 0},
        {"a note played and let go",
         [](VornakHost& h) {
             h.Midi(0x90, 60, 100);
             for (int k = 0; k < 50; ++k)
                 h.Slice();
             h.Midi(0x80, 60, 0);
         },
         0},
        {"LFO1 on layer A's tuning",
         [](VornakHost& h) {
             h.Set(kModulationsOwn + 17, 1.0f); // "LFO1_TrigMode" 2
             h.Set(RouteAmountId(kLfo1, kLayerATuning), 1.0f);
         },
         1},
        {"the route removed", [](VornakHost& h) { h.Set(RouteAmountId(kLfo1, kLayerATuning), 0.5f); }, 0},
    };
    for (const Step& step : steps)
    {
        step.cause(host);
        // Long enough for a released note's envelopes to end.
        for (int k = 0; k < 3000; ++k)
            host.Slice();
        const std::uint64_t before = modulations.GetRestingWalkCount();
        for (int k = 0; k < 100; ++k)
            host.Slice();
        EXPECT_EQ(modulations.GetRestingWalkCount() - before, 100u) << step.name;
        EXPECT_EQ(modulations.GetRestingWalkRunningNodes(), step.running) << step.name;
    }
}

TEST(VornakRest, ATuningWrittenStraightToAPartBetweenQuietBlocksIsHandedBackByTheNext)
{
    // Between two whole blocks at rest the layers' tuning reaches a part
    // again only where a write through that part's engine moved its record;
    // each part's own count tells it.
    VornakHost host;
    host.LoadPreset();
    Vornak& engine = host.Engine();
    struct Part
    {
        const char* name;
        std::function<float()> get;
        std::function<void(float)> set;
    };
    const auto part = [](const char* name, auto& container) {
        using Engine = std::remove_reference_t<decltype(container)>;
        return Part{name, [&container] { return container.GetParameterValue(Engine::kLayerTuningPosition); },
                    [&container](float value) { container.SetParameterValue(Engine::kLayerTuningPosition, value); }};
    };
    const Part parts[] = {
        part("synth 1", engine.GetSynth1().GetEngine()),
        part("synth 2", engine.GetSynth2().GetEngine()),
        part("multi-sample 1", engine.GetMultiSample1().GetEngine()),
        part("multi-sample 2", engine.GetMultiSample2().GetEngine()),
    };
    for (int k = 0; k < 300; ++k)
        host.Slice();
    for (const Part& each : parts)
    {
        const float held = each.get();
        const std::uint64_t before = engine.GetRestingBlockCount();
        for (int k = 0; k < 3; ++k)
            host.Slice();
        ASSERT_EQ(engine.GetRestingBlockCount() - before, 3u) << each.name;
        each.set(held + 7.0f);
        ASSERT_EQ(each.get(), held + 7.0f) << each.name;
        host.Slice();
        EXPECT_EQ(engine.GetRestingBlockCount() - before, 4u) << each.name;
        EXPECT_EQ(each.get(), held) << each.name;
    }
}

TEST(VornakRest, ARepeatedWalkTellsWhetherItsRunningNodesComputedADestination)
{
    // A routed LFO runs its block in every repeat of the resting walk and
    // its destinations follow it; unrouted, it rests.
    constexpr std::uint32_t kModulationsOwn = 16722;
    constexpr std::uint32_t kLfo1 = 5;
    constexpr std::uint32_t kLayerATuning = 56; // layer A's input 19
    constexpr std::uint32_t kBusFirst = 165;    // the master effects' entry 4
    VornakHost host;
    host.LoadPreset();
    host.Set(kModulationsOwn + 17, 1.0f); // "LFO1_TrigMode" 2
    host.Set(50 + 2, 0.75f);              // "LFO1_RateUnSynced"
    Modulations& modulations = host.Engine().GetModulations();
    const auto only = [](std::uint32_t destination) {
        Quilvane::dsp::ModDestinationSet set;
        set.Set(destination);
        return set;
    };
    const Quilvane::dsp::ModDestinationSet none;
    struct Step
    {
        const char* name;
        float tuningRoute;
        float busRoute;
        bool tuningLeft;
        bool busLeft;
    };
    const Step steps[] = {
        {"nothing routed", 0.5f, 0.5f, true, true},
        {"LFO1 on layer A's tuning", 1.0f, 0.5f, false, true},
        {"LFO1 on the bus's first input too", 1.0f, 1.0f, false, false},
        {"LFO1 on the bus's first input alone", 0.5f, 1.0f, true, false},
        {"both routes removed", 0.5f, 0.5f, true, true},
    };
    for (const Step& step : steps)
    {
        host.Set(RouteAmountId(kLfo1, kLayerATuning), step.tuningRoute);
        host.Set(RouteAmountId(kLfo1, kBusFirst), step.busRoute);
        // A write reaches the walk: it runs in full, and repeated nothing.
        host.Slice();
        EXPECT_FALSE(modulations.RepeatedWalkLeft(none)) << step.name;
        const std::uint64_t before = modulations.GetRestingWalkCount();
        for (int k = 0; k < 300; ++k)
            host.Slice();
        EXPECT_GT(modulations.GetRestingWalkCount() - before, 250u) << step.name;
        EXPECT_TRUE(modulations.RepeatedWalkLeft(none)) << step.name;
        EXPECT_EQ(modulations.RepeatedWalkLeft(only(kLayerATuning)), step.tuningLeft) << step.name;
        EXPECT_EQ(modulations.RepeatedWalkLeft(only(kBusFirst)), step.busLeft) << step.name;
        EXPECT_TRUE(modulations.RepeatedWalkLeft(only(57))) << step.name;
    }
}
