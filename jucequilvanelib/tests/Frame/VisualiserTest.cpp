// The visualisers built from GUI XML over recorded parameters and a fake
// stream: the meters' scales and timing, the clip latch, the peak readout's
// and the CPU meter's texts, the scope's window and its refusals, and the
// pixels each of them paints.

#include "FrameWindowFixture.h"

#include "../Widgets/StreamFixture.h"

#include "widgets/meters/CpuMeter.h"
#include "widgets/meters/Oscilloscope.h"
#include "widgets/meters/VuMeter.h"
#include "widgets/meters/VuMeterClip.h"
#include "widgets/meters/VuMeterViews.h"

#include <cmath>
#include <cstdlib>

namespace visualisertest
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::CpuMeter;
using Quilvane::JuceQuilvaneLib::ImageVuMeter;
using Quilvane::JuceQuilvaneLib::Oscilloscope;
using Quilvane::JuceQuilvaneLib::SoftVuMeter;
using Quilvane::JuceQuilvaneLib::VuMeter;
using Quilvane::JuceQuilvaneLib::VuMeterClip;
using Quilvane::JuceQuilvaneLib::VuMeterPeakDisplay;

constexpr unsigned kLevel = kFirstNumbered + 3;
constexpr unsigned kPeak = kFirstNumbered + 4;
constexpr unsigned kRelease = kFirstNumbered + 5;
constexpr unsigned kCpu = kFirstNumbered + 6;
constexpr unsigned kStream = kFirstNumbered + 7;
constexpr unsigned kReadout = kFirstNumbered + 8;
constexpr unsigned kImageLevel = kFirstNumbered + 9;
constexpr unsigned kFalling = kFirstNumbered + 10;
constexpr unsigned kFrequencies = kFirstData + 1;
constexpr float kRate = 48000.0f;

class VisualiserTest : public FrameWindowFixture
{
protected:
    void SetUp() override
    {
        mBuilder->mStreams[kStream] = &mStream.mFifo;
        ASSERT_TRUE(Build("visualisers.xml")) << mBuilder->GetBuildError();
    }
    Oscilloscope& Scope() { return BuiltAs<Oscilloscope>("Scope"); }
    void Frequencies(const std::vector<float>& list) { SetFrequencies(*mBuilder, kFrequencies, list); }
    void Play(float frequency, float amplitude, float seconds)
    {
        ASSERT_TRUE(mStream.Play(frequency, amplitude, seconds));
    }
    /** Rows of the component's snapshot where the column holds that colour. */
    static std::vector<int> RowsOf(juce::Component& component, int x, juce::Colour colour)
    {
        const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            if (ColoursNear(image.getPixelAt(x, y), colour, 40))
                rows.push_back(y);
        return rows;
    }

    /** Whether any pixel of the component's snapshot is near the colour. */
    static bool Shows(juce::Component& component, juce::Colour colour)
    {
        const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (ColoursNear(image.getPixelAt(x, y), colour, 10))
                    return true;
        return false;
    }

    FakeStream mStream{kRate};
};

TEST_F(VisualiserTest, ReleaseTimesBecomeTicksOfFortyMilliseconds)
{
    const SoftVuMeter& meter = BuiltAs<SoftVuMeter>("Release");
    EXPECT_EQ(meter.mReleaseTicks, 11) << "450 ms";
    EXPECT_EQ(meter.mPeakReleaseTicks, 11) << "the default peak release is 440 ms";
    EXPECT_NEAR(SoftVuMeter::PpmPosition(0.1f), 0.5f, 1e-6f);
    // The bar meter's image count, strip frames and peak cells.
    Quilvane::JuceQuilvaneLib::MeterImages images;
    images.mImageCount = 10;
    const struct
    {
        float position;
        int frame;
        int peakFrame;
    } rows[] = {{0.05f, 1, -1}, {0.75f, 8, 6}, {0.95f, 10, 8}, {1.2f, 10, 8}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(images.FrameOf(row.position), row.frame) << row.position;
        EXPECT_EQ(images.PeakFrameOf(row.position), row.peakFrame) << row.position;
    }
}

TEST_F(VisualiserTest, TheBarMeterFillsToTheLevelWithItsEdge)
{
    VuMeter& bar = BuiltAs<VuMeter>("Bar");
    EXPECT_FALSE(bar.IsStepTimerRunning()) << "no fall and no peak: no timer";
    mBuilder->Controller(kLevel)->Change(0.1f);
    EXPECT_FLOAT_EQ(bar.mLevel, 0.5f);
    EXPECT_TRUE(ColoursNear(PixelOf(bar, 10, 80), juce::Colour(0xFF00FF00u), 2)) << "below -20 dB";
    EXPECT_TRUE(ColoursNear(PixelOf(bar, 10, 51), juce::Colour(0xFFFFFFFFu), 2)) << "the edge at the level";
    EXPECT_EQ(PixelOf(bar, 10, 20).getAlpha(), 0) << "above the level";
    mBuilder->Controller(kLevel)->Change(0.0f);
    EXPECT_EQ(PixelOf(bar, 10, 80).getAlpha(), 0) << "silence";
}

TEST_F(VisualiserTest, AFallenBarMeterStopsSteppingAndTheNextValueMovesItAgain)
{
    VuMeter& bar = BuiltAs<VuMeter>("Falling");
    ASSERT_TRUE(bar.IsStepTimerRunning()) << "a fall to zero steps";
    ShowInWindow();
    ASSERT_TRUE(PumpUntil([&] { return !bar.IsStepTimerRunning(); })) << "at zero, nothing to step";
    EXPECT_EQ(PixelOf(bar, 10, 90).getAlpha(), 0);
    // A value after the rest shows and falls back by steps.
    mBuilder->Controller(kFalling)->Change(0.1f);
    EXPECT_TRUE(bar.IsStepTimerRunning());
    EXPECT_GT(bar.mLevel, 0.4f);
    EXPECT_TRUE(ColoursNear(PixelOf(bar, 10, 90), juce::Colour(0xFF00FF00u), 2)) << "the bar at its level";
    mBuilder->Controller(kFalling)->Change(0.0f);
    ASSERT_TRUE(PumpUntil([&] { return !bar.IsStepTimerRunning(); }));
    EXPECT_FLOAT_EQ(bar.mLevel, 0.0f);
    EXPECT_EQ(PixelOf(bar, 10, 90).getAlpha(), 0) << "fallen to silence";
}

TEST_F(VisualiserTest, TheImageMeterRevealsItsImageAndShowsThePeakCursor)
{
    ImageVuMeter& meter = BuiltAs<ImageVuMeter>("Image");
    ASSERT_TRUE(meter.mPeakEnabled);
    mBuilder->Controller(kImageLevel)->Change(1.0f);
    meter.Refresh();
    mBuilder->Controller(kImageLevel)->Change(0.1f);
    meter.Refresh();
    // The level at the middle: blue below it; the held peak's white cursor at the top.
    EXPECT_TRUE(ColoursNear(PixelOf(meter, 5, 40), juce::Colour(0xFF0000FFu), 2));
    EXPECT_EQ(PixelOf(meter, 5, 15).getAlpha(), 0);
    EXPECT_TRUE(ColoursNear(PixelOf(meter, 5, 2), juce::Colour(0xFFFFFFFFu), 2));
}

TEST_F(VisualiserTest, TheClipLatchesAtFullScaleAndTheReadoutShowsDecibels)
{
    VuMeterClip& clip = BuiltAs<VuMeterClip>("Clip");
    VuMeterPeakDisplay& readout = BuiltAs<VuMeterPeakDisplay>("Readout");
    EXPECT_EQ(readout.GetText(), "-inf");
    mBuilder->Controller(kPeak)->Change(0.9989f);
    EXPECT_FALSE(clip.mClipped);
    EXPECT_TRUE(ColoursNear(PixelOf(clip, 10, 10), juce::Colour(0xFF202020u), 2));
    mBuilder->Controller(kPeak)->Change(0.999f);
    EXPECT_TRUE(clip.mClipped);
    EXPECT_TRUE(ColoursNear(PixelOf(clip, 10, 10), juce::Colour(0xFFFF0000u), 2)) << "lit";
    mBuilder->Controller(kPeak)->Change(0.5f);
    EXPECT_TRUE(clip.mClipped) << "latched";
    // A click clears it, and its release leaves it clear.
    juce::ComponentPeer& peer = ShowInWindow();
    HeldPress(peer, {60.0f, 10.0f}, 50, 0.0f);
    EXPECT_FALSE(clip.mClipped);
    EXPECT_FALSE(clip.GetToggleState());
    EXPECT_TRUE(ColoursNear(PixelOf(clip, 10, 10), juce::Colour(0xFF202020u), 2)) << "dark again";
    mBuilder->Controller(kReadout)->Change(1.0f);
    EXPECT_EQ(readout.GetText(), "CLIP");
    mBuilder->Controller(kReadout)->Change(0.5f);
    EXPECT_EQ(readout.GetText(), "CLIP") << "a level below full scale waits for the reset";
    EXPECT_TRUE(readout.mAutoReset) << "its own reset time";
    EXPECT_TRUE(PumpUntil([&] { return readout.GetText() == "-6.0 dB"; })) << readout.GetText();
    // A reset takes the highest current level.
    mBuilder->Controller(kReadout)->mValue = 0.1f;
    readout.ResetPeak();
    EXPECT_EQ(readout.GetText(), "-20.0 dB");
    const struct
    {
        float value;
        bool unit;
        const char* text;
    } rows[] = {{0.0f, true, "-inf"}, {1.0f, true, "CLIP"}, {1.2f, true, "1.6 dB"}, {0.5f, false, "-6.0"}};
    for (const auto& row : rows)
        EXPECT_EQ(VuMeterPeakDisplay::TextOf(row.value, row.unit), row.text) << row.value;
    EXPECT_TRUE(Shows(readout, juce::Colour(0xFFFFFFFFu))) << "the text is painted";
}

/** The light and the readout bound to internal parameters, whose ids read
    as negative numbers. */
class InternalLevelTest : public FrameWindowFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("visualisers_internal.xml")) << mBuilder->GetBuildError(); }
};

TEST_F(InternalLevelTest, TheClipAndTheReadoutFollowAnInternalLevel)
{
    VuMeterClip& clip = BuiltAs<VuMeterClip>("Clip");
    VuMeterPeakDisplay& readout = BuiltAs<VuMeterPeakDisplay>("Readout");
    ASSERT_EQ(clip.GetParamCount(), 1u) << "the light is bound to its level";
    ASSERT_EQ(readout.GetParamCount(), 1u) << "the readout is bound to its level";
    // The engine's level reaches every view of the parameter.
    const auto level = [this](float value) {
        for (FakeController* made : mBuilder->mMade)
            if (made->mId == kFirstInternal + 1)
                made->Change(value);
    };
    level(0.5f);
    EXPECT_TRUE(PumpUntil([&] { return readout.GetText() == "-6.0 dB"; })) << readout.GetText();
    EXPECT_FALSE(clip.mClipped);
    level(1.0f);
    EXPECT_TRUE(clip.mClipped) << "the light latches at full scale";
    EXPECT_EQ(readout.GetText(), "CLIP");
}

TEST_F(VisualiserTest, TheCpuMeterShowsAWholePercentage)
{
    CpuMeter& cpu = BuiltAs<CpuMeter>("Cpu");
    const struct
    {
        float load;
        const char* text;
    } rows[] = {{0.257f, "25%"}, {0.999f, "99%"}, {1.0f, "100%"}, {1.5f, "150%"}};
    for (const auto& row : rows)
    {
        mBuilder->Controller(kCpu)->Change(row.load);
        EXPECT_EQ(cpu.GetText(), row.text) << row.load;
    }
    // 0.251 then 0.259: the second leaves the text as the first wrote it.
    mBuilder->Controller(kCpu)->Change(0.251f);
    EXPECT_EQ(cpu.GetText(), "25%");
    cpu.SetText("kept");
    mBuilder->Controller(kCpu)->Change(0.259f);
    EXPECT_EQ(cpu.GetText(), "kept");
    EXPECT_TRUE(Shows(cpu, juce::Colour(0xFFFFFFFFu))) << "the text is painted";
}

TEST_F(VisualiserTest, TheScopeWindowFitsThePeriodsOfItsFrequencies)
{
    const struct
    {
        std::vector<float> frequencies;
        float window;
    } rows[] = {{{100.0f, 200.0f}, 0.01f},
                {{100.0f, 150.0f}, 0.07f},
                {{440.0f}, 1.0f / 440.0f},
                {{10.0f}, 0.08f},
                {{0.0f, -5.0f}, -1.0f}};
    for (const auto& row : rows)
        EXPECT_NEAR(Oscilloscope::WindowOf(row.frequencies), row.window, 1e-5f) << row.frequencies.size();
    Oscilloscope& scope = Scope();
    EXPECT_NEAR(scope.GetWindowSeconds(), 0.02f, 1e-7f) << "after loading";
    ShowInWindow();
    Frequencies({0.0f, 0.0f});
    scope.Tick();
    EXPECT_NEAR(scope.GetWindowSeconds(), 0.02f, 1e-7f) << "an all-zero list keeps the window";
    Frequencies({100.0f, 150.0f});
    scope.Tick();
    EXPECT_NEAR(scope.GetWindowSeconds(), 0.07f, 1e-5f);
    EXPECT_EQ(scope.GetWindowSamples(), static_cast<int>(std::floor(scope.GetWindowSeconds() * kRate)));
    // A block shorter than the list fills only what it holds: 200 Hz and the 150 Hz kept.
    Frequencies({200.0f});
    scope.Tick();
    EXPECT_NEAR(scope.GetWindowSeconds(), Oscilloscope::WindowOf({200.0f, 150.0f}), 1e-6f);
}

TEST_F(VisualiserTest, TheScopeShowsItsWaveAloneWithNoReadoutOverIt)
{
    // Silence: the curve lies along the centre; above it, every pixel is the background,
    // whatever the text colour (no stream rate or period printed over the wave).
    Oscilloscope& scope = Scope();
    ShowInWindow();
    Frequencies({480.0f});
    scope.Tick();
    const juce::Image image = scope.createComponentSnapshot(scope.getLocalBounds(), true, 1.0f);
    int foreign = 0;
    for (int y = 0; y < image.getHeight() / 2 - 4; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!ColoursNear(image.getPixelAt(x, y), juce::Colour(0xff000000u), 10))
                ++foreign;
    EXPECT_EQ(foreign, 0);
    EXPECT_FALSE(RowsOf(scope, 150, juce::Colour(0xff21dd98u)).empty()) << "the curve is drawn";
}

TEST_F(VisualiserTest, TheScopeDrawsTheTriggeredWaveOfItsStream)
{
    Oscilloscope& scope = Scope();
    ASSERT_TRUE(scope.IsBound());
    EXPECT_FLOAT_EQ(scope.GetStreamRate(), kRate);
    ShowInWindow();
    Frequencies({480.0f});
    scope.Tick();
    EXPECT_NEAR(scope.GetWindowSeconds(), 1.0f / 480.0f, 1e-6f);
    const juce::Colour curve(0xff21dd98u);
    for (int tick = 0; tick < 6; ++tick)
    {
        Play(480.0f, 0.8f, 0.02f);
        scope.Tick();
    }
    // One period over the width, triggered at the rising zero crossing: the
    // curve starts at the centre, peaks at the first quarter, falls below
    // the centre in the second half.
    const std::vector<float>& pixels = scope.GetPixels();
    ASSERT_EQ(pixels.size(), 300u);
    EXPECT_NEAR(pixels[0], 0.0f, 0.05f);
    EXPECT_NEAR(pixels[75], 0.8f, 0.05f);
    EXPECT_NEAR(pixels[225], -0.8f, 0.05f);
    const std::vector<int> top = RowsOf(scope, 75, curve);
    const std::vector<int> bottom = RowsOf(scope, 225, curve);
    ASSERT_FALSE(top.empty());
    ASSERT_FALSE(bottom.empty());
    EXPECT_NEAR(top.front(), 50 - 40, 3) << "0.8 of the half height above the centre";
    EXPECT_NEAR(bottom.back(), 50 + 40, 3);
    const juce::Image image = scope.createComponentSnapshot(scope.getLocalBounds(), true, 1.0f);
    if (const char* folder = std::getenv("ORVELLA_TEST_PNG_DIR"))
    {
        juce::File file = juce::File(folder).getChildFile("oscilloscope.png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
}

// A hidden scope wakes nothing: the shared timer steps only scopes that show,
// and what the stream wrote meanwhile waits in its ring for the first step
// after the scope shows again.
TEST_F(VisualiserTest, AHiddenScopeIsNotSteppedAndDrawsWhatWaitedOnceItShowsAgain)
{
    Oscilloscope& scope = Scope();
    ASSERT_TRUE(scope.IsBound());
    EXPECT_FALSE(scope.IsStepping()) << "bound, not on the screen yet";
    ShowInWindow();
    EXPECT_TRUE(scope.IsStepping());
    Frequencies({480.0f});
    scope.Tick();
    juce::Component* parent = scope.getParentComponent();
    ASSERT_NE(parent, nullptr);
    const struct
    {
        const char* hidden;
        juce::Component* component;
        float amplitude;
    } rows[] = {{"the scope", &scope, 0.8f}, {"its parent", parent, 0.5f}, {"the scope again", &scope, 0.3f}};
    for (const auto& row : rows)
    {
        row.component->setVisible(false);
        EXPECT_FALSE(scope.IsStepping()) << row.hidden;
        for (int block = 0; block < 5; ++block)
            Play(480.0f, row.amplitude, 0.02f);
        row.component->setVisible(true);
        ASSERT_TRUE(scope.IsStepping()) << row.hidden;
        scope.Tick();
        const std::vector<float>& pixels = scope.GetPixels();
        ASSERT_EQ(pixels.size(), 300u);
        EXPECT_NEAR(pixels[75], row.amplitude, 0.05f) << row.hidden;
        EXPECT_NEAR(pixels[225], -row.amplitude, 0.05f) << row.hidden;
    }
}

TEST_F(VisualiserTest, AScopeWithoutTwoParametersIsRefused)
{
    ExpectCreationErrors(
        "oscilloscope", &Oscilloscope::Create,
        {{"param=\"5\"", "Oscilloscope R needs two parameters"}, {"", "Oscilloscope R needs two parameters"}});
}
} // namespace visualisertest
