// The rebufferizer's silence and hand-out: silence handed out exactly through every
// cause that ends it, the processor's report of zero buffers, host outputs written
// portion by portion, a throwing render, empty slot lists, in-place buffers and
// stale input channels.

#include "RebufferizerTestRig.h"

#include "Processing/Rebufferizer.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/LogTestSupport.h"
#include "FakeProcessor.h"
#include "Sanitizers.h"

#include "../../basictools/tests/ResidentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace rebufferizertest;
using Quilvane::Processor::Info_V6;

// ---------------------------------------------------------------------------
// Silence handed out

namespace
{
/** A processor side that clears its slices, as the engine does, and writes the
    samples a row asks for into the first slice it renders after. */
struct QuietEngine
{
    struct Mark
    {
        std::uint32_t mBuffer; // 0 and 1: outputs; 2 and 3: feedback streams
        std::uint32_t mFrame;  // in the slice
        float mValue;
    };
    std::vector<Mark> mMarks;
    /** Reports which of its buffers hold +0, and leaves uncleared the buffers the host
        gives at +0, as the engine does. */
    bool mReports = false;
    /** Slices given with every buffer at +0. */
    std::uint32_t mGivenAtZero = 0;

    static float Value(void*, std::int32_t) { return 0.0f; }

    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        using namespace Quilvane::Processor;
        auto& engine = *static_cast<QuietEngine*>(context);
        const std::uint32_t given = engine.mReports ? slice->renderReport : 0u;
        const std::uint32_t both = kRenderGivenOutputsZero | kRenderGivenFeedbackZero;
        engine.mGivenAtZero += (given & both) == both ? 1 : 0;
        // The other leaves the word as the host set it, as a processor that never reads it does.
        for (std::uint32_t channel = 0; channel < slice->outputCount && (given & kRenderGivenOutputsZero) == 0;
             ++channel)
            std::fill(slice->outputs[channel], slice->outputs[channel] + slice->frameCount, 0.0f);
        for (std::uint32_t stream = 0; stream < slice->auxiliaryCount && (given & kRenderGivenFeedbackZero) == 0;
             ++stream)
            std::fill(slice->auxiliaryBuffers[stream], slice->auxiliaryBuffers[stream] + slice->frameCount, 0.0f);
        for (const Mark& mark : engine.mMarks)
        {
            float* buffer = mark.mBuffer < 2 ? slice->outputs[mark.mBuffer] : slice->auxiliaryBuffers[mark.mBuffer - 2];
            buffer[std::min(mark.mFrame, slice->frameCount - 1)] = mark.mValue;
        }
        engine.mMarks.clear();
        if (engine.mReports)
        {
            auto zero = [slice](float* const* buffers, std::uint32_t count) {
                for (std::uint32_t channel = 0; channel < count; ++channel)
                    for (std::uint32_t frame = 0; frame < slice->frameCount; ++frame)
                        if (std::signbit(buffers[channel][frame]) || buffers[channel][frame] != 0.0f)
                            return false;
                return true;
            };
            slice->renderReport =
                (zero(slice->outputs, slice->outputCount) ? Quilvane::Processor::kRenderReportOutputsZero : 0u) |
                (zero(slice->auxiliaryBuffers, slice->auxiliaryCount) ? Quilvane::Processor::kRenderReportFeedbackZero
                                                                      : 0u);
        }
        return 1;
    }
};

/** One rebufferizer with its host buffers: two outputs and two feedback streams. */
struct QuietRig
{
    static constexpr std::uint32_t kOutputFrames = 5000;

    QuietRig()
    {
        Info_V6 info = testsupport::MakeTestInfo(48, 9);
        info.auxiliaryCount = 2;
        mRebufferizer.SetUp(info, 0);
        mRebufferizer.SetSliceSize(48);
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            mOutput[channel].assign(kOutputFrames, 0.0f);
            mOutputPointers[channel] = mOutput[channel].data();
            // A handler's feedback buffers hold the longest host block.
            mFeedback[channel].assign(kLargestHostBlock, 0.0f);
        }
        mFeedbackPointers = {mFeedback[0].data(), mFeedback[1].data()};
        mRecord.outputCount = 2;
        mRecord.auxiliaryCount = 2;
        mRecord.sampleRate = 48000.0f;
        mRecord.header.sampleRate = 48000.0f;
    }

    /** One block into the host outputs, first filled with what a host may leave there. */
    bool Run(std::uint32_t frames, const std::vector<QuietEngine::Mark>& marks)
    {
        for (std::vector<float>& channel : mOutput)
            std::fill(channel.begin(), channel.end(), 7.0f);
        mRecord.outputs = mOutputPointers;
        mRecord.auxiliaryBuffers = mFeedbackPointers.data();
        mRecord.frameCount = frames;
        mRecord.midiIn.count = 0;
        mRecord.parametersIn.count = 0;
        mRecord.midiOut.count = 0;
        mRecord.parametersOut.count = 0;
        mEngine.mMarks = marks;
        return mRebufferizer.Process(mRecord, &mEngine, &QuietEngine::Value, &mEngine, &QuietEngine::Render);
    }

    Rebufferizer mRebufferizer;
    QuietEngine mEngine;
    std::vector<float> mOutput[2];
    float* mOutputPointers[2] = {};
    std::vector<float> mFeedback[2];
    std::array<float*, 2> mFeedbackPointers{};
    ProcessDataWithBuffers mRecord;
};

/** Whether two buffers hold the same bits. */
bool SameBits(const float* a, const float* b, std::uint32_t frames)
{
    return std::memcmp(a, b, frames * sizeof(float)) == 0;
}

/** What a row of the silence tables does before its block. */
enum class RigStep
{
    kNone,
    kSliceSize64,
    kSliceSize48,
    kReset,
    kFixed480,
    kNotFixed,
    kMoveFeedback, // the host names other feedback buffers (the test moves them)
    kOneOutput,    // the host names one output channel
    kTwoOutputs    // and both again
};

/** One block of a silence table: its cause, the step before it, its frames and what the
    processor writes in its first slice. */
struct RigRow
{
    const char* mCause;
    RigStep mStep;
    std::uint32_t mFrames;
    std::vector<QuietEngine::Mark> mMarks;
    // Frames not known to be +0 (past the last slice rendered, or of a slice that was
    // not all +0) may leave silence unreported, never reported where it is not. Such
    // rows hand out frames that are not +0 (each says so), so they are checked exactly.
    bool mMayGoUnreported = false;
};

void ApplyRigStep(Rebufferizer& rebufferizer, RigStep step)
{
    switch (step)
    {
    case RigStep::kSliceSize64:
        rebufferizer.SetSliceSize(64);
        break;
    case RigStep::kSliceSize48:
        rebufferizer.SetSliceSize(48);
        break;
    case RigStep::kReset:
        rebufferizer.Reset();
        break;
    case RigStep::kFixed480:
        rebufferizer.SetFixedHostBlockSize(480, true);
        break;
    case RigStep::kNotFixed:
        rebufferizer.SetFixedHostBlockSize(512, false);
        break;
    default:
        break;
    }
}

bool AllPositiveZero(const float* samples, std::uint32_t frames)
{
    return std::all_of(samples, samples + frames, [](float sample) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof(bits));
        return bits == 0;
    });
}
} // namespace

// Through silence and each cause that ends it, silence is reported for a block exactly
// when every output sample handed out in it is +0 (what the host's buffers held before
// does not count), from the first block of each cause on.
TEST(RebufferizerSilence, SilenceHandedOutIsExactThroughEveryCauseThatEndsIt)
{
    using Step = RigStep;
    using Row = RigRow;
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Row> rows = {
        {"silence from the start", Step::kNone, 512, {}},
        {"silence", Step::kNone, 512, {}},
        {"a note in an output", Step::kNone, 512, {{0, 5, 0.25f}}},
        {"the block after the note", Step::kNone, 512, {}},
        {"silence after the note", Step::kNone, 512, {}},
        {"a meter moves, the outputs silent", Step::kNone, 512, {{3, 47, 1e-3f}}},
        {"the block after the meter", Step::kNone, 512, {}},
        {"silence after the meter", Step::kNone, 512, {}},
        {"-0 in an output", Step::kNone, 512, {{1, 0, -0.0f}}},
        {"silence after -0", Step::kNone, 512, {}},
        {"a denormal in the feedback", Step::kNone, 512, {{2, 20, denormal}}},
        {"a NaN in an output", Step::kNone, 512, {{0, 30, nan}}},
        {"silence after the NaN", Step::kNone, 512, {}},
        {"silence again", Step::kNone, 512, {}},
        {"a block longer than the slice buffers", Step::kNone, 4500, {}},
        {"a note in a long block", Step::kNone, 4500, {{2, 40, 0.5f}}},
        {"silence in long blocks", Step::kNone, 4500, {}},
        {"silence in long blocks again", Step::kNone, 4500, {}},
        {"a short block", Step::kNone, 100, {}},
        {"a note in a short block", Step::kNone, 100, {{2, 3, 0.5f}}},
        {"one frame", Step::kNone, 1, {}},
        {"one frame after", Step::kNone, 1, {}},
        {"silence after short blocks", Step::kNone, 512, {}},
        {"silence", Step::kNone, 512, {}},
        // Frames 48 to 63 of the outputs are left loud by a longer slice, then not
        // rendered again by the shorter slices that follow.
        {"a note in a block's last slice", Step::kNone, 48, {{0, 10, 0.5f}}},
        {"one longer slice over that note, loud at its end", Step::kSliceSize64, 64, {{1, 20, 0.5f}, {0, 62, 0.5f}}},
        {"shorter slices over it", Step::kSliceSize48, 512, {}},
        {"a longer slice", Step::kSliceSize64, 512, {}, true},
        {"a note with the longer slice", Step::kNone, 512, {{3, 63, 0.5f}}},
        {"silence with the longer slice", Step::kNone, 512, {}},
        {"a reset", Step::kReset, 512, {{0, 1, 0.5f}}},
        {"silence after the reset", Step::kNone, 512, {}},
        {"the slice as before", Step::kSliceSize48, 512, {}},
        {"blocks aligned with the slices", Step::kFixed480, 480, {}},
        {"a meter while aligned", Step::kNone, 480, {{2, 10, 0.5f}}},
        {"aligned silence", Step::kNone, 480, {}},
        {"aligned silence again", Step::kNone, 480, {}},
        {"blocks no longer aligned", Step::kNotFixed, 512, {}},
        {"silence", Step::kNone, 512, {}},
        {"silence again", Step::kNone, 512, {}},
        {"a note while not aligned", Step::kNone, 512, {{1, 47, 0.5f}}},
        {"silence after it", Step::kNone, 512, {}},
        // A slice rendered in one block, handed out in the next, which renders none.
        {"a reset", Step::kReset, 32, {}},
        {"a short block completing a slice, notes in it", Step::kNone, 16, {{0, 5, 0.5f}, {1, 30, 0.5f}}},
        {"a short block handing that slice out", Step::kNone, 16, {}},
        {"the rest of that slice after the short blocks", Step::kNone, 512, {}, true},
        // Frames of a longer slice that a shorter one did not render again.
        {"a note in a block's last slice, before the longer slice", Step::kNone, 48, {{0, 10, 0.5f}}},
        {"one longer slice, loud near its end", Step::kSliceSize64, 64, {{1, 40, 0.5f}, {0, 60, 0.5f}}, true},
        {"one shorter slice", Step::kSliceSize48, 48, {}, true},
        {"the longer slice again", Step::kSliceSize64, 64, {}, true},
        {"silence with the longer slice", Step::kNone, 512, {}},
        {"silence at the end", Step::kNone, 512, {}},
    };

    QuietRig own;
    int silentBlocks = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        Rebufferizer& rebufferizer = own.mRebufferizer;
        ApplyRigStep(rebufferizer, row.mStep);
        ASSERT_TRUE(own.Run(row.mFrames, row.mMarks));
        const bool silent =
            AllPositiveZero(own.mOutput[0].data(), row.mFrames) && AllPositiveZero(own.mOutput[1].data(), row.mFrames);
        if (row.mMayGoUnreported)
        {
            EXPECT_FALSE(silent) << "the row cannot show a report of silence";
            EXPECT_TRUE(silent || !rebufferizer.HandedOutSilence());
        }
        else
            EXPECT_EQ(silent, rebufferizer.HandedOutSilence());
        silentBlocks += silent ? 1 : 0;
    }
    EXPECT_GE(silentBlocks, 20);

    // A block refused or of no frames hands out nothing, whatever the block before reported.
    ASSERT_TRUE(own.Run(512, {}));
    ASSERT_TRUE(own.mRebufferizer.HandedOutSilence());
    ASSERT_TRUE(own.Run(0, {}));
    EXPECT_FALSE(own.mRebufferizer.HandedOutSilence());
    ASSERT_TRUE(own.Run(512, {}));
    ASSERT_TRUE(own.mRebufferizer.HandedOutSilence());
    own.mRecord.auxiliaryCount = 1;
    EXPECT_FALSE(
        own.mRebufferizer.Process(own.mRecord, &own.mEngine, &QuietEngine::Value, &own.mEngine, &QuietEngine::Render));
    EXPECT_FALSE(own.mRebufferizer.HandedOutSilence());
    own.mRecord.auxiliaryCount = 2;

    // Unasked, the rendered slices are not scanned: silent blocks go unreported until
    // the report is asked for again and a slice is rendered after that.
    own.mRebufferizer.SetSilenceWanted(false);
    for (int block = 0; block < 2; ++block)
    {
        ASSERT_TRUE(own.Run(512, {}));
        EXPECT_TRUE(AllPositiveZero(own.mOutput[0].data(), 512));
        EXPECT_FALSE(own.mRebufferizer.HandedOutSilence());
    }
    own.mRebufferizer.SetSilenceWanted(true);
    ASSERT_TRUE(own.Run(512, {}));
    EXPECT_FALSE(own.mRebufferizer.HandedOutSilence()) << "the carried slice was not scanned";
    ASSERT_TRUE(own.Run(512, {}));
    EXPECT_TRUE(own.mRebufferizer.HandedOutSilence());
}

// The processor's report of buffers holding +0, and its slice buffers left uncleared where
// the rebufferizer gives them at +0, change nothing the host receives: block by block, its
// outputs, both feedback streams and the silence reported are those of a rebufferizer whose
// processor reports nothing and reads nothing of the word, through a note ending into rest,
// a feedback stream moving while the outputs rest, feedback buffers the host moves, resets,
// aligned and carried slices, slice sizes changing over loud frames, long, short and
// one-frame blocks.
TEST(RebufferizerSilence, TheProcessorsReportOfZeroBuffersChangesNothingTheHostReceives)
{
    using Step = RigStep;
    const std::vector<RigRow> rows = {
        {"rest", Step::kNone, 512, {}},
        {"rest again", Step::kNone, 512, {}},
        {"a note", Step::kNone, 512, {{0, 5, 0.25f}, {2, 5, 0.5f}, {3, 40, -0.5f}}},
        {"the note ends", Step::kNone, 512, {{1, 47, 1e-3f}}},
        {"the block after the note", Step::kNone, 512, {}},
        {"rest after the note", Step::kNone, 512, {}},
        {"a feedback stream moves while the outputs rest", Step::kNone, 512, {{3, 10, 0.125f}}},
        {"it moves on", Step::kNone, 512, {{2, 47, 0.25f}}},
        {"it stops", Step::kNone, 512, {}},
        {"rest", Step::kNone, 512, {}},
        {"-0 in the feedback", Step::kNone, 512, {{2, 0, -0.0f}}},
        {"rest after -0", Step::kNone, 512, {}},
        {"the host moves its feedback buffers", Step::kMoveFeedback, 512, {}},
        {"rest in the moved buffers", Step::kNone, 512, {}},
        {"the host moves them back", Step::kMoveFeedback, 512, {}},
        {"a long block", Step::kNone, 4500, {}},
        {"a long block with feedback", Step::kNone, 4500, {{3, 30, 0.5f}}},
        {"long rest", Step::kNone, 4500, {}},
        {"long rest again", Step::kNone, 4500, {}},
        {"a short block after long ones", Step::kNone, 100, {}},
        {"feedback in a short block", Step::kNone, 100, {{2, 3, 0.5f}}},
        {"one frame", Step::kNone, 1, {}},
        {"one frame after", Step::kNone, 1, {}},
        {"rest after short blocks", Step::kNone, 512, {}},
        {"a reset after feedback", Step::kReset, 512, {{3, 1, 0.5f}}},
        {"rest after the reset", Step::kNone, 512, {}},
        {"a longer slice", Step::kSliceSize64, 512, {}},
        {"feedback with the longer slice", Step::kNone, 512, {{2, 63, 0.5f}}},
        {"rest with the longer slice", Step::kNone, 512, {}},
        // Frames 48 to 63 of the slice buffers left loud by a longer slice, then not
        // rendered again by a shorter one: not given at +0 to the longer slice after.
        {"a note near the longer slice's end, one slice", Step::kNone, 64, {{0, 60, 0.5f}, {3, 62, 0.25f}}},
        {"one slice as before over it", Step::kSliceSize48, 48, {}},
        {"the longer slice again over the frames it left", Step::kSliceSize64, 64, {}},
        {"rest with the longer slice again", Step::kNone, 512, {}},
        {"the slice as before", Step::kSliceSize48, 512, {}},
        {"aligned blocks", Step::kFixed480, 480, {}},
        {"feedback while aligned", Step::kNone, 480, {{3, 10, 0.5f}}},
        {"aligned rest", Step::kNone, 480, {}},
        {"the host moves its buffers while aligned", Step::kMoveFeedback, 480, {}},
        {"aligned rest again", Step::kNone, 480, {}},
        {"blocks no longer aligned", Step::kNotFixed, 512, {}},
        {"rest", Step::kNone, 512, {}},
        {"a short block completing a slice, feedback in it", Step::kNone, 16, {{2, 5, 0.5f}}},
        {"a short block handing that slice out", Step::kNone, 16, {}},
        {"rest at the end", Step::kNone, 512, {}},
        {"rest at the end again", Step::kNone, 512, {}},
        // A slice rendered while the host names one output leaves the other channel's
        // buffer as the slice before left it; the report covers only the named channel.
        {"a reset before one output", Step::kReset, 32, {}},
        {"a short block rendering a slice, the second output loud", Step::kNone, 16, {{1, 40, 0.5f}}},
        {"the host names one output, a slice rendered", Step::kOneOutput, 64, {}},
        {"two outputs again, that slice handed out", Step::kTwoOutputs, 32, {}},
        {"rest with two outputs", Step::kNone, 512, {}},
    };

    QuietRig own;
    QuietRig reference;
    own.mEngine.mReports = true;
    // The buffers a host moves to hold what it last left there.
    std::vector<float> moved[2][2];
    for (auto& rig : moved)
        for (std::vector<float>& channel : rig)
            channel.assign(kLargestHostBlock, 7.0f);
    bool inMoved = false;
    int resting = 0;
    for (const RigRow& row : rows)
    {
        SCOPED_TRACE(row.mCause);
        QuietRig* rigs[2] = {&own, &reference};
        for (std::uint32_t index = 0; index < 2; ++index)
        {
            QuietRig& rig = *rigs[index];
            if (row.mStep == Step::kMoveFeedback)
            {
                for (std::uint32_t channel = 0; channel < 2; ++channel)
                    rig.mFeedbackPointers[channel] =
                        inMoved ? rig.mFeedback[channel].data() : moved[index][channel].data();
            }
            if (row.mStep == Step::kOneOutput || row.mStep == Step::kTwoOutputs)
                rig.mRecord.outputCount = row.mStep == Step::kOneOutput ? 1 : 2;
            ApplyRigStep(rig.mRebufferizer, row.mStep);
            ASSERT_TRUE(rig.Run(row.mFrames, row.mMarks));
        }
        if (row.mStep == Step::kMoveFeedback)
            inMoved = !inMoved;
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_TRUE(SameBits(own.mOutput[channel].data(), reference.mOutput[channel].data(), row.mFrames))
                << "output " << channel;
            EXPECT_TRUE(
                SameBits(own.mFeedbackPointers[channel], reference.mFeedbackPointers[channel], kLargestHostBlock))
                << "feedback " << channel;
        }
        EXPECT_EQ(reference.mRebufferizer.HandedOutSilence(), own.mRebufferizer.HandedOutSilence());
        resting += own.mRebufferizer.HandedOutSilence() ? 1 : 0;
    }
    EXPECT_GE(resting, 15);
    EXPECT_GE(own.mEngine.mGivenAtZero, 100u) << "slices at rest are given at +0";

    // At rest the copies are skipped: what the host's buffers hold beside the hand-out
    // stays, until the rebufferizer is reset or the buffers are named again.
    ASSERT_TRUE(own.Run(512, {}));
    ASSERT_TRUE(own.Run(512, {}));
    own.mFeedbackPointers[1][100] = 3.0f;
    ASSERT_TRUE(own.Run(512, {}));
    EXPECT_EQ(3.0f, own.mFeedbackPointers[1][100]) << "a copy of +0 over +0 was not skipped";
    own.mRebufferizer.Reset();
    ASSERT_TRUE(own.Run(512, {}));
    EXPECT_TRUE(AllPositiveZero(own.mFeedbackPointers[1], 512)) << "a reset kept what the host's buffers held";
}

// ---------------------------------------------------------------------------
// Host outputs written portion by portion

namespace
{
/** A processor side whose slices are +0 or loud by a pattern over the slice number; a loud
    slice's sample names its channel, slice and frame. It clears, or leaves the buffers the
    host gives at +0, and reports as the engine does when asked to. */
struct PatternEngine
{
    std::uint32_t mSlices = 0;
    std::uint32_t mLoudEvery = 0; // 0: never loud; else slices k with k % mLoudEvery == mLoudAt
    std::uint32_t mLoudAt = 0;
    bool mReports = false;

    bool Loud(std::uint32_t slice) const { return mLoudEvery != 0 && slice % mLoudEvery == mLoudAt; }
    static float Sample(std::uint32_t channel, std::uint32_t slice, std::uint32_t frame)
    {
        return (channel == 0 ? 1.0f : -1.0f) * static_cast<float>(slice * 1000 + frame + 1);
    }
    static float Value(void*, std::int32_t) { return 0.0f; }
    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        using namespace Quilvane::Processor;
        auto& engine = *static_cast<PatternEngine*>(context);
        const std::uint32_t index = engine.mSlices++;
        const bool given = engine.mReports && (slice->renderReport & kRenderGivenOutputsZero) != 0;
        const bool loud = engine.Loud(index);
        for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
            for (std::uint32_t frame = 0; frame < slice->frameCount; ++frame)
                if (loud || !given)
                    slice->outputs[channel][frame] = loud ? Sample(channel, index, frame) : 0.0f;
        slice->renderReport = engine.mReports && !loud ? kRenderReportOutputsZero : 0u;
        return 1;
    }
};

struct HandOutCase
{
    const char* mName;
    std::vector<std::uint32_t> mBlocks; // repeated until kFrames
    std::uint32_t mLoudEvery;
    std::uint32_t mLoudAt;
    bool mReports;
    bool mFixed = false; // the host promises its first block's size
    bool mSecondOutputNull = false;
    std::uint32_t mHostOutputs = 2; // the host's output channel count (the processor has 2)
    bool mOutputsNull = false;      // the host names no output channels at all
};

void PrintTo(const HandOutCase& test, std::ostream* out)
{
    *out << test.mName;
}

class RebufferizerHandOut : public ::testing::TestWithParam<HandOutCase>
{
};
} // namespace

// Whatever mix of +0 and loud slices a block hands out, each host output frame of the
// block gets the sample of the slice stream one slice earlier (the same slice when the
// blocks are aligned), every +0 with every bit clear, and no frame past the block nor a
// channel the host leaves null (or does not name) is written.
TEST_P(RebufferizerHandOut, EveryFrameOfTheBlockGetsItsSliceSampleAndNothingElseIsWritten)
{
    const HandOutCase& test = GetParam();
    constexpr std::uint32_t kSlice = 44;
    constexpr std::uint32_t kFrames = 6000;
    constexpr float kLeft = 7.0f; // what the host's buffers hold before each block
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(static_cast<std::int32_t>(kSlice), 9);
    info.auxiliaryCount = 0;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    rebufferizer.SetFixedHostBlockSize(test.mBlocks[0], test.mFixed);
    PatternEngine engine;
    engine.mLoudEvery = test.mLoudEvery;
    engine.mLoudAt = test.mLoudAt;
    engine.mReports = test.mReports;

    const std::uint32_t delay = test.mFixed ? 0 : kSlice;
    std::vector<float> output[2];
    ProcessDataWithBuffers record;
    record.outputCount = test.mHostOutputs;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t position = 0;
    int zeroFrames = 0;
    int loudFrames = 0;
    for (std::size_t block = 0; position < kFrames; ++block)
    {
        const std::uint32_t frames = std::min(test.mBlocks[block % test.mBlocks.size()], kFrames - position);
        if (test.mFixed && frames != test.mBlocks[0])
            break; // a shorter last block would take the delay from then on
        for (std::vector<float>& channel : output)
            channel.assign(frames + 64, kLeft);
        // As many pointers as the host names (a sanitizer sees a read past them); otherwise the
        // processor's second buffer sits next to them, to show a write to a channel not named.
        std::vector<float*> pointers = {output[0].data(), test.mSecondOutputNull ? nullptr : output[1].data()};
#if defined(ORVELLA_ADDRESS_SANITIZER)
        pointers.resize(test.mHostOutputs);
#endif
        record.outputs = test.mOutputsNull ? nullptr : pointers.data();
        record.frameCount = frames;
        ASSERT_TRUE(rebufferizer.Process(record, &engine, &PatternEngine::Value, &engine, &PatternEngine::Render));
        if (test.mOutputsNull)
        {
            EXPECT_FALSE(rebufferizer.HandedOutSilence()) << "silence claimed for outputs the host did not name";
        }
        for (std::uint32_t channel = 0; channel < 2; ++channel)
        {
            const bool written =
                !test.mOutputsNull && channel < test.mHostOutputs && (channel == 0 || !test.mSecondOutputNull);
            for (std::uint32_t frame = 0; frame < frames + 64; ++frame)
            {
                float expected = kLeft;
                const std::uint32_t at = position + frame; // host frame of the whole run
                if (frame < frames && written)
                {
                    expected = 0.0f;
                    if (at >= delay)
                    {
                        const std::uint32_t slice = (at - delay) / kSlice;
                        if (engine.Loud(slice))
                            expected = PatternEngine::Sample(channel, slice, (at - delay) % kSlice);
                    }
                    zeroFrames += expected == 0.0f ? 1 : 0;
                    loudFrames += expected != 0.0f ? 1 : 0;
                }
                std::uint32_t got = 0;
                std::uint32_t want = 0;
                std::memcpy(&got, &output[channel][frame], sizeof(got));
                std::memcpy(&want, &expected, sizeof(want));
                ASSERT_EQ(want, got) << "channel " << channel << ", block " << block << " of " << frames
                                     << " frames, frame " << frame << " (host frame " << at << ")";
            }
        }
        position += frames;
    }
    EXPECT_TRUE(test.mOutputsNull || zeroFrames > 0);
    EXPECT_TRUE(test.mOutputsNull || test.mLoudEvery == 0 || loudFrames > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Portions, RebufferizerHandOut,
    ::testing::Values(
        HandOutCase{"RestInBlocksOf512", {512}, 0, 0, true}, HandOutCase{"RestUnreported", {512}, 0, 0, false},
        HandOutCase{"EveryThirdSliceLoud", {512}, 3, 1, true},
        HandOutCase{"EveryOtherSliceLoudUnreported", {512}, 2, 0, false},
        HandOutCase{"AllButEveryFifthLoud", {512}, 5, 0, true},
        HandOutCase{"OneLoudSliceInVaryingBlocks", {100, 7, 1, 300, 44, 45, 43, 512}, 1000, 20, true},
        HandOutCase{"EveryFourthLoudInVaryingBlocks", {100, 7, 1, 300, 44, 45, 43, 512}, 4, 3, true},
        HandOutCase{"OneFrameBlocks", {1}, 3, 0, true}, HandOutCase{"AlignedBlocks", {176}, 3, 1, true, true},
        HandOutCase{"AlignedRest", {440}, 0, 0, true, true},
        HandOutCase{"SecondOutputNull", {512}, 3, 2, true, false, true},
        HandOutCase{"SecondOutputNullAtRest", {512}, 0, 0, false, false, true},
        HandOutCase{"OneHostOutput", {512}, 3, 2, true, false, false, 1},
        HandOutCase{"OneHostOutputAtRest", {512}, 0, 0, true, false, false, 1},
        HandOutCase{"NoHostOutputsAtRest", {512}, 0, 0, true, false, false, 2, true},
        HandOutCase{"NoHostOutputsWithLoudSlices", {100, 7, 1, 300, 512}, 3, 1, true, false, false, 2, true}));

namespace
{
/** The pattern engine, throwing instead of rendering on its third call. */
struct ThrowingEngine
{
    PatternEngine mPattern;
    std::uint32_t mCalls = 0;
    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        auto& engine = *static_cast<ThrowingEngine*>(context);
        if (engine.mCalls++ == 2)
            throw std::runtime_error("render failed");
        return PatternEngine::Render(&engine.mPattern, slice);
    }
};
} // namespace

// A call left by a throwing render leaves nothing for the next call: the +0 frames it had
// not written yet are not written into the next, shorter block (past its end, or over its
// loud frames).
TEST(RebufferizerSilence, ACallLeftByAThrowingRenderLeavesNoUnwrittenFramesForTheNext)
{
    constexpr std::uint32_t kSlice = 44;
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(static_cast<std::int32_t>(kSlice), 9);
    info.auxiliaryCount = 0;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    ThrowingEngine engine;
    engine.mPattern.mLoudEvery = 1000; // slice 1 only
    engine.mPattern.mLoudAt = 1;
    engine.mPattern.mReports = true;
    ProcessDataWithBuffers record;
    record.outputCount = 2;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;

    // 512 frames: the +0 carry and slice 0 handed out, the render of the third slice throws.
    std::vector<float> first[2] = {std::vector<float>(512, 7.0f), std::vector<float>(512, 7.0f)};
    float* firstPointers[2] = {first[0].data(), first[1].data()};
    record.outputs = firstPointers;
    record.frameCount = 512;
    EXPECT_THROW(rebufferizer.Process(record, &engine, &PatternEngine::Value, &engine, &ThrowingEngine::Render),
                 std::runtime_error);

    // 64 frames: the loud slice 1 (still in the carry) first, then +0. Under a sanitizer the
    // buffers end with the block; otherwise 64 frames past it hold 7.0 and must keep it.
#if defined(ORVELLA_ADDRESS_SANITIZER)
    constexpr std::uint32_t kBuffer = 64;
#else
    constexpr std::uint32_t kBuffer = 128;
#endif
    std::vector<float> second[2] = {std::vector<float>(kBuffer, 7.0f), std::vector<float>(kBuffer, 7.0f)};
    float* secondPointers[2] = {second[0].data(), second[1].data()};
    record.outputs = secondPointers;
    record.frameCount = 64;
    ASSERT_TRUE(rebufferizer.Process(record, &engine, &PatternEngine::Value, &engine, &ThrowingEngine::Render));
    for (std::uint32_t channel = 0; channel < 2; ++channel)
        for (std::uint32_t frame = 0; frame < kBuffer; ++frame)
        {
            const float expected = frame < kSlice ? PatternEngine::Sample(channel, 1, frame) : frame < 64 ? 0.0f : 7.0f;
            ASSERT_EQ(expected, second[channel][frame]) << "channel " << channel << ", frame " << frame;
        }
}

namespace
{
/** Renders +0 and names one slot MIDI list more than the block has (none), left empty. */
std::int32_t RenderAnExtraEmptySlotList(void* context, QuilvaneProcessData* slice)
{
    ++*static_cast<std::uint32_t*>(context);
    for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
        std::fill(slice->outputs[channel], slice->outputs[channel] + slice->frameCount, 0.0f);
    slice->partCount = 1;
    return 1;
}
} // namespace

// A slice naming a slot MIDI list beyond the block's, even an empty one, is noted once a
// slice, as the lists' full keeping notes it, when no list holds an entry.
TEST(RebufferizerSilence, AnEmptySlotListBeyondTheBlocksIsNotedOnceASlice)
{
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(44, 9);
    info.auxiliaryCount = 0;
    info.partCount = 1;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(44);
    std::vector<float> output[2] = {std::vector<float>(512), std::vector<float>(512)};
    float* pointers[2] = {output[0].data(), output[1].data()};
    ProcessDataWithBuffers record;
    record.outputs = pointers;
    record.outputCount = 2;
    record.frameCount = 512;
    record.partCount = 0;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t renders = 0;
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(rebufferizer.Process(record, nullptr, nullptr, &renders, &RenderAnExtraEmptySlotList));
    ASSERT_GT(renders, 30u);
    EXPECT_EQ(renders, rebufferizer.GetDiagnostics().Pending(ProcessingDiagnostics::kUnknownMidiSlot));
}

// A host working in place (its input buffers are its output buffers) gets its input one
// slice later through a pass-through processor, +0 stretches included: each input frame is
// read before its frame is written, whatever the blocks' sizes.
TEST(RebufferizerSilence, InPlaceBuffersGiveTheInputOneSliceLater)
{
    constexpr std::uint32_t kSlice = 44;
    constexpr std::uint32_t kFrames = 6000;
    const std::vector<std::uint32_t> sizes = {100, 7, 1, 300, 44, 45, 43, 512};
    // Every third slice of the input is +0, the others name their frame.
    auto input = [](std::uint32_t channel, std::uint32_t frame) {
        const float value = (frame / kSlice) % 3 == 0 ? 0.0f : static_cast<float>(frame + 1);
        return channel == 0 ? value : -value;
    };
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(static_cast<std::int32_t>(kSlice), 9);
    info.auxiliaryCount = 0;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    FakeEngine engine;
    ProcessDataWithBuffers record;
    record.inputCount = 2;
    record.outputCount = 2;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t position = 0;
    for (std::size_t block = 0; position < kFrames; ++block)
    {
        const std::uint32_t frames = std::min(sizes[block % sizes.size()], kFrames - position);
        std::vector<float> buffers[2] = {std::vector<float>(frames), std::vector<float>(frames)};
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            for (std::uint32_t frame = 0; frame < frames; ++frame)
                buffers[channel][frame] = input(channel, position + frame);
        float* pointers[2] = {buffers[0].data(), buffers[1].data()};
        record.inputs = pointers;
        record.outputs = pointers;
        record.frameCount = frames;
        ASSERT_TRUE(rebufferizer.Process(record, &engine, &FakeEngine::Value, &engine, &FakeEngine::Render));
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            for (std::uint32_t frame = 0; frame < frames; ++frame)
            {
                const std::uint32_t at = position + frame;
                const float expected = at >= kSlice ? input(channel, at - kSlice) : 0.0f;
                ASSERT_EQ(expected, buffers[channel][frame])
                    << "channel " << channel << ", block " << block << ", host frame " << at;
            }
        position += frames;
    }
}

#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
namespace
{
/** Reports its outputs at +0 while one sample of its first slice is not. */
std::int32_t RenderFalselyReportedSilence(void* context, QuilvaneProcessData* slice)
{
    auto& slices = *static_cast<std::uint32_t*>(context);
    for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
        std::fill(slice->outputs[channel], slice->outputs[channel] + slice->frameCount, 0.0f);
    if (slices++ == 0)
        slice->outputs[1][3] = 0.5f;
    slice->renderReport = Quilvane::Processor::kRenderReportOutputsZero;
    return 1;
}

/** One block whose first slice is falsely reported at +0, handed out in the block's next portion. */
void HandOutAFalselyReportedSlice()
{
    Rebufferizer rebufferizer;
    Info_V6 info = testsupport::MakeTestInfo(44, 9);
    info.auxiliaryCount = 0;
    rebufferizer.SetUp(info, 0);
    rebufferizer.SetSliceSize(44);
    std::vector<float> output[2] = {std::vector<float>(512), std::vector<float>(512)};
    float* pointers[2] = {output[0].data(), output[1].data()};
    ProcessDataWithBuffers record;
    record.outputs = pointers;
    record.outputCount = 2;
    record.frameCount = 512;
    record.sampleRate = 48000.0f;
    record.header.sampleRate = 48000.0f;
    std::uint32_t slices = 0;
    rebufferizer.Process(record, nullptr, nullptr, &slices, &RenderFalselyReportedSilence);
}
} // namespace

TEST(RebufferizerDeathTest, OutputsFalselyReportedAtZeroStopTheSanitizedProgramWhereHandedOut)
{
    EXPECT_DEATH(HandOutAFalselyReportedSlice(), "output 1 frame 3 is known to hold \\+0 but holds 0x3f000000");
}
#endif

// ---------------------------------------------------------------------------
// Input frames the host did not give

namespace staleinput
{
/** What one host block of a sequence brings as input. */
enum class Given
{
    kNone,          // no input array, no channels, no auxiliary inputs
    kAll,           // both inputs and the auxiliary input
    kNullArray,     // two channels named with a null array, no auxiliary inputs
    kFirstNull,     // both channels, the first one null, and the auxiliary input
    kOneChannel,    // the first channel only (a count of one)
    kAuxiliaryOnly, // the auxiliary input, no main inputs
};

struct Block
{
    std::uint32_t mFrames;
    Given mGiven;
    /** The block's automation asks the value callback, which throws before any of its
        frames is taken (a block shorter than a slice). */
    bool mThrows = false;
    /** What the owner does before the block (in the middle of a slice). */
    enum class Before
    {
        kNothing,
        kReset,
        kSliceSize, // the same slice size set again
    } mBefore = Before::kNothing;
};

struct Case
{
    const char* mName;
    std::vector<Block> mBlocks;
    /** The host promises blocks of one slice each (they line up with the slices). */
    bool mFixedSlice = false;
    /** How many blocks take the path at rest; not checked when negative. */
    int mBlocksAtRest = -1;
};

void PrintTo(const Case& test, std::ostream* out)
{
    *out << test.mName;
}

constexpr std::uint32_t kSlice = 32;
constexpr std::uint32_t kChannels = 3; // two inputs, then the auxiliary input

/** What the processor saw of each input channel, slice by slice. */
struct Seen
{
    std::vector<std::array<std::vector<float>, kChannels>> mSlices;

    static std::int32_t Render(void* context, QuilvaneProcessData* slice)
    {
        auto& seen = *static_cast<Seen*>(context);
        const auto* const* auxiliary = static_cast<float* const*>(slice->extraEvents);
        const float* channels[kChannels] = {slice->inputs[0], slice->inputs[1], auxiliary[0]};
        seen.mSlices.emplace_back();
        for (std::uint32_t channel = 0; channel < kChannels; ++channel)
            seen.mSlices.back()[channel].assign(channels[channel], channels[channel] + slice->frameCount);
        for (std::uint32_t channel = 0; channel < slice->outputCount; ++channel)
            std::fill(slice->outputs[channel], slice->outputs[channel] + slice->frameCount, 0.0f);
        return 1;
    }
    static float Throw(void*, std::int32_t) { throw std::runtime_error("value refused"); }
};

bool Gives(Given given, std::uint32_t channel)
{
    switch (given)
    {
    case Given::kNone:
    case Given::kNullArray:
        return false;
    case Given::kAll:
        return true;
    case Given::kFirstNull:
        return channel != 0;
    case Given::kOneChannel:
        return channel == 0;
    case Given::kAuxiliaryOnly:
        return channel == 2;
    }
    return false;
}

} // namespace staleinput

class RebufferizerStaleInput : public ::testing::TestWithParam<staleinput::Case>
{
};

// A slice taken over several host blocks hands the processor, in every input channel, the
// host's frames where the host gave that channel and +0 wherever it did not (a block without
// inputs, a null channel, fewer channels, a null array, a block left by a throwing value
// callback): never frames of an earlier slice or of the block that threw.
TEST_P(RebufferizerStaleInput, TheProcessorReadsTheHostsFramesOrZeroInEveryInputChannel)
{
    using namespace staleinput;
    const Case& test = GetParam();
    Info_V6 info = MakeInfo(static_cast<std::int32_t>(kSlice));
    info.listCapacity = 1;
    Rebufferizer rebufferizer;
    ASSERT_TRUE(rebufferizer.SetUp(info, 0));
    rebufferizer.SetSliceSize(kSlice);
    if (test.mFixedSlice)
        rebufferizer.SetFixedHostBlockSize(kSlice, true);

    // Every host frame of every channel is told apart from +0 and from every other.
    std::vector<float> expected[kChannels];
    std::uint32_t hostFrame = 0;
    Seen seen;
    for (const Block& block : test.mBlocks)
    {
        if (block.mBefore != Block::Before::kNothing)
        {
            // The frames of the open slice are dropped: none of them reaches the processor.
            if (block.mBefore == Block::Before::kReset)
                rebufferizer.Reset();
            else
                rebufferizer.SetSliceSize(kSlice);
            for (auto& channel : expected)
                channel.resize(channel.size() / kSlice * kSlice);
        }
        std::vector<float> input[kChannels];
        for (std::uint32_t channel = 0; channel < kChannels; ++channel)
            for (std::uint32_t frame = 0; frame < block.mFrames; ++frame)
                input[channel].push_back(static_cast<float>((channel + 1) * 100000 + hostFrame + frame + 1));
        hostFrame += block.mFrames;
        float* inputs[2] = {Gives(block.mGiven, 0) ? input[0].data() : nullptr,
                            Gives(block.mGiven, 1) ? input[1].data() : nullptr};
        float* auxiliary[1] = {input[2].data()};
        std::vector<float> output[2] = {std::vector<float>(block.mFrames), std::vector<float>(block.mFrames)};
        float* outputs[2] = {output[0].data(), output[1].data()};
        std::vector<float> feedback(kSlice * 8);
        float* feedbackPointer = feedback.data();

        ProcessDataWithBuffers record;
        record.outputs = outputs;
        record.outputCount = 2;
        record.auxiliaryBuffers = &feedbackPointer;
        record.auxiliaryCount = 1;
        record.sampleRate = 48000.0f;
        record.header.sampleRate = 48000.0f;
        record.frameCount = block.mFrames;
        const bool main = block.mGiven == Given::kAll || block.mGiven == Given::kFirstNull ||
                          block.mGiven == Given::kOneChannel || block.mGiven == Given::kNullArray;
        record.inputs = main && block.mGiven != Given::kNullArray ? inputs : nullptr;
        record.inputCount = !main ? 0 : block.mGiven == Given::kOneChannel ? 1 : 2;
        const bool withAuxiliary = Gives(block.mGiven, 2);
        record.extraEvents = withAuxiliary ? auxiliary : nullptr;
        record.extraEventCount = withAuxiliary ? 1 : 0;
        if (block.mThrows)
        {
            ASSERT_LT(block.mFrames, kSlice);
            AppendParameter(record.parametersIn, 16,
                            ParameterChange{3, static_cast<std::int32_t>(block.mFrames - 1), 0.5f});
            EXPECT_THROW(rebufferizer.Process(record, nullptr, &Seen::Throw, &seen, &Seen::Render), std::runtime_error);
            continue;
        }
        ASSERT_TRUE(rebufferizer.Process(record, nullptr, &Seen::Throw, &seen, &Seen::Render));
        for (std::uint32_t channel = 0; channel < kChannels; ++channel)
            for (std::uint32_t frame = 0; frame < block.mFrames; ++frame)
                expected[channel].push_back(Gives(block.mGiven, channel) ? input[channel][frame] : 0.0f);
    }

    ASSERT_EQ(expected[0].size() / kSlice, seen.mSlices.size());
    for (std::size_t slice = 0; slice < seen.mSlices.size(); ++slice)
        for (std::uint32_t channel = 0; channel < kChannels; ++channel)
            for (std::uint32_t frame = 0; frame < kSlice; ++frame)
            {
                const float want = expected[channel][slice * kSlice + frame];
                const float got = seen.mSlices[slice][channel][frame];
                ASSERT_EQ(std::memcmp(&want, &got, sizeof(float)), 0)
                    << "slice " << slice << ", channel " << channel << ", frame " << frame << ": " << got
                    << " instead of " << want;
            }
    if (test.mBlocksAtRest >= 0)
    {
        EXPECT_EQ(static_cast<std::uint64_t>(test.mBlocksAtRest), rebufferizer.GetBlocksAtRest());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RebufferizerStaleInput,
    ::testing::Values(
        staleinput::Case{
            "InputGapThenInput",
            {{40, staleinput::Given::kAll}, {20, staleinput::Given::kNone}, {40, staleinput::Given::kAll}}},
        // Once the slices without input have cleared what was given (the second block's
        // slice clears the frames after the given ones, the third's the given ones),
        // blocks without input take the path at rest again: the fourth and fifth.
        staleinput::Case{"AtRestAgainAfterInputStops",
                         {{40, staleinput::Given::kAll},
                          {24, staleinput::Given::kNone},
                          {64, staleinput::Given::kNone},
                          {32, staleinput::Given::kNone},
                          {32, staleinput::Given::kNone}},
                         false,
                         2},
        staleinput::Case{"AlignedBlocks",
                         {{32, staleinput::Given::kAll},
                          {32, staleinput::Given::kNone},
                          {32, staleinput::Given::kAll},
                          {32, staleinput::Given::kOneChannel},
                          {32, staleinput::Given::kNone}},
                         true},
        staleinput::Case{"ResetInTheMiddleOfASlice",
                         {{20, staleinput::Given::kAll},
                          {32, staleinput::Given::kNone, false, staleinput::Block::Before::kReset},
                          {40, staleinput::Given::kAll},
                          {30, staleinput::Given::kOneChannel, false, staleinput::Block::Before::kReset},
                          {34, staleinput::Given::kNone}},
                         false,
                         1},
        staleinput::Case{"SliceSizeSetInTheMiddleOfASlice",
                         {{20, staleinput::Given::kAll},
                          {32, staleinput::Given::kNone, false, staleinput::Block::Before::kSliceSize},
                          {40, staleinput::Given::kAll}}},
        staleinput::Case{"InputNoInputInput",
                         {{10, staleinput::Given::kAll},
                          {10, staleinput::Given::kNone},
                          {50, staleinput::Given::kAll},
                          {20, staleinput::Given::kNone},
                          {30, staleinput::Given::kAll}}},
        staleinput::Case{
            "InputThenSlicesAtRest",
            {{20, staleinput::Given::kAll}, {100, staleinput::Given::kNone}, {44, staleinput::Given::kAll}}},
        staleinput::Case{"NullChannel",
                         {{20, staleinput::Given::kAll},
                          {30, staleinput::Given::kFirstNull},
                          {30, staleinput::Given::kAll},
                          {40, staleinput::Given::kFirstNull}}},
        staleinput::Case{"FewerChannels",
                         {{20, staleinput::Given::kOneChannel},
                          {50, staleinput::Given::kAll},
                          {20, staleinput::Given::kOneChannel},
                          {40, staleinput::Given::kAll}}},
        staleinput::Case{"NullArray",
                         {{20, staleinput::Given::kAll},
                          {12, staleinput::Given::kNullArray},
                          {40, staleinput::Given::kAll},
                          {70, staleinput::Given::kNullArray}}},
        staleinput::Case{
            "AuxiliaryOnly",
            {{20, staleinput::Given::kAll}, {20, staleinput::Given::kAuxiliaryOnly}, {40, staleinput::Given::kAll}}},
        staleinput::Case{"ThrowingBlockWithInput",
                         {{20, staleinput::Given::kAll},
                          {8, staleinput::Given::kAll, true},
                          {8, staleinput::Given::kNone},
                          {40, staleinput::Given::kAll}}},
        staleinput::Case{
            "ThrowingBlockWithoutInput",
            {{20, staleinput::Given::kAll}, {8, staleinput::Given::kNone, true}, {40, staleinput::Given::kAll}}},
        staleinput::Case{"ThrowingBlockCompletingNothing",
                         {{20, staleinput::Given::kNone},
                          {8, staleinput::Given::kAll, true},
                          {20, staleinput::Given::kOneChannel},
                          {4, staleinput::Given::kNone},
                          {30, staleinput::Given::kAll}}}),
    [](const ::testing::TestParamInfo<staleinput::Case>& param) { return std::string(param.param.mName); });
