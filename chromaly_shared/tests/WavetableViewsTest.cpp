// The wavetable viewers: the reading of wavetable files made with Python's
// wave module, the displayed cycle with its morph, phase modulations and
// folding, the drag of the table position, and both viewers' pixels drawn
// with Mesa's software GL.

#include "../../jucequilvanelib/tests/GL/GLTestSupport.h"
#include "../../qzcommon/tests/CollectionFixture.h"
#include "SynthViewsRender.h"

#include "chromaly_shared/gui/WaveTable3DViewer.h"
#include "chromaly_shared/gui/WaveTableViewer.h"
#include "chromaly_shared/gui/WavetableFrames.h"
#include "dsp/WavetableShapes.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace collectiontest
{
namespace
{
namespace cs = lib::ChromalyShared;
using gltest::GLWindow;
using gltest::Pixel;
using namespace juce::gl;

constexpr float kTwoPi = 6.2831853f;

/** The value MakeWav's files hold at sample n of channel 0. */
float FileValue(std::size_t n)
{
    const std::size_t frame = n / 2048;
    const std::size_t i = n % 2048;
    if (frame == 0)
        return 0.5f * std::sin(kTwoPi * float(i) / 2048.0f);
    if (frame == 1)
        return 0.25f;
    return frame % 2 == 0 ? 0.5f : -0.5f;
}

/** Resamples frame `frame` of the table to `points` as the viewers do. */
std::vector<float> Resampled(const float* frame, std::uint32_t points)
{
    std::vector<float> out(points);
    cs::WavetableFrames::Resample(frame, points, out.data());
    return out;
}

TEST(WavetableFilesTest, FramesChannelsAndFailuresAreReadAsTheOscillatorReadsThem)
{
    struct Case
    {
        const char* mName;
        int mChannels;
        std::size_t mSamples;
        cs::WavetableFrames::Outcome mOutcome;
        std::uint32_t mFrames;
    };
    const Case cases[] = {{"two.wav", 1, 4096, cs::WavetableFrames::Outcome::kLoaded, 2},
                          {"ragged.wav", 1, 5000, cs::WavetableFrames::Outcome::kLoaded, 2},
                          {"stereo.wav", 2, 6144, cs::WavetableFrames::Outcome::kLoaded, 3},
                          {"three.wav", 3, 4096, cs::WavetableFrames::Outcome::kLoaded, 2},
                          {"short.wav", 1, 2000, cs::WavetableFrames::Outcome::kFailed, 4},
                          {"many.wav", 1, 2048 * 260, cs::WavetableFrames::Outcome::kLoaded, 256}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        cs::WavetableFrames frames;
        EXPECT_EQ(frames.Load(MakeWav(c.mName, c.mChannels, c.mSamples)), c.mOutcome);
        ASSERT_EQ(frames.GetFrameCount(), c.mFrames);
        if (c.mOutcome != cs::WavetableFrames::Outcome::kLoaded)
            continue;
        for (std::uint32_t f = 0; f < std::min(c.mFrames, 3u); ++f)
            for (std::size_t i = 0; i < 2048; i += 97)
            {
                // Three channels and more give silent frames; else the left channel.
                const float expected = c.mChannels > 2 ? 0.0f : FileValue(f * 2048 + i);
                EXPECT_NEAR(frames.Frame(f)[i], expected, 1e-4f) << f << " " << i;
            }
    }
}

TEST(WavetableFilesTest, AnEmptyOrUnreadablePathGivesTheEnginesBuiltInTable)
{
    const char* scratch = std::getenv("ORVELLA_TEST_TMP");
    const std::filesystem::path folder = std::filesystem::path(scratch != nullptr ? scratch : "/tmp") / "wavetables";
    std::filesystem::create_directories(folder);
    const std::string corrupt = (folder / "corrupt.wav").string();
    std::ofstream(corrupt) << "RIFF\x10\x00\x00\x00WAVEfmt garbage that is no wave file";
    for (const std::string& path : {std::string(), corrupt, (folder / "missing.wav").string(), folder.string()})
    {
        SCOPED_TRACE(path);
        cs::WavetableFrames frames;
        EXPECT_EQ(frames.Load(path),
                  path.empty() ? cs::WavetableFrames::Outcome::kBuiltIn : cs::WavetableFrames::Outcome::kFailed);
        ASSERT_EQ(frames.GetFrameCount(), 4u);
        const std::vector<float>& engine = Quilvane::dsp::WavetableShapes::BuiltInTable();
        for (std::size_t i = 0; i < 4 * 2048; ++i)
            ASSERT_EQ(frames.Frame(0)[i], engine[i]) << i;
        for (std::size_t i = 0; i < 2048; i += 64)
        {
            const float u = float(i) / 2048.0f;
            EXPECT_NEAR(frames.Frame(0)[i], std::sin(kTwoPi * u), 1e-5f);
            EXPECT_NEAR(frames.Frame(3)[i], i < 1024 ? 1.0f : (i == 1024 ? 0.0f : -1.0f), 1e-6f);
            EXPECT_NEAR(frames.Frame(2)[i], 1.0f - 2.0f * u, 0.0032f);
        }
    }
}

TEST(WavetableFilesTest, ThePathIsTheTextBeforeTheFirstZeroByteAndAtMost256Bytes)
{
    EXPECT_EQ(cs::WavetableFrames::PathFromData(std::string("/a/b.wav\0\0junk", 14)), "/a/b.wav");
    EXPECT_EQ(cs::WavetableFrames::PathFromData(std::string(300, 'x')).size(), 256u);
    EXPECT_EQ(cs::WavetableFrames::PathFromData(std::string()), "");
}

/** The parameters of a synth part's wavetable oscillator as the viewers bind them. */
class WavetableViewerTest : public CollectionFixture
{
protected:
    WavetableViewerTest()
    {
        mModel.Add("Path", 0).mDataSize = 256;
        mModel.Add("Pos", 0);
        mModel.Add("Morph", 2);
        mModel.Add("Fold", 0);
        mModel.Add("FoldMod", 0);
        mModel.Add("FoldShape", 3);
        mModel.Add("PhaseDist", 0);
        mModel.Add("PhaseDistTarget", 7);
        mModel.Add("PhaseMod", 0);
        mModel.Add("FreqMod", 0);
        mModel.Add("FmType", 3);
        mModel.Add("ModShape", 10);
    }

    static std::string Declarations()
    {
        const std::pair<const char*, const char*> params[] = {{"Path", "wt-path"},
                                                              {"Pos", "wt-pos"},
                                                              {"Pos", "wt-pos-mod"},
                                                              {"Morph", "morph"},
                                                              {"Fold", "fold"},
                                                              {"FoldMod", "fold-mod"},
                                                              {"FoldShape", "fold-shape"},
                                                              {"PhaseDist", "phase-dist"},
                                                              {"PhaseDistTarget", "phase-dist-target"},
                                                              {"PhaseMod", "phase-mod"},
                                                              {"FreqMod", "freq-mod"},
                                                              {"FmType", "fm-type"},
                                                              {"ModShape", "modosc-shape"}};
        std::string text;
        for (const auto& [param, title] : params)
            text += std::string("<multiple_params param=\"") + param + "\" title=\"" + title + "\"/>";
        return text;
    }

    cs::WaveTableViewer& Viewer(int width = 200, int height = 100)
    {
        XmlElement element("<wtviewer>" + Declarations() + "</wtviewer>");
        mViewer = cs::WaveTableViewer::Create(element.Node(), "Viewer", Shared());
        auto& viewer = dynamic_cast<cs::WaveTableViewer&>(*mViewer);
        mRoot->addAndMakeVisible(viewer);
        viewer.setBounds(0, 0, width, height);
        viewer.UpdateAfterChildrenLoading();
        viewer.LayoutChildren();
        return viewer;
    }

    void SetPath(const std::string& path)
    {
        std::string bytes = path;
        bytes.resize(256, '\0');
        mModel.ChangeData("Path", bytes);
    }

    static void ExpectCurve(const cs::WaveTableViewer& viewer, const std::vector<float>& expected, float tolerance)
    {
        const std::vector<float>& curve = viewer.GetCurve();
        ASSERT_EQ(curve.size(), expected.size());
        for (std::size_t i = 0; i < curve.size(); ++i)
            ASSERT_NEAR(curve[i], expected[i], tolerance) << "point " << i;
    }

    std::unique_ptr<ui::SmartComponent> mViewer;
};

TEST_F(WavetableViewerTest, TheBuiltInTableShowsTheSineAtTheStartAndTheSquareAtTheEnd)
{
    cs::WaveTableViewer& viewer = Viewer();
    const std::vector<float>& table = Quilvane::dsp::WavetableShapes::BuiltInTable();
    EXPECT_EQ(viewer.GetFrameCount(), 4u);
    // With every modulation off the frame is drawn as resampled.
    ExpectCurve(viewer, Resampled(table.data(), 200), 0.0f);
    mModel.Change("Pos", 1.0f);
    ExpectCurve(viewer, Resampled(table.data() + 3 * 2048, 200), 0.0f);
    mModel.Change("Pos", 0.5f);
    // Morph off: frame trunc(0.5 * 3 * 4 / 3) = 2, the falling ramp.
    ExpectCurve(viewer, Resampled(table.data() + 2 * 2048, 200), 0.0f);
}

TEST_F(WavetableViewerTest, MorphShowsTheAverageOfTwoFramesAndWithoutItTheSecond)
{
    const std::string path = MakeWav("morph.wav", 1, 4096);
    cs::WaveTableViewer& viewer = Viewer(256, 100);
    int failures = 0;
    ui::SignalInfo signal;
    ASSERT_TRUE(viewer.GetSignal("LoadingFailed", signal));
    boost::any_cast<ui::SignalOf<void()>*>(signal.mObject)->connect([&failures] { ++failures; });
    SetPath(path);
    ASSERT_EQ(viewer.GetFrameCount(), 2u);
    cs::WavetableFrames frames;
    frames.Load(path);
    const std::vector<float> first = Resampled(frames.Frame(0), 256);
    const std::vector<float> second = Resampled(frames.Frame(1), 256);
    mModel.Change("Pos", 0.5f);
    ExpectCurve(viewer, second, 0.0f);
    mModel.Change("Morph", 1.0f);
    std::vector<float> average(256);
    for (std::size_t i = 0; i < 256; ++i)
        average[i] = 0.5f * first[i] + 0.5f * second[i];
    ExpectCurve(viewer, average, 1e-6f);
    EXPECT_EQ(failures, 0);
    // A corrupt file: the built-in table and the signal; the empty path: the
    // built-in table without it.
    const std::string corrupt = (std::filesystem::path(path).parent_path() / "broken.wav").string();
    std::ofstream(corrupt) << "no wave";
    SetPath(corrupt);
    EXPECT_EQ(viewer.GetFrameCount(), 4u);
    EXPECT_EQ(failures, 1);
    SetPath("");
    EXPECT_EQ(failures, 1);
}

TEST_F(WavetableViewerTest, ThreeChannelsGiveAFlatLineWithoutAFailure)
{
    const std::string path = MakeWav("flat.wav", 3, 4096);
    cs::WaveTableViewer& viewer = Viewer();
    int failures = 0;
    ui::SignalInfo signal;
    ASSERT_TRUE(viewer.GetSignal("LoadingFailed", signal));
    boost::any_cast<ui::SignalOf<void()>*>(signal.mObject)->connect([&failures] { ++failures; });
    SetPath(path);
    EXPECT_EQ(viewer.GetFrameCount(), 2u);
    ExpectCurve(viewer, std::vector<float>(200, 0.0f), 0.0f);
    EXPECT_EQ(failures, 0);
}

TEST_F(WavetableViewerTest, FoldingActsOnlyWithAnAmountAndFollowsTheEnginesCurve)
{
    cs::WaveTableViewer& viewer = Viewer();
    const std::vector<float> plain = viewer.GetCurve();
    for (int shape = 0; shape < 3; ++shape)
    {
        mModel.Change("FoldShape", mModel.Index("FoldShape", shape));
        ExpectCurve(viewer, plain, 0.0f);
    }
    // Half an amount (below 1) blends the sine with the fold curve read at
    // 1024 y + 4096.
    mModel.Change("FoldShape", mModel.Index("FoldShape", 0));
    mModel.Change("Fold", 0.5f);
    const float* curve = Quilvane::dsp::WavetableShapes::FoldTable(0);
    std::vector<float> folded(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        const float x = 1024.0f * plain[i] + 4096.0f;
        const float f = std::floor(x);
        const auto k = static_cast<std::uint32_t>(f) & 2047u;
        const float t = curve[k] + (curve[k + 1] - curve[k]) * (x - f);
        folded[i] = plain[i] + 0.5f * (t - plain[i]);
    }
    ExpectCurve(viewer, folded, 1e-5f);
}

TEST_F(WavetableViewerTest, PhaseDistortionAndPhaseModulationMoveTheReadPositions)
{
    cs::WaveTableViewer& viewer = Viewer();
    const std::vector<float> plain = viewer.GetCurve();
    // A distortion amount without a curve chosen changes nothing.
    mModel.Change("PhaseDist", 1.0f);
    ExpectCurve(viewer, plain, 0.0f);
    // Curve 3 (index 2) at full amount reads the frame through the engine's
    // transform: the first point stays the frame's start.
    mModel.Change("PhaseDistTarget", mModel.Index("PhaseDistTarget", 3));
    const std::vector<float> distorted = viewer.GetCurve();
    const float* transform = Quilvane::dsp::WavetableShapes::PhaseTransformTable(3);
    const std::vector<float> sine = Resampled(Quilvane::dsp::WavetableShapes::BuiltInTable().data(), 200);
    for (std::size_t i = 0; i < 200; i += 25)
    {
        const float u = float(i) * 2047.0f / 200.0f;
        const auto k = static_cast<std::uint32_t>(u);
        float q = (transform[k] + (u - float(k)) * (transform[k + 1] - transform[k])) * 200.0f;
        q = std::fmod(q, 200.0f);
        const auto n = static_cast<std::uint32_t>(q);
        const float expected = sine[n] + (q - float(n)) * (sine[(n + 1) % 200] - sine[n]);
        EXPECT_NEAR(distorted[i], expected, 1e-4f) << i;
    }
    // Phase modulation by a sine modulation oscillator: the positions move.
    mModel.Change("PhaseDistTarget", 0.0f);
    mModel.Change("PhaseMod", 0.25f);
    const std::vector<float>& modulated = viewer.GetCurve();
    float difference = 0.0f;
    for (std::size_t i = 0; i < 200; ++i)
        difference = std::max(difference, std::abs(modulated[i] - plain[i]));
    EXPECT_GT(difference, 0.1f);
    for (float y : modulated)
        EXPECT_TRUE(std::isfinite(y));
}

TEST_F(WavetableViewerTest, EveryModulationAtOnceStaysInsideTheFrame)
{
    cs::WaveTableViewer& viewer = Viewer();
    const std::pair<const char*, float> settings[] = {
        {"PhaseDist", 0.7f}, {"PhaseDistTarget", 0.9f}, {"PhaseMod", 1.0f}, {"FreqMod", 1.0f}, {"FmType", 0.9f},
        {"Fold", 0.8f},      {"FoldMod", 1.0f},         {"Morph", 1.0f}};
    for (int shape = 0; shape < 10; ++shape)
    {
        mModel.Change("ModShape", mModel.Index("ModShape", shape));
        for (const auto& [name, value] : settings)
            mModel.Change(name, value);
        for (float y : viewer.GetCurve())
            ASSERT_TRUE(std::isfinite(y) && std::abs(y) <= 1.5f) << shape;
    }
}

TEST_F(WavetableViewerTest, A600PixelDragSweepsTheTablePositionFrom0To1InOneGesture)
{
    cs::WaveTableViewer& viewer = Viewer(200, 100);
    viewer.setBounds(0, 0, 200, 100);
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {100.0f, 90.0f}, false);
    Pointer(peer, {100.0f, 90.0f}, true);
    for (int step = 1; step <= 10; ++step)
        Pointer(peer, {100.0f, 90.0f - 60.0f * float(step)}, true);
    EXPECT_NEAR(mModel["Pos"].mValue, 1.0f, 1e-4f);
    Pointer(peer, {100.0f, -600.0f}, true);
    EXPECT_EQ(mModel["Pos"].mValue, 1.0f);
    Pointer(peer, {100.0f, -600.0f}, false);
    // The whole drag is one host gesture.
    EXPECT_EQ(mModel["Pos"].mBegins, 1);
}

TEST_F(WavetableViewerTest, TheCurveIsDrawnInItsColourOverAFadingGlow)
{
    cs::WaveTableViewer& viewer = Viewer(200, 100);
    viewer.GetDrawable().GetForeground().SetColour(juce::Colour(0xff20e0a0u));
    mModel.Change("Pos", 1.0f); // the square: +1 for the first half, -1 for the second
    viewer.Refresh();
    std::vector<Pixel> pixels;
    {
        GLWindow window(200, 100);
        // Band: bottom 8, height 72; the square's top at 8 + 72 = 80, bottom at 8.
        pixels = Render(window, viewer, {{50, 80}, {150, 8}, {50, 20}, {50, 60}, {150, 60}});
    }
    EXPECT_GT(pixels[0].g, 200) << "curve on the top half";
    EXPECT_GT(pixels[1].g, 200) << "curve on the bottom half";
    // Between the curve and the centre line the glow is faint; nearer the
    // centre line fainter still; outside the fill nothing.
    EXPECT_GT(pixels[3].g, 0);
    EXPECT_LT(pixels[3].g, 100);
    EXPECT_EQ(pixels[2].a, 0);
    EXPECT_EQ(pixels[4].a, 0);
}

class WavetableViewer3DTest : public WavetableViewerTest
{
protected:
    cs::WaveTable3DViewer& Viewer3D(int width, int height)
    {
        XmlElement element("<wt3dviewer><multiple_params param=\"Path\"/><multiple_params param=\"Pos\"/>"
                           "<multiple_params param=\"Pos\"/><multiple_params param=\"Morph\"/></wt3dviewer>");
        mViewer3D = cs::WaveTable3DViewer::Create(element.Node(), "Viewer3D", Shared());
        auto& viewer = dynamic_cast<cs::WaveTable3DViewer&>(*mViewer3D);
        mRoot->addAndMakeVisible(viewer);
        viewer.setBounds(0, 0, width, height);
        viewer.UpdateAfterChildrenLoading();
        viewer.LayoutChildren();
        return viewer;
    }

    std::unique_ptr<ui::SmartComponent> mViewer3D;
};

TEST_F(WavetableViewer3DTest, FramesAreStackedAndCloseFramesShareRibbons)
{
    struct Case
    {
        std::size_t mSamples;
        int mHeight;
        std::uint32_t mFrames;
        std::uint32_t mStep;
    };
    // One frame: no offsets; 256 frames on 300 pixels: dy = 171 / 255, every 7th frame.
    const Case cases[] = {{2048, 300, 1, 1}, {2048 * 4, 300, 4, 1}, {2048 * 256, 300, 256, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFrames);
        const std::string path = MakeWav("stack" + std::to_string(c.mFrames) + ".wav", 1, c.mSamples);
        cs::WaveTable3DViewer& viewer = Viewer3D(200, c.mHeight);
        SetPath(path);
        ASSERT_EQ(viewer.GetFrameCount(), c.mFrames);
        // Margin 10, usable width 180, 126 points per frame.
        ASSERT_EQ(viewer.GetPointsPerFrame(), 126u);
        const float dy =
            c.mFrames > 1 ? (0.77f * float(c.mHeight) - 0.2f * float(c.mHeight)) / float(c.mFrames - 1) : 0.0f;
        EXPECT_NEAR(viewer.GetFrameStepY(), dy, 1e-4f);
        std::vector<std::uint32_t> ribbons;
        for (std::uint32_t i = 0; i < c.mFrames; i += c.mStep)
            ribbons.push_back(i);
        if (ribbons.back() != c.mFrames - 1)
            ribbons.push_back(c.mFrames - 1);
        EXPECT_EQ(viewer.GetRibbonFrames(), ribbons);
        const juce::Vector3D<float> first = viewer.Vertex(0, 0);
        EXPECT_FLOAT_EQ(first.x, 10.0f);
        EXPECT_NEAR(first.y, 0.13f * float(c.mHeight), 1e-3f); // frame 0 starts at a sine's 0
        const juce::Vector3D<float> last = viewer.Vertex(c.mFrames - 1, 125);
        // The last frame is shifted by the width the points leave, 180 - 126.
        EXPECT_NEAR(last.x, 10.0f + (c.mFrames > 1 ? 54.0f : 0.0f) + 125.0f, 1e-3f);
        EXPECT_NEAR(last.z, float(c.mFrames - 1) * 255.0f / float(c.mFrames) + 1.0f, 1e-3f);
        for (std::uint32_t j = 0; j < 126; j += 25)
            EXPECT_NEAR(viewer.Normal(0, j).length(), 1.0f, 1e-4f);
    }
}

TEST_F(WavetableViewer3DTest, ThePlayedFrameIsHighlightedAndMorphBlendsItsNeighbours)
{
    const std::string path = MakeWav("four.wav", 1, 2048 * 4);
    cs::WaveTable3DViewer& viewer = Viewer3D(200, 300);
    SetPath(path);
    const auto highlightY = [&viewer](std::uint32_t j) { return viewer.GetHighlight()[2 * j + 1]; };
    mModel.Change("Pos", 1.25f / 3.0f);
    // Morph off: frame min(3, trunc(1.25 * 4 / 3)) = 1.
    EXPECT_NEAR(highlightY(10), viewer.Vertex(1, 10).y, 1e-4f);
    mModel.Change("Morph", 1.0f);
    EXPECT_NEAR(highlightY(10), 0.75f * viewer.Vertex(1, 10).y + 0.25f * viewer.Vertex(2, 10).y, 1e-3f);
}

TEST_F(WavetableViewer3DTest, TheFramesShowAsLitRibbonsWithTheHighlightOnTop)
{
    const std::string path = MakeWav("lit.wav", 1, 2048 * 8);
    cs::WaveTable3DViewer& viewer = Viewer3D(200, 150);
    viewer.GetDrawable().GetForeground().SetColour(juce::Colour(0xff3080ffu));
    viewer.GetDrawable().GetBorder().SetColour(juce::Colour(0xffff4020u));
    SetPath(path);
    mModel.Change("Pos", 0.0f);
    std::vector<juce::Point<int>> points;
    // The highlighted frame 0 (a half-amplitude sine); frame 1 (0.25) and frame 7 (-0.5) as ribbons.
    const auto at = [&viewer](std::uint32_t frame, std::uint32_t j) {
        const juce::Vector3D<float> v = viewer.Vertex(frame, j);
        return juce::Point<int>(int(std::lround(v.x)), int(std::lround(v.y)));
    };
    points = {at(0, 31), at(1, 60), at(7, 60), {5, 140}};
    std::vector<Pixel> pixels;
    {
        GLWindow window(200, 150);
        pixels = Render(window, viewer, points);
    }
    EXPECT_GT(pixels[0].r, 200) << "highlight";
    EXPECT_LT(pixels[0].b, 100);
    for (int k : {1, 2})
    {
        EXPECT_GT(pixels[k].b, 40) << "ribbon " << k;
        EXPECT_GT(pixels[k].b, pixels[k].r) << "ribbon " << k;
    }
    EXPECT_EQ(pixels[3].a, 0);
}

TEST_F(WavetableViewer3DTest, LoadingWavetablesWhileFramesRenderKeepsTheThreadsApart)
{
    const std::string tables[] = {MakeWav("eight.wav", 1, 8 * 2048), MakeWav("pair.wav", 2, 2 * 2048), ""};
    cs::WaveTableViewer& flat = Viewer(200, 100);
    cs::WaveTable3DViewer& stacked = Viewer3D(200, 100);
    const juce::Colour looks[] = {juce::Colour(0xff20e0a0u), juce::Colour(0xffe04020u)};
    GLWindow window(200, 100);
    // On the message thread while the render thread draws both viewers: a
    // wavetable is loaded (or the built-in table comes back), the table
    // position, morph and fold move, and the viewers' colours change as a
    // style or the widget editor changes them.
    gltest::Ticker edits(2, [&](int tick) {
        if (tick % 3 == 0)
            SetPath(tables[(tick / 3) % 3]);
        const float v = static_cast<float>(tick % 10) / 10.0f;
        mModel.Change("Pos", v);
        mModel.Change("Morph", static_cast<float>(tick % 2));
        mModel.Change("Fold", v / 2.0f);
        if (tick % 5 == 0)
            for (ui::SmartComponent* viewer :
                 {static_cast<ui::SmartComponent*>(&flat), static_cast<ui::SmartComponent*>(&stacked)})
            {
                viewer->GetDrawable().GetForeground().SetColour(looks[(tick / 5) % 2]);
                viewer->GetDrawable().GetBorder().SetColour(looks[(tick / 5 + 1) % 2]);
            }
    });
    EXPECT_EQ(gltest::DrawFrames(window, 40,
                                 [&] {
                                     flat.RenderOpenGLWithinParentContext();
                                     stacked.RenderOpenGLWithinParentContext();
                                 }),
              40);
    EXPECT_GT(edits.Ticks(), 0) << "the loads met the frames";
}
} // namespace
} // namespace collectiontest
