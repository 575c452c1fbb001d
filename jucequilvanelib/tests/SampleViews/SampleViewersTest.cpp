// The sample views: the viewer of a memory slot reduces the visible range to
// one column per drawing unit (minimum and maximum, or the interpolated curve
// when zoomed past one frame a column), announces the length and resets the
// zoom on each new sample, reduces only after a change and forgets a memory
// destroyed first; its bar form draws one rounded bar per step, as tall as
// its columns, none past the sample; the waveform display draws the cycle its
// two parameters choose; the waveform viewer reads its file (the right channel of
// a stereo one) and switches between envelope and points; the zoom ruler
// pans, zooms and paints its ticks where its range puts them.

#include "SampleViewsFixture.h"

#include "widgets/rulers/ZoomRuler.h"
#include "widgets/samples/DiscreteSampleViewer.h"
#include "widgets/samples/SampleViewer.h"
#include "widgets/samples/SampleWaveformViewer.h"
#include "widgets/samples/WaveformDisplay.h"

#include <boost/any.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <string>
#include <vector>

namespace sampleviewerstest
{
using namespace sampleviewstest;
using Quilvane::JuceQuilvaneLib::DiscreteSampleViewer;
using Quilvane::JuceQuilvaneLib::ISampleViewer;
using Quilvane::JuceQuilvaneLib::SampleViewer;
using Quilvane::JuceQuilvaneLib::SampleWaveformViewer;
using Quilvane::JuceQuilvaneLib::WaveformDisplay;
using Quilvane::JuceQuilvaneLib::ZoomRuler;
using Pair = std::pair<double, double>;

class SampleViewersTest : public SampleViewsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("samples.xml")) << mBuilder->GetBuildError();
        mMemory = dynamic_cast<Memory*>(mBuilder->GetShared().mSampleMemories.front());
        ASSERT_NE(mMemory, nullptr);
        Settle(*mMemory);
    }
    template <class... Args>
    void Watch(ui::SmartComponent& component, const std::string& signal, std::vector<std::tuple<Args...>>& into)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(component.GetSignal(signal, info)) << signal;
        mConnections.emplace_back(
            boost::any_cast<ui::SignalOf<void(Args...)>*>(info.mObject)->connect([&into](Args... args) {
                into.emplace_back(args...);
            }));
    }
    template <class... Args>
    void Call(ui::SmartComponent& component, const std::string& slot, Args... args)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(component.GetSlot(slot, info)) << slot;
        boost::any_cast<ui::SlotFunction<void(Args...)>>(info.mObject)(args...);
    }
    void SetPath(unsigned id, const std::string& path)
    {
        mParams->Controller(id)->SetData(path, true);
        ASSERT_TRUE(Settle(*mMemory));
    }
    static std::vector<float> Ramp(int count)
    {
        std::vector<float> values(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            values[static_cast<std::size_t>(i)] = static_cast<float>(i) / static_cast<float>(count);
        return values;
    }

    Memory* mMemory = nullptr;
    std::vector<boost::signals2::scoped_connection> mConnections;
};

TEST_F(SampleViewersTest, TheReductionTakesEachColumnsFramesOrInterpolates)
{
    const std::vector<float> ramp = Ramp(1000);
    ISampleViewer::Columns columns;
    // A quarter to three quarters: 500 frames in 10 columns of 50.
    ISampleViewer::Reduce(ramp, 1000, 0.25, 0.75, 10, columns);
    ASSERT_EQ(columns.size(), 10u);
    for (std::size_t k = 0; k < columns.size(); ++k)
    {
        EXPECT_FLOAT_EQ(columns[k].mIndex, static_cast<float>(k));
        EXPECT_FLOAT_EQ(columns[k].mMin, ramp[250 + 50 * k]);
        EXPECT_FLOAT_EQ(columns[k].mMax, ramp[250 + 50 * k + 49]);
    }
    // Past one frame a column: the curve through the frames, minimum = maximum.
    ISampleViewer::Reduce(ramp, 1000, 0.5, 0.502, 8, columns);
    ASSERT_EQ(columns.size(), 8u);
    for (const auto& column : columns)
        EXPECT_EQ(column.mMin, column.mMax);
    EXPECT_NEAR(columns[0].mMin, 0.5f, 1e-5f);
    EXPECT_NEAR(columns[4].mMin, 0.501f, 1e-5f) << "a ramp stays a ramp";
    // Past the end of the sample the columns are empty.
    ISampleViewer::Reduce(ramp, 1000, 0.9, 1.1, 4, columns);
    EXPECT_GT(columns[3].mMin, columns[3].mMax);
    ISampleViewer::Reduce(ramp, 1000, 0.0, 1.0, 0, columns);
    EXPECT_TRUE(columns.empty());
}

TEST_F(SampleViewersTest, ANewSampleResetsTheZoomAndAnnouncesItsLength)
{
    SKIP_WITHOUT_TOOL("sox");
    auto& viewer = BuiltAs<SampleViewer>("Viewer");
    std::vector<std::tuple<double, double>> zooms;
    std::vector<std::tuple<int>> lengths;
    std::vector<std::tuple<double, double>> lengthsAndRates;
    Watch(viewer, "ZoomChanged", zooms);
    Watch(viewer, "SampleLength", lengths);
    Watch(viewer, "SampleLengthAndSR", lengthsAndRates);
    Call(viewer, "NewZoom", 0.5, 0.25);
    EXPECT_EQ(viewer.GetZoomStart(), 0.25);
    EXPECT_EQ(viewer.GetZoomEnd(), 0.75);
    EXPECT_TRUE(zooms.empty());

    SetPath(201, Make("viewed", 2, 48000, 0.5));
    EXPECT_EQ(viewer.GetZoomStart(), 0.0);
    EXPECT_EQ(viewer.GetZoomEnd(), 1.0);
    EXPECT_EQ(zooms, (std::vector<std::tuple<double, double>>{{1.0, 0.0}}));
    EXPECT_EQ(lengths, (std::vector<std::tuple<int>>{{24000}}));
    EXPECT_EQ(lengthsAndRates, (std::vector<std::tuple<double, double>>{{24000.0, 48000.0}}));
    viewer.Rebuild();
    EXPECT_EQ(viewer.GetColumns(0).size(), 200u);
    EXPECT_EQ(viewer.GetColumns(1).size(), 200u);
    ASSERT_EQ(viewer.GetOutline(0).size(), 800u);
    EXPECT_EQ(viewer.GetOutline(1).size(), 800u);
    // A full-scale sine reaches from 5 % below the top to 5 % above the bottom (y grows upwards).
    float top = 0.0f;
    for (std::size_t i = 1; i < 400; i += 2)
        top = std::max(top, viewer.GetOutline(0)[i]);
    EXPECT_NEAR(top, 30.0f + 27.0f, 1.0f);

    // Nothing changed: no new reduction.
    const int reductions = viewer.GetReductionCount();
    viewer.Rebuild();
    EXPECT_EQ(viewer.GetReductionCount(), reductions);
    Call(viewer, "NewZoom", 0.5, 0.25);
    viewer.Rebuild();
    EXPECT_EQ(viewer.GetReductionCount(), reductions + 1);

    // Unloaded: no length, nothing drawn.
    SetPath(201, "");
    EXPECT_EQ(std::get<0>(lengths.back()), 0);
    EXPECT_EQ(lengthsAndRates.back(), std::make_tuple(0.0, 1.0));
    viewer.Rebuild();
    EXPECT_TRUE(viewer.GetOutline(0).empty());
}

TEST_F(SampleViewersTest, SilenceStillDrawsTheThinnestBand)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string path = mFolder + "/silence.wav";
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 1 -b 16 " + testsupport::ShellQuote(path) + " trim 0 0.5"), 0);
    SetPath(201, path);
    auto& viewer = BuiltAs<SampleViewer>("Viewer");
    viewer.Rebuild();
    const std::vector<float>& outline = viewer.GetOutline(0);
    ASSERT_EQ(outline.size(), 800u);
    EXPECT_TRUE(viewer.GetOutline(1).empty()) << "mono: one polygon";
    for (std::size_t i = 0; i < 200; ++i)
        EXPECT_FLOAT_EQ(outline[2 * i + 1] - outline[2 * (399 - i) + 1], 4.0f);
    EXPECT_EQ(viewer.GetCurveColour(), juce::Colour(0xFF00FF00u));
    Call<const std::string&>(viewer, "SetCurveColor", "b7x");
    EXPECT_EQ(viewer.GetCurveColour(), juce::Colour(0x000000B7u));
    Call<const std::string&>(viewer, "SetCurveColor", "zz");
    EXPECT_EQ(viewer.GetCurveColour(), juce::Colour(0x00FFFFFFu));
}

TEST_F(SampleViewersTest, TheBarViewerDrawsOneRoundedBarPerStepAsTallAsItsColumnsAndNonePastTheSample)
{
    SKIP_WITHOUT_TOOL("sox");
    SetPath(201, Make("bars", 2, 48000, 0.5));
    struct Case
    {
        const char* title;
        std::size_t bars;
        std::size_t points;
        float step;
        float width;
    };
    // 300 columns in steps of 6 + 4: 30 bars; the corner radius 10 is cut to just under half the
    // width (three segments a corner, four points each). 100 columns in steps of 8 without
    // padding: 12 bars, plain rectangles.
    for (const Case& c : {Case{"Bars", 30, 16, 10.0f, 6.0f}, Case{"Blocks", 12, 4, 8.0f, 8.0f}})
    {
        SCOPED_TRACE(c.title);
        auto& viewer = BuiltAs<DiscreteSampleViewer>(c.title);
        viewer.Rebuild();
        const std::vector<float>& outline = viewer.GetBarTemplate();
        ASSERT_EQ(outline.size(), 2 * c.points);
        for (std::size_t i = 0; i < c.points; ++i)
        {
            EXPECT_GE(outline[2 * i], -1e-4f);
            EXPECT_LE(outline[2 * i], c.width + 1e-4f);
            EXPECT_LE(std::fabs(outline[2 * i + 1]), c.width / 2.0f + 1e-4f);
        }
        const std::vector<float>& bars = viewer.GetBars();
        ASSERT_EQ(bars.size(), c.bars * c.points * 6);
        const auto height = static_cast<float>(viewer.getHeight());
        for (std::size_t j = 0; j < c.bars; ++j)
        {
            float left = FLT_MAX, right = -FLT_MAX, bottom = FLT_MAX, top = -FLT_MAX;
            for (std::size_t v = j * c.points * 3; v < (j + 1) * c.points * 3; ++v)
            {
                left = std::min(left, bars[2 * v]);
                right = std::max(right, bars[2 * v]);
                bottom = std::min(bottom, bars[2 * v + 1]);
                top = std::max(top, bars[2 * v + 1]);
            }
            EXPECT_NEAR(left, c.step * static_cast<float>(j), 1e-3f) << j;
            EXPECT_NEAR(right, c.step * static_cast<float>(j) + c.width, 1e-3f) << j;
            // A full-scale sine: every bar spans the height.
            EXPECT_NEAR(bottom, 0.0f, 0.5f) << j;
            EXPECT_NEAR(top, height, 0.5f) << j;
        }
    }

    // Half of the view past the sample's end: only the bars over the sample are drawn.
    auto& bars = BuiltAs<DiscreteSampleViewer>("Bars");
    Call(bars, "NewZoom", 0.5, 0.75);
    bars.Rebuild();
    EXPECT_EQ(bars.GetBars().size(), 15u * 16u * 6u);

    // Silence (sox's dither: a step or two of 16 bits): each bar is a square on the centre line.
    const std::string silence = mFolder + "/bars-silence.wav";
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 1 -b 16 " + testsupport::ShellQuote(silence) + " trim 0 0.5"),
              0);
    SetPath(201, silence);
    auto& blocks = BuiltAs<DiscreteSampleViewer>("Blocks");
    blocks.Rebuild();
    ASSERT_FALSE(blocks.GetBars().empty());
    for (std::size_t v = 0; v < blocks.GetBars().size() / 2; ++v)
    {
        EXPECT_GE(blocks.GetBars()[2 * v + 1], 16.0f - 0.01f);
        EXPECT_LE(blocks.GetBars()[2 * v + 1], 24.0f + 0.01f);
    }
}

TEST_F(SampleViewersTest, TheWaveformDisplayDrawsTheCycleItsParametersChoose)
{
    // "Param30" and "Param31" ("WaveForm", "Phase") are the fixture's ids 130 and 131.
    auto& display = BuiltAs<WaveformDisplay>("Shape");
    struct Step
    {
        float value;
        int shape;
    };
    // A quarter of the range a shape; 0.99 is still the falling ramp, 1 the square.
    for (const Step& step :
         {Step{0.0f, 0}, Step{0.25f, 1}, Step{0.5f, 2}, Step{0.75f, 3}, Step{0.99f, 3}, Step{1.0f, 4}})
    {
        mParams->Controller(130)->Change(step.value);
        EXPECT_EQ(display.GetWaveShape(), step.shape) << step.value;
    }
    mParams->Controller(131)->Change(0.25f);
    EXPECT_FLOAT_EQ(display.GetPhase(), 0.25f);
    EXPECT_FALSE(BuiltAs<WaveformDisplay>("Uncentred").IsCentred());

    // Each shape's first value and its quarter, centred and not; all within -1..1.
    struct Case
    {
        int shape;
        bool centred;
        float first, quarter;
    };
    std::vector<float> values;
    for (const Case& c : {Case{0, true, 0.0f, 1.0f}, Case{0, false, 0.0f, -1.0f}, Case{1, true, -1.0f, 0.0f},
                          Case{1, false, 1.0f, 0.0f}, Case{2, true, 0.0f, 0.5f}, Case{2, false, -1.0f, -0.5f},
                          Case{3, true, 0.0f, -0.5f}, Case{4, true, 1.0f, 1.0f}, Case{4, false, -1.0f, -1.0f}})
    {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << (c.centred ? " centred" : ""));
        WaveformDisplay::SampleCycle(c.shape, 0.0f, c.centred, 100, values);
        ASSERT_EQ(values.size(), 100u);
        EXPECT_NEAR(values[0], c.first, 1e-5f);
        EXPECT_NEAR(values[25], c.quarter, 1e-5f);
        for (const float v : values)
            EXPECT_LE(std::fabs(v), 1.0f);
    }
    WaveformDisplay::SampleCycle(5, 0.0f, true, 100, values);
    EXPECT_TRUE(values.empty()) << "a shape past the five draws nothing";

    // The square from the start: its first half at the bottom (positive values lie down),
    // its second at the top, the faint fill under the wave, the blue axis through the middle.
    mParams->Controller(130)->Change(1.0f);
    mParams->Controller(131)->Change(0.0f);
    const juce::Image image = display.createComponentSnapshot(display.getLocalBounds(), false);
    const auto redness = [&](int x, int y) {
        const juce::Colour c = image.getPixelAt(x, y);
        return static_cast<int>(c.getRed()) * c.getAlpha() / 255;
    };
    EXPECT_GT(redness(50, 195), 100) << "the stroke at the bottom";
    EXPECT_GT(redness(150, 5), 100) << "the stroke at the top";
    EXPECT_EQ(redness(50, 80), 0) << "nothing above the bottom half-cycle";
    EXPECT_GT(redness(150, 120), 0) << "the fill under the top half-cycle";
    EXPECT_LT(redness(150, 120), 60);
    EXPECT_EQ(image.getPixelAt(60, 100).getBlue(), 255) << "the horizontal axis";
    // The triangle is at the bottom half-way: the vertical axis shows above it.
    mParams->Controller(130)->Change(0.25f);
    const juce::Image triangle = display.createComponentSnapshot(display.getLocalBounds(), false);
    EXPECT_EQ(triangle.getPixelAt(100, 60).getBlue(), 255) << "the vertical axis";
    EXPECT_GT(static_cast<int>(triangle.getPixelAt(100, 195).getRed()), 100) << "the triangle's peak at the bottom";
}

TEST_F(SampleViewersTest, AViewerForgetsAMemoryDestroyedFirst)
{
    auto lone = std::make_unique<Memory>("Lone", nullptr, std::vector<unsigned>{1}, std::vector<unsigned>{1}, 9, 60000,
                                         nullptr);
    SampleViewer viewer("Orphan", lone.get(), 0);
    viewer.setSize(100, 40);
    EXPECT_EQ(viewer.mMemory, lone.get());
    lone.reset();
    EXPECT_EQ(viewer.mMemory, nullptr);
    viewer.OnSampleChanged(0);
    viewer.Rebuild();
    EXPECT_TRUE(viewer.GetOutline(0).empty());
    // Listening to another slot without a memory does nothing.
    Call(viewer, "ListenSlot", 1);
    EXPECT_EQ(viewer.mSlot, 0);
}

TEST_F(SampleViewersTest, TheWaveformViewerShowsTheRightChannelAsEnvelopeOrPoints)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string silent = mFolder + "/left.wav";
    const std::string sine = Make("right", 1, 8000, 0.5);
    const std::string stereo = mFolder + "/stereo-lr.wav";
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 1 -b 16 " + testsupport::ShellQuote(silent) + " trim 0 0.5"),
              0);
    ASSERT_EQ(testsupport::RunCommand("sox -M " + testsupport::ShellQuote(silent) + " " +
                                      testsupport::ShellQuote(sine) + " " + testsupport::ShellQuote(stereo)),
              0);
    auto& wave = BuiltAs<SampleWaveformViewer>("Wave");
    std::vector<std::tuple<int>> empties;
    std::vector<std::tuple<double, double>> zooms;
    std::vector<std::tuple<>> clicks;
    Watch(wave, "EmptySample", empties);
    Watch(wave, "ZoomChanged", zooms);
    Watch(wave, "ClickOnEmptyWaveform", clicks);
    mParams->Controller(204)->SetData(stereo, true);
    EXPECT_EQ(empties, (std::vector<std::tuple<int>>{{0}}));
    wave.timerCallback(SampleWaveformViewer::kLoadTimer);
    ASSERT_EQ(wave.GetValues().size(), 4000u);
    float peak = 0.0f;
    for (const float value : wave.GetValues())
        peak = std::max(peak, std::abs(value));
    EXPECT_GT(peak, 0.5f) << "the right channel, not the silent left one";
    EXPECT_FALSE(wave.IsPointMode());
    EXPECT_EQ(wave.GetTops().size(), 199u);
    EXPECT_EQ(zooms, (std::vector<std::tuple<double, double>>{{1.0, 0.0}, {1.0, 0.0}}));

    // 40 values over 200 columns: a line through the values.
    Call(wave, "NewZoom", 0.01, 0.5);
    EXPECT_TRUE(wave.IsPointMode());
    EXPECT_GT(wave.GetPoints().size(), 60u);
    EXPECT_LE(wave.GetPoints().size(), 90u);
    // At most one value: a flat line.
    Call(wave, "NewZoom", 0.0001, 0.5);
    EXPECT_EQ(wave.GetPoints(), (std::vector<float>{0.0f, 0.0f, 200.0f, 0.0f}));

    // The animation grows from silence to exactly full height in eleven steps.
    for (int i = 0; i < 11; ++i)
        wave.timerCallback(SampleWaveformViewer::kAnimationTimer);
    EXPECT_FLOAT_EQ(wave.GetAmplitude(), 1.0f);

    // Emptied: "EmptySample"(1), and a press asks for a file.
    mParams->Controller(204)->SetData("", true);
    EXPECT_EQ(std::get<0>(empties.back()), 1);
    wave.timerCallback(SampleWaveformViewer::kLoadTimer);
    EXPECT_TRUE(wave.GetValues().empty());
    wave.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, &wave, &wave, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(SampleViewersTest, TheZoomRulerPansAndZoomsWithinTheWhole)
{
    auto& ruler = BuiltAs<ZoomRuler>("Zoom");
    std::vector<std::tuple<double, double>> zooms;
    Watch(ruler, "ZoomChanged", zooms);
    Call(ruler, "NewZoom", 0.5, 0.25);
    EXPECT_EQ(ruler.GetStart(), 0.25);
    EXPECT_EQ(ruler.GetEnd(), 0.75);
    EXPECT_TRUE(zooms.empty()) << "a zoom from a view is not sent back";

    // A drag to the right moves the range towards the beginning.
    ruler.PressAt(200, 10);
    ruler.DragTo(240, 10);
    EXPECT_DOUBLE_EQ(ruler.GetStart(), 0.2);
    EXPECT_DOUBLE_EQ(ruler.GetEnd(), 0.7);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_NEAR(std::get<0>(zooms[0]), 0.5, 1e-6);
    EXPECT_NEAR(std::get<1>(zooms[0]), 0.2, 1e-6);
    // Never past the start.
    ruler.DragTo(4000, 10);
    EXPECT_DOUBLE_EQ(ruler.GetStart(), 0.0);
    EXPECT_NEAR(ruler.GetEnd(), 0.5, 1e-12);

    // Zooming in with the anchor at the left edge keeps the start.
    Call(ruler, "ResetZoom");
    EXPECT_EQ(zooms.back(), std::make_tuple(1.0, 0.0));
    ruler.PressAt(0, 10);
    ruler.DragTo(0, 60);
    EXPECT_DOUBLE_EQ(ruler.GetStart(), 0.0);
    EXPECT_NEAR(ruler.GetEnd(), 1.0 / 1.5, 1e-12);
    // At the right edge the end stays.
    Call(ruler, "ResetZoom");
    ruler.PressAt(400, 10);
    ruler.DragTo(400, 60);
    EXPECT_NEAR(ruler.GetStart(), 1.0 - 1.0 / 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(ruler.GetEnd(), 1.0);
    // A step of 100 pixels up or more is ignored.
    const std::size_t told = zooms.size();
    ruler.DragTo(400, -40);
    EXPECT_EQ(zooms.size(), told);

    // Without a zoom factor nothing narrower than the whole is shown.
    auto& stiff = BuiltAs<ZoomRuler>("Stiff");
    EXPECT_EQ(stiff.GetMinVisibleFraction(), 1.0);
    stiff.PressAt(200, 5);
    stiff.DragTo(200, 80);
    EXPECT_EQ(stiff.GetStart(), 0.0);
    EXPECT_EQ(stiff.GetEnd(), 1.0);
}

TEST_F(SampleViewersTest, TheZoomRulerPaintsItsTicksWhereTheRangePutsThem)
{
    auto& ruler = BuiltAs<ZoomRuler>("Zoom");
    Call(ruler, "NewZoom", 0.5, 0.25);
    // 2.5 to 7.5 over 400 units: 80 per unit. The label of the widest value
    // is wider than a unit: ticks on whole values, labels on multiples of 5.
    float tick = 0.0f;
    float label = 0.0f;
    ZoomRuler::Steps(50, 80.0f, tick, label);
    EXPECT_EQ(tick, 0.5f);
    EXPECT_EQ(label, 1.0f);
    ZoomRuler::Steps(100, 80.0f, tick, label);
    EXPECT_EQ(tick, 1.0f);
    EXPECT_EQ(label, 5.0f);
    const juce::Image image = ruler.createComponentSnapshot(ruler.getLocalBounds(), true, 1.0f);
    const juce::Colour background(0xFF102030u);
    ASSERT_EQ(image.getPixelAt(20, 2), background);
    const auto lit = [&](int x, int y) { return image.getPixelAt(x, y) != background; };
    for (const int x : {40, 120, 200, 280, 360})
        EXPECT_TRUE(lit(x, 2)) << "a tick of a whole value at " << x;
    for (const int x : {0, 80, 160, 240, 320})
        EXPECT_FALSE(lit(x, 2)) << "no tick between whole values at " << x;
    // The labelled tick of 5 reaches a quarter of the height (10), the others 6.
    EXPECT_TRUE(lit(200, 9));
    EXPECT_FALSE(lit(120, 7));
    EXPECT_TRUE(lit(120, 5));
    const auto textIn = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 12; y < 38; ++y)
                if (lit(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(textIn(190, 211)) << "the label 5 under its tick";
    EXPECT_FALSE(textIn(100, 141)) << "no label under 4";
}
} // namespace sampleviewerstest
