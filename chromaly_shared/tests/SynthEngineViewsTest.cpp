// The synth engines' views: the virtual-analog display's sum of its three
// oscillators (each wave's shape, octaves, levels, a change redrawn); the harmonic oscillator's
// partial viewer (its axis, window, fade on silence and pixels) and the
// grain window's shape screen (its eight shapes, the amount's drag as one
// gesture and its pixels), over a model of the instrument's parameters and
// drawn with Mesa's software GL.

#include "../../qzcommon/tests/CollectionFixture.h"
#include "SynthViewsRender.h"

#include "chromaly_shared/gui/HarmonicOscViewer.h"
#include "chromaly_shared/gui/VAOscViewer.h"
#include "chromaly_shared/gui/sgosc/ADNSampleMarker.h"
#include "chromaly_shared/gui/sgosc/ChromalySampleView.h"
#include "chromaly_shared/gui/sgosc/SampleMiniView.h"
#include "chromaly_shared/gui/sgosc/KeyMapView.h"
#include "chromaly_shared/gui/sgosc/SampleRingView.h"
#include "chromaly_shared/gui/sgosc/ShapeScreen.h"

#include "DeclarativeUI/SampleMemory.h"
#include "DeclarativeUI/SignalType.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <type_traits>

namespace collectiontest
{
namespace
{
namespace cs = lib::ChromalyShared;
using gltest::GLWindow;
using gltest::Pixel;

/** A spectrum block as the engine sends it: (frequency, upper, lower) per partial. */
std::string SpectrumBlock(const std::vector<cs::HarmonicOscViewer::Partial>& partials)
{
    std::string bytes(cs::HarmonicOscViewer::kBlockSize, '\0');
    std::memcpy(bytes.data(), partials.data(),
                std::min(bytes.size(), partials.size() * sizeof(cs::HarmonicOscViewer::Partial)));
    return bytes;
}

class HarmonicViewerTest : public CollectionFixture
{
protected:
    HarmonicViewerTest()
    {
        mModel.Add("Feedback", 0).mDataSize = int(cs::HarmonicOscViewer::kBlockSize);
        mModel.Add("Stream", 0).mDataSize = 16;
        mModel.Add("Mode", 3);
        for (const char* name : {"SelPos", "SelSize", "ShepPos", "ShepSize", "Count"})
            mModel.Add(name, 0).mMapping.SetRange(1.0f, 512.0f);
        mModel.Add("ClusterPos", 12).mNames = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
        mModel.Add("ClusterSize", 0).mMapping.SetRange(1.0f, 20.0f);
        mModel.Add("Limit", 7);
    }

    static std::string Declarations()
    {
        const std::pair<const char*, const char*> params[] = {{"Feedback", "feedback_data"},
                                                              {"Stream", "stream"},
                                                              {"Mode", "effect_mode"},
                                                              {"SelPos", "window_winpos"},
                                                              {"SelSize", "window_winsize"},
                                                              {"ClusterPos", "cluster_winpos"},
                                                              {"ClusterSize", "cluster_winsize"},
                                                              {"ShepPos", "shep_winpos"},
                                                              {"ShepSize", "shep_winsize"},
                                                              {"Count", "nb_partials"},
                                                              {"Limit", "limit"}};
        std::string text;
        for (const auto& [param, title] : params)
            text += std::string("<multiple_params param=\"") + param + "\" title=\"" + title + "\"/>";
        return text;
    }

    cs::HarmonicOscViewer& Viewer(int width = 300, int height = 100, const std::string& attributes = "")
    {
        XmlElement element("<harmviewer min-frequency=\"20\" max-frequency=\"20000\"" + attributes + ">" +
                           Declarations() + "</harmviewer>");
        mViewer = cs::HarmonicOscViewer::Create(element.Node(), "Harmonics", Shared());
        auto& viewer = dynamic_cast<cs::HarmonicOscViewer&>(*mViewer);
        mRoot->addAndMakeVisible(viewer);
        viewer.setBounds(0, 0, width, height);
        viewer.UpdateAfterChildrenLoading();
        return viewer;
    }

    std::unique_ptr<ui::SmartComponent> mViewer;
};

TEST_F(HarmonicViewerTest, ADeclarationOfAnotherKindIsRefusedWithItsMessage)
{
    struct Case
    {
        std::string mDeclarations;
        std::string mMessage;
    };
    mModel.Add("TwoModes", 2);
    mModel.Add("SixLimits", 6);
    mModel.Add("Plain", 0);
    const Case cases[] = {
        {"<multiple_params param=\"Plain\" title=\"partials\"/>", "HarmonicOScViewer :  param partials not found."},
        {"<multiple_params param=\"TwoModes\" title=\"effect_mode\"/>", "effect mode must have 3 states"},
        {"<multiple_params param=\"SixLimits\" title=\"limit\"/>", "limit param must have 7 states"},
        {"<multiple_params param=\"Plain\" title=\"feedback_data\"/>", "feedback_data must be a data param"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMessage);
        XmlElement element("<harmviewer>" + c.mDeclarations + "</harmviewer>");
        try
        {
            cs::HarmonicOscViewer::Create(element.Node(), "Harmonics", Shared());
            ADD_FAILURE() << "created";
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.mMessage), std::string::npos) << error.what();
        }
    }
}

TEST_F(HarmonicViewerTest, TheAxisIsLogarithmicFromTheLowestToTheHighestFrequency)
{
    cs::HarmonicOscViewer& viewer = Viewer(300);
    for (float x : {0.37f, 1.0f, 1.5f, 3.0f, 100.0f, 22050.0f})
        EXPECT_NEAR(cs::HarmonicOscViewer::FastLog2(x), std::log2(x), 0.01f) << x;
    EXPECT_NEAR(viewer.X(20.0f), 0.0f, 0.5f);
    EXPECT_NEAR(viewer.X(20000.0f), 300.0f, 0.5f);
    // Three decades over 300 pixels: 100 pixels each.
    EXPECT_NEAR(viewer.X(200.0f), 100.0f, 1.5f);
    EXPECT_NEAR(viewer.X(2000.0f), 200.0f, 1.5f);
    // -60 dB to 0 dB.
    EXPECT_EQ(cs::HarmonicOscViewer::Level(0.001f), 0.0f);
    EXPECT_FLOAT_EQ(cs::HarmonicOscViewer::Level(1.0f), 1.0f);
    EXPECT_NEAR(cs::HarmonicOscViewer::Level(0.031622777f), 0.5f, 1e-5f);
}

TEST_F(HarmonicViewerTest, TheWindowFollowsTheEffectModesPositionAndSizeAndTheLimitCapsThePartials)
{
    cs::HarmonicOscViewer& viewer = Viewer();
    struct Case
    {
        int mMode;
        float mStart;
        float mEnd;
    };
    // Selection: partial 11 (index 10) +- 2; cluster: the list's "6", no width;
    // Shepard: partial 101 +- 10.
    mModel.Change("SelPos", 10.0f / 511.0f);
    mModel.Change("SelSize", 3.0f / 511.0f);
    mModel.Change("ClusterPos", mModel.Index("ClusterPos", 5) + 0.01f);
    mModel.Change("ClusterSize", 4.0f / 19.0f);
    mModel.Change("ShepPos", 100.0f / 511.0f);
    mModel.Change("ShepSize", 19.0f / 511.0f);
    const Case cases[] = {{0, 11.0f - 1.0f - 2.0f, 11.0f - 1.0f + 2.0f},
                          {1, 6.0f - 1.0f - 2.5f, 6.0f - 1.0f - 2.5f},
                          {2, 101.0f - 1.0f - 10.0f, 101.0f - 1.0f + 10.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMode);
        mModel.Change("Mode", mModel.Index("Mode", c.mMode));
        EXPECT_NEAR(viewer.GetWindowStart(), c.mStart, 1e-3f);
        EXPECT_NEAR(viewer.GetWindowEnd(), c.mEnd, 1e-3f);
    }
    struct Count
    {
        float mPartials;
        int mLimit;
        int mExpected;
    };
    const Count counts[] = {{100.0f, 6, 100}, {100.0f, 3, 64}, {7.5f, 0, 8}, {512.0f, 6, 512}, {300.0f, 0, 8}};
    for (const Count& c : counts)
    {
        mModel.Change("Count", (c.mPartials - 1.0f) / 511.0f);
        mModel.Change("Limit", mModel.Index("Limit", c.mLimit));
        EXPECT_EQ(viewer.GetPartialCount(), c.mExpected) << c.mPartials << " " << c.mLimit;
    }
}

TEST_F(HarmonicViewerTest, SilenceFadesTheBarsOverTwentyTicksAndSoundBringsThemBack)
{
    cs::HarmonicOscViewer& viewer = Viewer();
    ShowInWindow();
    const std::string sound = SpectrumBlock({{220.0f, 0.5f, 0.5f}, {440.0f, 0.25f, 0.25f}});
    mModel.ChangeData("Feedback", sound);
    EXPECT_FALSE(viewer.IsFading());
    mModel.ChangeData("Feedback", std::string(cs::HarmonicOscViewer::kBlockSize, '\0'));
    EXPECT_TRUE(viewer.IsFading());
    EXPECT_TRUE(viewer.isTimerRunning());
    for (int tick = 0; tick < 10; ++tick)
        viewer.AdvanceFade();
    EXPECT_NEAR(viewer.GetFadeAmount(), 0.5f, 1e-5f);
    // Silence again, or a block of another size, lets the fade go on.
    mModel.ChangeData("Feedback", std::string(cs::HarmonicOscViewer::kBlockSize, '\0'));
    EXPECT_NEAR(viewer.GetFadeAmount(), 0.5f, 1e-5f);
    for (int tick = 0; tick < 10; ++tick)
        viewer.AdvanceFade();
    EXPECT_FLOAT_EQ(viewer.GetFadeAmount(), 1.0f);
    EXPECT_FALSE(viewer.isTimerRunning());
    mModel.ChangeData("Feedback", sound);
    EXPECT_FALSE(viewer.IsFading());
    EXPECT_EQ(viewer.GetFadeAmount(), 0.0f);
}

TEST_F(HarmonicViewerTest, PartialBarsStandAboveAndBelowTheCentreLineAndFadeAway)
{
    cs::HarmonicOscViewer& viewer = Viewer(300, 100, " barcolor=\"ff20e020\" selected-barcolor=\"ffe02020\"");
    ShowInWindow();
    mModel.Change("Count", 3.0f / 511.0f);
    mModel.Change("Limit", mModel.Index("Limit", 6));
    // The window over partials 2 to 4 (1.5 to 2.5: indices 1 to 3 drawn lit).
    mModel.Change("SelPos", 2.0f / 511.0f);
    mModel.Change("SelSize", 0.0f);
    // Partial 0 at 200 Hz: upper 0 dB, lower -30 dB; partial 1 at 2 kHz (the
    // window's, in the selected colour); partials 2 and 3 silent (the window
    // reaches from between 1 and 2 to between 2 and 3); partial 4 below the axis.
    mModel.ChangeData("Feedback", SpectrumBlock({{200.0f, 1.0f, 0.031622777f},
                                                 {2000.0f, 0.5f, 0.5f},
                                                 {4000.0f, 0.0f, 0.0f},
                                                 {8000.0f, 0.0f, 0.0f},
                                                 {10.0f, 1.0f, 1.0f}}));
    const int x0 = int(std::lround(viewer.X(200.0f)));
    const int x1 = int(std::lround(viewer.X(2000.0f)));
    std::vector<Pixel> pixels;
    {
        GLWindow window(300, 100);
        pixels = Render(window, viewer, {{x0, 95}, {x0, 30}, {x0, 20}, {x1, 80}, {x0 + 30, 80}, {150, 50}},
                        "harmonic_viewer");
    }
    EXPECT_GT(pixels[0].g, 180) << "partial 0 reaches the top";
    EXPECT_LT(pixels[0].r, 100);
    EXPECT_GT(pixels[1].g, 180) << "its lower amplitude half-way down";
    EXPECT_EQ(pixels[2].g, 0) << "nothing below -30 dB's bar";
    EXPECT_GT(pixels[3].r, 180) << "the selected partial";
    EXPECT_EQ(pixels[4].a, 0) << "no bar between partials";
    EXPECT_GT(pixels[5].g, 180) << "centre line";
    // Faded: only the centre line stays.
    mModel.ChangeData("Feedback", std::string(cs::HarmonicOscViewer::kBlockSize, '\0'));
    for (int tick = 0; tick < 20; ++tick)
        viewer.AdvanceFade();
    {
        GLWindow window(300, 100);
        pixels = Render(window, viewer, {{x0, 95}, {x1, 80}, {150, 50}}, "harmonic_viewer_faded");
    }
    EXPECT_EQ(pixels[0].a, 0);
    EXPECT_EQ(pixels[1].a, 0);
    EXPECT_GT(pixels[2].g, 180);
}

TEST_F(HarmonicViewerTest, TheBarColourSlotReadsHexadecimalARGB)
{
    cs::HarmonicOscViewer& viewer = Viewer();
    ui::SignalInfo slot;
    ASSERT_TRUE(viewer.GetSlot("SetBarColor", slot));
    viewer.SetBarColourText("ff00ff00");
    EXPECT_EQ(viewer.GetBarColour().getARGB(), 0xff00ff00u);
    viewer.SetBarColourText("green");
    EXPECT_EQ(viewer.GetBarColour().getARGB(), 0x00ffffffu);
}

class ShapeScreenTest : public CollectionFixture
{
protected:
    ShapeScreenTest()
    {
        mModel.Add("Envelope", 8);
        mModel.Add("Amount", 0);
    }

    cs::ShapeScreen& Screen(int width = 200, int height = 100)
    {
        XmlElement element("<shapescreen><multiple_params param=\"Envelope\" title=\"env-type\"/>"
                           "<multiple_params param=\"Amount\" title=\"env-param\"/>"
                           "<multiple_params param=\"Amount\" title=\"env-param-cont\"/></shapescreen>");
        mScreen = cs::ShapeScreen::Create(element.Node(), "Shape", Shared());
        auto& screen = dynamic_cast<cs::ShapeScreen&>(*mScreen);
        mRoot->addAndMakeVisible(screen);
        screen.setBounds(0, 0, width, height);
        screen.UpdateAfterChildrenLoading();
        return screen;
    }

    std::unique_ptr<ui::SmartComponent> mScreen;
};

TEST_F(ShapeScreenTest, TheEightShapesAtTheirEdges)
{
    struct Case
    {
        int mType;
        float mAmount;
        float mT;
        float mExpected;
    };
    const Case cases[] = {{0, 0.0f, 0.0f, 0.0f},   {0, 0.0f, 0.5f, 0.5f / 0.999f}, {0, 1.0f, 0.5f, 0.5f / 0.999f},
                          {0, 1.0f, 0.999f, 1.0f}, {1, 0.0f, 0.01f, 1.0f},         {1, 1.0f, 0.25f, 0.5f},
                          {2, 1.0f, 0.5f, 1.0f},   {2, 1.0f, 0.0f, 0.0f},          {2, 1.0f, 0.25f, 0.5f},
                          {3, 1.0f, 0.5f, 1.0f},   {4, 0.5f, 0.5f, 1.0f},          {5, 1.0f, 1.0f, 1.0f},
                          {5, 1.0f, 0.0f, 0.0f},   {6, 1.0f, 0.0f, 1.0f},          {7, 0.5f, 0.125f, 0.5f},
                          {7, 0.5f, 0.25f, 1.0f},  {7, 0.5f, 1.0f, 0.0f},          {9, 0.5f, 0.5f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(cs::ShapeScreen::Shape(c.mType, c.mT, c.mAmount), c.mExpected, 2e-3f)
            << c.mType << " " << c.mAmount << " " << c.mT;
    // The sinc's lobes go below zero.
    float lowest = 0.0f;
    for (int i = 0; i <= 100; ++i)
        lowest = std::min(lowest, cs::ShapeScreen::Shape(4, float(i) / 100.0f, 0.5f));
    EXPECT_LT(lowest, -0.1f);
}

TEST_F(ShapeScreenTest, TheMarginsLieOnTheZeroLevelAndTheSincRaisesIt)
{
    cs::ShapeScreen& screen = Screen(200, 100);
    for (int type = 0; type < 8; ++type)
    {
        SCOPED_TRACE(type);
        mModel.Change("Envelope", mModel.Index("Envelope", type));
        mModel.Change("Amount", 0.5f);
        EXPECT_EQ(screen.GetShapeType(), type);
        EXPECT_FLOAT_EQ(screen.GetBandTop(), type == 4 ? 20.0f : 10.0f);
        EXPECT_FLOAT_EQ(screen.GetBandHeight(), type == 4 ? 70.0f : 80.0f);
        const auto& points = screen.GetPoints();
        ASSERT_EQ(points.size(), 201u);
        // The line width is 3 pixels: columns 0..2 and 198..200 are margins.
        for (std::size_t i : {0u, 1u, 2u, 198u, 199u, 200u})
            EXPECT_FLOAT_EQ(points[i].y, screen.GetBandTop()) << i;
    }
}

TEST_F(ShapeScreenTest, A600PixelDragUpwardsRaisesTheAmountFrom0To1InOneGesture)
{
    Screen(200, 100);
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {100.0f, 90.0f}, false);
    Pointer(peer, {100.0f, 90.0f}, true);
    for (int step = 1; step <= 10; ++step)
        Pointer(peer, {100.0f, 90.0f - 60.0f * float(step)}, true);
    EXPECT_NEAR(mModel["Amount"].mValue, 1.0f, 1e-4f);
    Pointer(peer, {100.0f, -700.0f}, true);
    EXPECT_EQ(mModel["Amount"].mValue, 1.0f);
    Pointer(peer, {100.0f, -700.0f}, false);
    EXPECT_EQ(mModel["Amount"].mBegins, 1);
    EXPECT_GE(mModel["Amount"].mEdits, 10);
}

TEST_F(ShapeScreenTest, TheCurveIsStrokedOverAFadingFill)
{
    cs::ShapeScreen& screen = Screen(200, 100);
    screen.GetDrawable().GetBackground().SetColour(juce::Colour(0xff40a0ffu));
    mModel.Change("Envelope", mModel.Index("Envelope", 3)); // Gaussian
    mModel.Change("Amount", 1.0f);
    std::vector<Pixel> pixels;
    {
        GLWindow window(200, 100);
        // Its top at the middle: 10 + 80; under it the fill; above it nothing.
        pixels = Render(window, screen, {{100, 90}, {100, 70}, {100, 97}, {5, 60}}, "shape_screen_gaussian");
    }
    EXPECT_GT(pixels[0].b, 200) << "curve";
    EXPECT_GT(pixels[1].b, 0) << "fill";
    EXPECT_LT(pixels[1].b, 120) << "fill is faint";
    EXPECT_EQ(pixels[2].a, 0);
    EXPECT_EQ(pixels[3].a, 0) << "outside the curve";
}
/** A memory of twelve slots whose samples the test puts in as the decoder would. */
class TestMemory : public ui::MultiSampleMemory
{
public:
    TestMemory(ui::IParameterControllerGenerator* generator, ui::SmartComponent* root)
        : MultiSampleMemory("Synth Samples", generator, {},
                            {9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008, 9009, 9010, 9011, 9012}, 0, 60000, root)
    {
    }
    ~TestMemory() override { StopDecoding(); }
    void Put(std::int64_t slot, SampleData sample) { TakeSample(slot, std::move(sample)); }
};

/** A mono sample of `frames` frames: `value(i)`. */
template <class F>
ui::MultiSampleMemory::SampleData MonoSample(std::int64_t frames, F value)
{
    ui::MultiSampleMemory::SampleData sample;
    sample.channels = 1;
    sample.sampleRate = 48000.0f;
    sample.frames = frames;
    for (std::int64_t i = 0; i < frames; ++i)
        sample.left.push_back(value(i));
    return sample;
}

/** A grain block packed by Python's struct module: count, 20 slots, 20 positions. */
std::string PackedGrains(int count, const std::vector<std::pair<float, float>>& grains)
{
    const char* scratch = std::getenv("ORVELLA_TEST_TMP");
    const std::filesystem::path folder(scratch != nullptr ? scratch : "/tmp");
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "grains.bin").string();
    std::string slots, positions;
    for (std::size_t i = 0; i < 20; ++i)
    {
        slots += (i ? "," : "") + std::to_string(i < grains.size() ? grains[i].first : 0.0f);
        positions += (i ? "," : "") + std::to_string(i < grains.size() ? grains[i].second : 0.0f);
    }
    const std::string command = "/usr/bin/python3 -c \"import struct; open('" + path +
                                "', 'wb').write(struct.pack('<i20f20f', " + std::to_string(count) + ", " + slots +
                                ", " + positions + "))\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleViewTest : public CollectionFixture
{
protected:
    SampleViewTest()
    {
        for (const char* name : {"TrimStart", "LoopStart", "LoopEnd", "Crossfade", "Start"})
            mModel.Add(name, 0);
        mModel.Add("TrimEnd", 0, 1.0f);
        mModel.Add("LoopOn", 2);
        mModel.Add("LoopType", 2);
        mModel.Add("Reverse", 2);
        mModel.Add("GranularOn", 2, 1.0f);
        mModel.Add("EditMode", 3);
        mModel.Add("Grains", 0).mDataSize = 164;
        mMemory = std::make_unique<TestMemory>(Shared().mParamGenerator, mRoot.get());
    }
    ~SampleViewTest() override
    {
        mView.reset();
        mMemory.reset();
    }

    static std::string Declarations(const std::string& grains = "Grains", const std::string& mode = "EditMode")
    {
        const std::pair<std::string, const char*> params[] = {
            {"TrimStart", "trim-start"},  {"TrimEnd", "trim-end"},     {"LoopStart", "loop-start"},
            {"LoopEnd", "loop-end"},      {"LoopOn", "loop-on"},       {"Crossfade", "loop-crossfade"},
            {"LoopType", "loop-mode"},    {"Start", "start-pos"},      {"Start", "start-pos-cont"},
            {mode, "edit-mode"},          {grains, "grains-feedback"}, {"Reverse", "reverse"},
            {"GranularOn", "granular-on"}};
        std::string text;
        for (const auto& [param, title] : params)
            text += "<multiple_params param=\"" + param + "\" title=\"" + title + "\"/>";
        return text;
    }

    cs::ChromalySampleView& View(int slot = 7, int width = 300, int height = 100)
    {
        XmlElement element("<sgsampleview listen-slot=\"" + std::to_string(slot) + "\" marker-color=\"ffff4020\">" +
                           Declarations() + "</sgsampleview>");
        mView = cs::ChromalySampleView::Create(element.Node(), "Sample", mMemory.get(), Shared());
        auto& view = dynamic_cast<cs::ChromalySampleView&>(*mView);
        view.GetDrawable().GetForeground().SetColour(juce::Colour(0xff3080ffu));
        mRoot->addAndMakeVisible(view);
        view.setBounds(0, 0, width, height);
        view.UpdateAfterChildrenLoading();
        return view;
    }

    std::unique_ptr<TestMemory> mMemory;
    std::unique_ptr<ui::SmartComponent> mView;
};

TEST_F(SampleViewTest, AFeedbackOfAnotherSizeOrAWrongEditModeIsRefused)
{
    mModel.Add("SmallGrains", 0).mDataSize = 100;
    mModel.Add("TwoModes", 2);
    const std::pair<std::string, std::string> cases[] = {
        {Declarations("SmallGrains"), "SGSampleView : Grain Feedback param is not a data of valid size."},
        {Declarations("TrimStart"), "SGSampleView : Grain Feedback param is not a data of valid size."},
        {Declarations("Grains", "TwoModes"), "SGSampleView : invalid nb of views."}};
    for (const auto& [declarations, message] : cases)
    {
        XmlElement element("<sgsampleview listen-slot=\"0\">" + declarations + "</sgsampleview>");
        try
        {
            cs::ChromalySampleView::Create(element.Node(), "Sample", mMemory.get(), Shared());
            ADD_FAILURE() << "created";
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST_F(SampleViewTest, TheSlotsSampleIsOutlinedAndItsLengthAndZoomAreTold)
{
    std::vector<double> lengths, zooms;
    cs::ChromalySampleView& view = View(7);
    ui::SignalInfo signal;
    ASSERT_TRUE(view.GetSignal("LengthChanged", signal));
    boost::any_cast<ui::SignalOf<void(double)>*>(signal.mObject)->connect([&](double s) { lengths.push_back(s); });
    ASSERT_TRUE(view.GetSignal("ZoomChanged", signal));
    boost::any_cast<ui::SignalOf<void(double, double)>*>(signal.mObject)->connect([&](double w, double) {
        zooms.push_back(w);
    });
    EXPECT_TRUE(view.GetGeometry().mOutlines[0].empty()) << "an empty slot";
    // Another slot's sample leaves the view empty.
    mMemory->Put(6, MonoSample(4800, [](std::int64_t) { return 0.5f; }));
    EXPECT_TRUE(view.GetGeometry().mOutlines[0].empty());
    mMemory->Put(7, MonoSample(48000, [](std::int64_t i) { return 0.5f * std::sin(float(i) * 0.01f); }));
    ASSERT_EQ(view.GetGeometry().mOutlines[0].size(), 300u * 4);
    EXPECT_TRUE(view.GetGeometry().mOutlines[1].empty()) << "mono";
    EXPECT_NEAR(view.GetPeakGain(), 2.0f, 1e-3f);
    ASSERT_FALSE(lengths.empty());
    EXPECT_NEAR(lengths.back(), 1.0, 1e-6);
    // The band spans 90 % of the height: the normalised peak reaches 95.
    float top = 0.0f;
    for (std::size_t i = 0; i < 300; ++i)
        top = std::max(top, view.GetGeometry().mOutlines[0][2 * i + 1]);
    EXPECT_NEAR(top, 95.0f, 0.1f);
    // Trimming in the sample's own mode zooms to the trimmed part; on the
    // loop page the zoom stays.
    zooms.clear();
    mModel.Change("TrimEnd", 0.5f);
    EXPECT_DOUBLE_EQ(view.GetVisibleEnd(), 0.5);
    ASSERT_FALSE(zooms.empty());
    EXPECT_DOUBLE_EQ(zooms.back(), 0.5);
    mModel.Change("EditMode", mModel.Index("EditMode", 1));
    zooms.clear();
    mModel.Change("TrimStart", 0.25f);
    EXPECT_DOUBLE_EQ(view.GetVisibleStart(), 0.0);
    EXPECT_TRUE(zooms.empty());
    EXPECT_NEAR(view.GetGeometry().mTrimX, 0.25f / 0.5f * 300.0f, 1e-3f);
}

TEST_F(SampleViewTest, APackedGrainBlockShowsItsSlotsGrainLinesInsideTheWaveform)
{
    cs::ChromalySampleView& view = View(7);
    mMemory->Put(7, MonoSample(48000, [](std::int64_t i) { return i % 2 == 0 ? 0.5f : -0.5f; }));
    // Grains at 0.25 and 0.75 of slot 7; one of slot 6 at 0.5.
    mModel.ChangeData("Grains", PackedGrains(3, {{7.0f, 0.25f}, {6.0f, 0.5f}, {7.0f, 0.75f}}));
    ASSERT_EQ(view.GetGrainCount(), 3u);
    EXPECT_NEAR(view.GetGeometry().mGrainX[0], 75.0f, 1e-3f);
    EXPECT_EQ(view.GetGeometry().mGrainX[1], -1.0f);
    EXPECT_NEAR(view.GetGeometry().mGrainX[2], 225.0f, 1e-3f);
    // A count beyond the record is read as 20; a block of another size is left aside.
    mModel.ChangeData("Grains", PackedGrains(25, {{7.0f, 0.5f}}));
    EXPECT_EQ(view.GetGrainCount(), 20u);
    mModel.ChangeData("Grains", PackedGrains(3, {{7.0f, 0.25f}, {6.0f, 0.5f}, {7.0f, 0.75f}}));
    mModel["Grains"].mDataSize = 200;
    mModel.ChangeData("Grains", std::string(200, '\x01'));
    EXPECT_EQ(view.GetGrainCount(), 3u);
    std::vector<Pixel> pixels;
    {
        GLWindow window(300, 100);
        // The waveform fills the band from 5 to 95; the lines in the marker
        // colour, the rest in the waveform's.
        pixels = Render(window, view, {{75, 80}, {225, 20}, {150, 80}, {75, 98}, {30, 50}}, "sample_view_grains");
    }
    EXPECT_GT(pixels[0].r, 200) << "grain line";
    EXPECT_LT(pixels[0].b, 100);
    EXPECT_GT(pixels[1].r, 200) << "grain line";
    EXPECT_GT(pixels[2].b, 200) << "another slot's grain: the waveform";
    EXPECT_LT(pixels[2].r, 100);
    EXPECT_EQ(pixels[3].a, 0) << "above the waveform";
    EXPECT_GT(pixels[4].b, 200);
}

TEST_F(SampleViewTest, A600PixelDragSidewaysMovesTheStartByTheVisibleWidthInOneGesture)
{
    View(7, 300, 100);
    mMemory->Put(7, MonoSample(4800, [](std::int64_t i) { return i % 2 == 0 ? 0.5f : -0.5f; }));
    mModel.Change("TrimEnd", 0.5f); // the visible width: half the sample
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {10.0f, 50.0f}, false);
    Pointer(peer, {10.0f, 50.0f}, true);
    for (int step = 1; step <= 10; ++step)
        Pointer(peer, {10.0f + 60.0f * float(step), 50.0f}, true);
    Pointer(peer, {610.0f, 50.0f}, false);
    EXPECT_NEAR(mModel["Start"].mValue, 0.5f, 1e-4f);
    EXPECT_EQ(mModel["Start"].mBegins, 1);
}

TEST_F(SampleViewTest, AViewOfAMemoryThatGoesFirstStaysEmpty)
{
    cs::ChromalySampleView& view = View(7);
    mMemory->Put(7, MonoSample(4800, [](std::int64_t) { return 0.5f; }));
    EXPECT_FALSE(view.GetGeometry().mOutlines[0].empty());
    mMemory.reset();
    EXPECT_EQ(view.mMemory, nullptr);
    view.setBounds(0, 0, 200, 100);
    EXPECT_TRUE(view.GetGeometry().mOutlines[0].empty());
}
TEST_F(SampleViewTest, LoadingSamplesWhileFramesRenderKeepsTheThreadsApart)
{
    cs::ChromalySampleView& view = View(7);
    const std::string samples[] = {MakeWav("long.wav", 1, 8 * 2048), MakeWav("stereo.wav", 2, 2 * 2048)};
    const std::string grains[] = {PackedGrains(3, {{7.0f, 0.25f}, {6.0f, 0.5f}, {7.0f, 0.75f}}),
                                  PackedGrains(1, {{7.0f, 0.5f}})};
    GLWindow window(300, 100);
    // On the message thread while the render thread draws: the memory's
    // worker decodes a sample for the view's slot and hands it over, the
    // engine reports grains, the trims move, and the waveform's colour changes.
    gltest::Ticker edits(2, [&](int tick) {
        if (tick % 4 == 0)
            mMemory->LoadSlot(7, samples[(tick / 4) % 2]);
        mModel.ChangeData("Grains", grains[tick % 2]);
        const float v = static_cast<float>(tick % 10) / 10.0f;
        mModel.Change("TrimStart", v / 4.0f);
        mModel.Change("TrimEnd", 1.0f - v / 4.0f);
        if (tick % 5 == 0)
            view.GetDrawable().GetForeground().SetColour(juce::Colour(tick % 10 == 0 ? 0xff3080ffu : 0xff80ff30u));
    });
    EXPECT_EQ(gltest::DrawFrames(window, 40, [&] { view.RenderOpenGLWithinParentContext(); }), 40);
    EXPECT_GT(edits.Ticks(), 0) << "the loads met the frames";
    // The decoded samples reached the view.
    EXPECT_TRUE(gltest::RunMessageLoopUntil([&] { return !view.GetGeometry().mOutlines[0].empty(); }));
}

/** The key map and ring views of part 2's six slots (memory slots 6 to 11). */
class SlotMapTest : public CollectionFixture
{
protected:
    SlotMapTest() { mMemory = std::make_unique<TestMemory>(Shared().mParamGenerator, mRoot.get()); }
    ~SlotMapTest() override
    {
        mViews.clear();
        mMemory.reset();
    }

    template <class V>
    V& Make(const std::string& xml, int width, int height, bool withMemory = true)
    {
        XmlElement element(xml);
        std::unique_ptr<ui::SmartComponent> made;
        if constexpr (std::is_same_v<V, cs::KeyMapKBD>)
            made = V::Create(element.Node(), "View", Shared());
        else
            made = V::Create(element.Node(), "View", withMemory ? mMemory.get() : nullptr, Shared());
        auto& view = dynamic_cast<V&>(*made);
        view.GetDrawable().GetBorder().SetColour(juce::Colour(0xffffffffu));
        view.GetDrawable().GetBorder().SetThickness(2.0f);
        view.GetDrawable().SetBorderVisible(true);
        view.GetDrawable().GetTextPart().SetColour(juce::Colour(0xffffd040u));
        mRoot->addAndMakeVisible(view);
        view.setBounds(0, 0, width, height);
        view.UpdateAfterChildrenLoading();
        mViews.push_back(std::move(made));
        return view;
    }

    void Load(std::initializer_list<int> slots)
    {
        for (int slot : slots)
            mMemory->Put(6 + slot, MonoSample(480, [](std::int64_t) { return 0.5f; }));
    }

    /** The columns of an image's row that hold a colour like `colour`. */
    static std::vector<int> Columns(const juce::Image& image, int y, std::uint32_t colour)
    {
        std::vector<int> columns;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            const juce::Colour want(colour);
            if (c.getAlpha() > 128 && std::abs(c.getRed() - want.getRed()) < 60 &&
                std::abs(c.getGreen() - want.getGreen()) < 60 && std::abs(c.getBlue() - want.getBlue()) < 60)
                columns.push_back(x);
        }
        return columns;
    }

    std::unique_ptr<TestMemory> mMemory;
    std::vector<std::unique_ptr<ui::SmartComponent>> mViews;
};

TEST_F(SlotMapTest, LoadedSlotsCoverTheirColumnsUpToTheNextLoadedOne)
{
    cs::KeyMapView& view = Make<cs::KeyMapView>("<keymapview listen-slot=\"all\" first-slot=\"6\"/>", 240, 20);
    // B and E: "B" at the left edge, a separator at 4 x 40 and "E".
    Load({1, 4});
    EXPECT_TRUE(view.IsLoaded(0, 1));
    EXPECT_TRUE(view.IsLoaded(0, 4));
    EXPECT_FALSE(view.IsLoaded(0, 0));
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), false, 1.0f);
    SavePng(image, "key_map_view");
    const std::vector<int> lines = Columns(image, 10, 0xffffffffu);
    EXPECT_NE(std::find(lines.begin(), lines.end(), 160), lines.end()) << "separator at column 4";
    EXPECT_EQ(std::find_if(lines.begin(), lines.end(), [](int x) { return x > 40 && x < 150; }), lines.end())
        << "no separator at B's own column";
    const std::vector<int> letters = Columns(image, 10, 0xffffd040u);
    ASSERT_FALSE(letters.empty());
    EXPECT_LT(letters.front(), 20) << "B at the left edge";
    EXPECT_GT(letters.back(), 160);
    // Split: D alone fills the top row; the bottom row holds nothing.
    mMemory->Put(7, {});
    mMemory->Put(10, {});
    cs::KeyMapView& split =
        Make<cs::KeyMapView>("<keymapview listen-slot=\"all\" first-slot=\"6\" split=\"true\"/>", 240, 40);
    Load({3});
    EXPECT_TRUE(split.IsLoaded(1, 0));
    const juce::Image halves = split.createComponentSnapshot(split.getLocalBounds(), false, 1.0f);
    SavePng(halves, "key_map_view_split");
    EXPECT_FALSE(Columns(halves, 10, 0xffffd040u).empty()) << "D in the top row";
    EXPECT_TRUE(Columns(halves, 30, 0xffffd040u).empty()) << "the bottom row empty";
}

TEST_F(SlotMapTest, TheKeyboardLabelsItsOctavesAndADragByAColumnShiftsThemAStep)
{
    mModel.Add("Range", 5);
    mModel.Add("Continuous", 0);
    XmlElement bad("<keymapkbd param=\"Continuous\"/>");
    EXPECT_THROW(cs::KeyMapKBD::Create(bad.Node(), "View", Shared()), Quilvane::CException);
    cs::KeyMapKBD& keys = Make<cs::KeyMapKBD>("<keymapkbd param=\"Range\"/>", 360, 24);
    mModel.Change("Range", mModel.Index("Range", 2));
    EXPECT_EQ(keys.GetFirstOctaveLabel(), 0) << "step 2: C0 to C5";
    SavePng(keys.createComponentSnapshot(keys.getLocalBounds(), false, 1.0f), "key_map_keyboard");
    mModel.Change("Range", mModel.Index("Range", 4));
    EXPECT_EQ(keys.GetFirstOctaveLabel(), 2);
    juce::ComponentPeer& peer = ShowInWindow();
    // Columns are 60 wide: 50 pixels change nothing, two columns left two steps.
    Pointer(peer, {200.0f, 10.0f}, false);
    Pointer(peer, {200.0f, 10.0f}, true);
    Pointer(peer, {150.0f, 10.0f}, true);
    EXPECT_EQ(mModel.IndexOf("Range"), 4);
    Pointer(peer, {80.0f, 10.0f}, true);
    Pointer(peer, {80.0f, 10.0f}, false);
    EXPECT_EQ(mModel.IndexOf("Range"), 2);
    EXPECT_EQ(mModel["Range"].mBegins, 1);
}

TEST_F(SlotMapTest, TheRingHasASectorPerLoadedSlotFromTheBottomLeftOverTheTop)
{
    cs::SampleRingView& ring =
        Make<cs::SampleRingView>("<sampleringview listen-slot=\"all\" first-slot=\"6\"/>", 100, 100);
    EXPECT_EQ(ring.GetLoadedCount(), 0);
    const juce::Image empty = ring.createComponentSnapshot(ring.getLocalBounds(), false, 1.0f);
    EXPECT_TRUE(Columns(empty, 50, 0xffffd040u).empty()) << "no letter without a sample";
    EXPECT_FALSE(Columns(empty, 2, 0xffffffffu).empty()) << "the ring's top";
    // A, C and F: three sectors of 90 degrees, separators at 3 pi / 4 and pi / 4.
    Load({0, 2, 5});
    EXPECT_EQ(ring.GetLoadedCount(), 3);
    const juce::Image image = ring.createComponentSnapshot(ring.getLocalBounds(), false, 1.0f);
    SavePng(image, "sample_ring_view");
    // The separator at 3 pi / 4 runs from radius 31.7 to 48 up to the top left.
    const float R = 48.0f, r = 0.66f * R;
    for (float rho : {r + 3.0f, R - 3.0f})
    {
        const int x = int(50.0f - rho * 0.70710677f), y = int(50.0f - rho * 0.70710677f);
        const juce::Colour c = image.getPixelAt(x, y);
        EXPECT_GT(c.getAlpha(), 100) << rho;
    }
    // The letters: A at pi (left), C at the top, F at 0 (right).
    const float rho = r + 0.34f * R / 2.0f;
    EXPECT_FALSE(Columns(image, 50, 0xffffd040u).empty());
    const std::vector<int> middle = Columns(image, int(50.0f - 0.0f), 0xffffd040u);
    ASSERT_FALSE(middle.empty());
    EXPECT_NEAR(float(middle.front()), 50.0f - rho, 6.0f);
    EXPECT_NEAR(float(middle.back()), 50.0f + rho, 6.0f);
    const std::vector<int> top = Columns(image, int(50.0f - rho), 0xffffd040u);
    ASSERT_FALSE(top.empty());
    EXPECT_NEAR(float(top.front()), 50.0f, 6.0f);
    // A memory that goes first leaves the ring empty.
    mMemory.reset();
    EXPECT_EQ(ring.GetLoadedCount(), 0);
}
TEST(ZeroCrossingTest, TheNearestCrossingOutwardsFromThePointerForwardFirst)
{
    using Sample = ui::MultiSampleMemory::SampleData;
    // A ramp from -1 (frame 99) to +1 (frame 100) of a 1000-frame sample.
    const Sample ramp = MonoSample(1000, [](std::int64_t i) { return i < 100 ? -1.0f : 1.0f; });
    EXPECT_FLOAT_EQ(cs::ADNSampleMarker::NearestCrossing(ramp, 0.095f, 48000), 99.5f / 1000.0f);
    // Crossings at equal distance each side: the forward one.
    // (pairs 100-101 and 199-200, 49 steps each way from frame 150.)
    const Sample both = MonoSample(1000, [](std::int64_t i) { return i <= 100 || i >= 200 ? -1.0f : 1.0f; });
    EXPECT_FLOAT_EQ(cs::ADNSampleMarker::NearestCrossing(both, 0.1502f, 48000), 199.5f / 1000.0f);
    // No sign change: the position stays.
    const Sample flat = MonoSample(1000, [](std::int64_t) { return 0.3f; });
    EXPECT_FLOAT_EQ(cs::ADNSampleMarker::NearestCrossing(flat, 0.4f, 48000), 0.4f);
    // A crossing beyond the reach (one second each side) is not looked for.
    EXPECT_FLOAT_EQ(cs::ADNSampleMarker::NearestCrossing(ramp, 0.5f, 100), 0.5f);
    EXPECT_FLOAT_EQ(cs::ADNSampleMarker::NearestCrossing(ramp, 0.5f, 401), 99.5f / 1000.0f);
    // Stereo: the left channel crosses where the right is near zero only at frame 300.
    Sample stereo = MonoSample(1000, [](std::int64_t i) { return (i / 50) % 2 == 0 ? -1.0f : 1.0f; });
    stereo.channels = 2;
    for (std::int64_t i = 0; i < 1000; ++i)
        stereo.right.push_back(i < 300 ? 0.5f : -0.5f);
    EXPECT_NEAR(cs::ADNSampleMarker::NearestCrossing(stereo, 0.26f, 48000), 299.5f / 1000.0f, 1e-6f);
}

class MarkerSnapTest : public CollectionFixture
{
protected:
    MarkerSnapTest()
    {
        mModel.Add("Start", 0);
        mModel.Add("End", 0, 1.0f);
        mModel.Add("Snap", 2);
        mMemory = std::make_unique<TestMemory>(Shared().mParamGenerator, mRoot.get());
    }
    ~MarkerSnapTest() override
    {
        mMarker.reset();
        mMemory.reset();
    }

    cs::ADNSampleMarker& Marker(bool withSnap = true)
    {
        XmlElement element(std::string("<adn-samplemarker listen-slot=\"7\">"
                                       "<multiple_params param=\"Start\" title=\"Sample Start\"/>"
                                       "<multiple_params param=\"End\" title=\"Sample End\"/>") +
                           (withSnap ? "<multiple_params param=\"Snap\" title=\"ZC Snap\"/>" : "") +
                           "</adn-samplemarker>");
        mMarker = cs::ADNSampleMarker::Create(element.Node(), "Markers", mMemory.get(), Shared());
        auto& marker = dynamic_cast<cs::ADNSampleMarker&>(*mMarker);
        mRoot->addAndMakeVisible(marker);
        marker.setBounds(0, 0, 1000, 100);
        marker.UpdateAfterChildrenLoading();
        return marker;
    }

    std::unique_ptr<TestMemory> mMemory;
    std::unique_ptr<ui::SmartComponent> mMarker;
};

TEST_F(MarkerSnapTest, WithTheSwitchOnADraggedMarkerLandsOnAZeroCrossing)
{
    mMemory->Put(7, MonoSample(1000, [](std::int64_t i) { return i < 100 ? -1.0f : 1.0f; }));
    cs::ADNSampleMarker& marker = Marker();
    // Off: free, and clamped past the ends.
    EXPECT_FLOAT_EQ(marker.SnapPosition(0.095f), 0.095f);
    EXPECT_EQ(marker.SnapPosition(1.5f), 1.0f);
    EXPECT_EQ(marker.SnapPosition(-0.5f), 0.0f);
    mModel.Change("Snap", 1.0f);
    EXPECT_TRUE(marker.IsSnapOn());
    EXPECT_FLOAT_EQ(marker.SnapPosition(0.095f), 0.0995f);
    // A drag of the start marker goes through the snap.
    marker.SetHovered(lib::SampleMarker::kSampleStart);
    marker.DragTo(marker.XOf(0.12f));
    EXPECT_NEAR(mModel["Start"].mValue, 0.0995f, 1e-4f);
    // An empty slot: free again.
    mMemory->Put(7, {});
    EXPECT_FLOAT_EQ(marker.SnapPosition(0.3f), 0.3f);
}

TEST_F(MarkerSnapTest, WithoutASnapParameterEveryNotificationIsTheMarkers)
{
    mMemory->Put(7, MonoSample(1000, [](std::int64_t i) { return i < 100 ? -1.0f : 1.0f; }));
    cs::ADNSampleMarker& marker = Marker(false);
    mModel.Change("Snap", 1.0f);
    EXPECT_FALSE(marker.IsSnapOn());
    mModel.Change("Start", 0.25f);
    EXPECT_FLOAT_EQ(marker.GetPosition(lib::SampleMarker::kSampleStart), 0.25f);
}

class MiniViewTest : public CollectionFixture
{
protected:
    MiniViewTest()
    {
        mModel.Add("Slot", 6);
        mModel.Add("TrimStart", 0);
        mModel.Add("TrimEnd", 0, 1.0f);
        mModel.Add("Grains", 0).mDataSize = 164;
        mMemory = std::make_unique<TestMemory>(Shared().mParamGenerator, mRoot.get());
    }
    ~MiniViewTest() override
    {
        mView.reset();
        mMemory.reset();
    }

    cs::SampleMiniView& View(int k)
    {
        XmlElement element("<sampleminiview param=\"Slot\" state-on-discrete-value=\"" + std::to_string(k) +
                           "\" listen-slot=\"" + std::to_string(6 + k) +
                           "\"><multiple_params param=\"TrimStart\" title=\"trim-start\"/>"
                           "<multiple_params param=\"TrimEnd\" title=\"trim-end\"/>"
                           "<multiple_params param=\"Grains\" title=\"grains-feedback\"/></sampleminiview>");
        mView = cs::SampleMiniView::Create(element.Node(), "Mini", mMemory.get(), Shared());
        auto& view = dynamic_cast<cs::SampleMiniView&>(*mView);
        view.GetDrawable().GetBackground().SetColour(juce::Colour(0xff3080ffu));
        view.GetDrawable().GetForeground().SetColour(juce::Colour(0xb0000000u));
        view.GetDrawable().GetBorder().SetColour(juce::Colour(0xff808080u));
        mRoot->addAndMakeVisible(view);
        view.setBounds(0, 0, 100, 40);
        view.UpdateAfterChildrenLoading();
        return view;
    }

    std::unique_ptr<TestMemory> mMemory;
    std::unique_ptr<ui::SmartComponent> mView;
};

TEST_F(MiniViewTest, TheChannelsAreScaledByTheirPeaksAndAClickChoosesTheSlot)
{
    cs::SampleMiniView& view = View(2);
    auto stereo = MonoSample(4000, [](std::int64_t i) { return i % 2 == 0 ? 0.5f : -0.5f; });
    stereo.channels = 2;
    for (std::int64_t i = 0; i < 4000; ++i)
        stereo.right.push_back(i % 2 == 0 ? 1.0f : -1.0f);
    mMemory->Put(8, stereo);
    const auto& geometry = view.GetGeometry();
    ASSERT_EQ(geometry.mOutlines[0].size(), 80u * 4);
    ASSERT_EQ(geometry.mOutlines[1].size(), 80u * 4);
    // Band: 80 % of 40 around the middle (20): both reach 20 + 16.
    EXPECT_NEAR(geometry.mOutlines[0][1], 36.0f, 1e-3f);
    EXPECT_NEAR(geometry.mOutlines[1][1], 36.0f, 1e-3f);
    EXPECT_FLOAT_EQ(geometry.mOutlines[0][0], 20.0f) << "a fifth of the width is the label's";
    // Swapped: the left one fills the band, the right one half of it... and
    // the grain of this slot at the middle of the trimmed part.
    std::swap(stereo.left, stereo.right);
    mMemory->Put(8, stereo);
    EXPECT_NEAR(geometry.mOutlines[1][1], 28.0f, 1e-3f);
    mModel.ChangeData("Grains", PackedGrains(2, {{6.0f, 0.1f}, {8.0f, 0.5f}}));
    EXPECT_NEAR(geometry.mGrainX, 20.0f + 0.5f * 80.0f, 1e-3f);
    EXPECT_FALSE(geometry.mOn);
    std::vector<Pixel> dimmed;
    {
        GLWindow window(100, 40);
        dimmed = Render(window, view, {{60, 30}, {90, 30}, {10, 30}}, "sample_mini_view");
    }
    EXPECT_GT(dimmed[1].b, 40) << "the waveform under the dimming overlay";
    EXPECT_LT(dimmed[1].b, 150);
    // A click chooses slot 3: one edit of the slot parameter.
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {50.0f, 20.0f}, true);
    Pointer(peer, {50.0f, 20.0f}, false);
    EXPECT_EQ(mModel.IndexOf("Slot"), 2);
    EXPECT_TRUE(view.GetGeometry().mOn);
    std::vector<Pixel> pixels;
    {
        GLWindow window(100, 40);
        pixels = Render(window, view, {{90, 2}, {90, 30}, {60, 30}}, "sample_mini_view_chosen");
    }
    EXPECT_GT(pixels[0].b, 200) << "the chosen slot's bar";
    EXPECT_GT(pixels[1].b, 180) << "the waveform bright";
    // Half a pixel from the band's peak: mostly white (the waveform alone is 48 red).
    EXPECT_GT(pixels[2].r, 150) << "the grain's band is white";
    EXPECT_GT(pixels[2].g, 150);
}

// ---------------------------------------------------------------------------
// The virtual-analog display

using VA = cs::VAOscViewer;

VA::Oscillator Osc(std::int32_t wave, std::int32_t octave = 0, float volumeDb = 0.0f, float pulseWidth = 0.5f)
{
    VA::Oscillator oscillator;
    oscillator.wave = wave;
    oscillator.octave = octave;
    oscillator.volumeDb = volumeDb;
    oscillator.pulseWidth = pulseWidth;
    return oscillator;
}

/** The share of the values above zero. */
double ShareAbove(const std::vector<float>& wave)
{
    return double(std::count_if(wave.begin(), wave.end(), [](float v) { return v > 0.0f; })) / double(wave.size());
}

TEST(VAOscWaveform, EachWaveHasItsShapeOverTwoCyclesOfTheFirstOscillator)
{
    const VA::Oscillator off = Osc(VA::kSine, 0, -70.0f);
    struct Case
    {
        VA::Oscillator osc;
        std::size_t point; // of 800
        float value;
    };
    const Case cases[] = {
        {Osc(VA::kSine), 100, 1.0f},
        {Osc(VA::kSine), 300, -1.0f},
        {Osc(VA::kTriangle), 100, 1.0f},
        {Osc(VA::kTriangle), 200, 0.0f},
        {Osc(VA::kTriangle), 300, -1.0f},
        {Osc(VA::kFallingSaw), 0, 1.0f},
        {Osc(VA::kFallingSaw), 200, 0.0f},
        {Osc(VA::kRisingSaw), 0, -1.0f},
        {Osc(VA::kRisingSaw), 600, 0.0f},
        {Osc(VA::kPulse, 0, 0.0f, 0.75f), 250, 1.0f},
        {Osc(VA::kPulse, 0, 0.0f, 0.75f), 350, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.osc.wave) + " at " + std::to_string(c.point));
        const std::vector<float> wave = VA::Waveform({c.osc, off, off}, 800);
        ASSERT_EQ(wave.size(), 800u);
        EXPECT_NEAR(wave[c.point], c.value, 0.02f);
    }
    EXPECT_NEAR(ShareAbove(VA::Waveform({Osc(VA::kPulse, 0, 0.0f, 0.75f), off, off}, 800)), 0.75, 0.01);
    EXPECT_NEAR(ShareAbove(VA::Waveform({Osc(VA::kPulse), off, off}, 800)), 0.5, 0.01);
    // Nothing sounds: a flat line.
    const std::vector<float> silent = VA::Waveform({off, off, off}, 64);
    EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0.0f);
}

TEST(VAOscWaveform, TheOscillatorsAddAtTheirOctavesAndLevels)
{
    const VA::Oscillator off = Osc(VA::kSine, 0, -70.0f);
    // A sine an octave up at the same level: four cycles over the first's
    // two; the sum is scaled back to a peak of 1.
    const std::vector<float> two = VA::Waveform({Osc(VA::kSine), Osc(VA::kSine, 1), off}, 800);
    const double twoPi = 6.283185307179586;
    float largest = 0.0f;
    std::vector<float> expected(800);
    for (std::size_t i = 0; i < 800; ++i)
    {
        const double t = double(i) / 800.0;
        expected[i] = float(std::sin(twoPi * 2.0 * t) + std::sin(twoPi * 4.0 * t));
        largest = std::max(largest, std::abs(expected[i]));
    }
    for (std::size_t i = 0; i < 800; i += 37)
        EXPECT_NEAR(two[i], expected[i] / largest, 1e-3f) << i;
    // At -20 dB the second adds a tenth of itself.
    const std::vector<float> quiet = VA::Waveform({Osc(VA::kSine), Osc(VA::kSine, 1, -20.0f), off}, 800);
    float quietLargest = 0.0f;
    for (std::size_t i = 0; i < 800; ++i)
    {
        const double t = double(i) / 800.0;
        expected[i] = float(std::sin(twoPi * 2.0 * t) + 0.1 * std::sin(twoPi * 4.0 * t));
        quietLargest = std::max(quietLargest, std::abs(expected[i]));
    }
    for (std::size_t i = 0; i < 800; i += 37)
        EXPECT_NEAR(quiet[i], expected[i] / quietLargest, 1e-3f) << i;
    // An octave below the first: one cycle over the view.
    const std::vector<float> low = VA::Waveform({off, Osc(VA::kRisingSaw, -1), off}, 800);
    EXPECT_NEAR(low[400], 0.0f, 0.01f);
    EXPECT_NEAR(low[0], -1.0f, 0.01f);
}

class VAOscViewerTest : public CollectionFixture
{
protected:
    VAOscViewerTest()
    {
        for (int osc = 1; osc <= 3; ++osc)
        {
            const std::string n = std::to_string(osc);
            mModel.Add("Wave" + n, 5);
            mModel.Add("Octave" + n, 7, 0.5f);
            mModel.Add("Width" + n, 0).mMapping.SetRange(50.0f, 97.5f);
            mModel.Add("Volume" + n, 0, osc == 1 ? 1.0f : 0.0f).mMapping.SetRange(-70.0f, 0.0f);
        }
    }

    VA& Viewer()
    {
        std::string declarations;
        for (int osc = 1; osc <= 3; ++osc)
        {
            const std::string n = std::to_string(osc);
            for (const auto& [param, role] : {std::pair<std::string, std::string>{"Wave", "wave"},
                                              {"Octave", "octave"},
                                              {"Width", "pulse-width"},
                                              {"Volume", "volume"}})
                declarations += "<multiple_params param=\"" + param + n + "\" title=\"osc" + n + "-" + role + "\"/>";
        }
        XmlElement element("<vaoscviewer wave-color=\"FF7FB6D9\">" + declarations + "</vaoscviewer>");
        mViewer = VA::Create(element.Node(), "VA", Shared());
        mViewer->setSize(200, 100);
        return *mViewer;
    }

    /** Whether a pixel is the waveform's colour (not the centre line's translucent white). */
    static bool IsWave(juce::Colour c)
    {
        return c.getAlpha() > 100 && std::abs(c.getRed() - 0x7F) < 40 && std::abs(c.getGreen() - 0xB6) < 40 &&
               std::abs(c.getBlue() - 0xD9) < 40;
    }

    /** The pixels of the waveform's colour in each column. */
    std::vector<int> Drawn()
    {
        const juce::Image image = mViewer->createComponentSnapshot(mViewer->getLocalBounds(), false, 1.0f);
        std::vector<int> columns(std::size_t(image.getWidth()), 0);
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
            {
                columns[std::size_t(x)] += IsWave(image.getPixelAt(x, y)) ? 1 : 0;
            }
        return columns;
    }

    /** The highest row of the waveform's colour in a column. */
    int Top(int x)
    {
        const juce::Image image = mViewer->createComponentSnapshot(mViewer->getLocalBounds(), false, 1.0f);
        for (int y = 0; y < image.getHeight(); ++y)
            if (IsWave(image.getPixelAt(x, y)))
                return y;
        return -1;
    }

    std::unique_ptr<VA> mViewer;
};

TEST_F(VAOscViewerTest, TheParametersSetTheOscillatorsAndAChangeRedrawsTheirSum)
{
    VA& viewer = Viewer();
    auto oscillators = viewer.CurrentOscillators();
    EXPECT_EQ(oscillators[0].wave, VA::kSine);
    EXPECT_EQ(oscillators[0].octave, 0);
    EXPECT_FLOAT_EQ(oscillators[0].volumeDb, 0.0f);
    EXPECT_FLOAT_EQ(oscillators[1].volumeDb, -70.0f);
    // A sine: its crest a quarter of its first cycle in, at the top of the
    // drawing (80 % of the height), its trough three quarters in.
    EXPECT_NEAR(Top(25), 10, 2);
    EXPECT_NEAR(Top(75), 88, 3);
    const std::vector<int> sine = Drawn();
    // Pulse: the line stands high for the first half of each cycle.
    mModel.Change("Wave1", 4.5f / 5.0f);
    EXPECT_EQ(viewer.CurrentOscillators()[0].wave, VA::kPulse);
    EXPECT_NEAR(Top(60), 88, 3) << "the pulse's low half";
    EXPECT_NEAR(Top(25), 10, 2);
    const std::vector<int> pulse = Drawn();
    int differing = 0;
    for (std::size_t x = 0; x < sine.size(); ++x)
        differing += sine[x] != pulse[x] ? 1 : 0;
    EXPECT_GT(differing, 50) << "two shapes draw differently";
    // A wider pulse, the second oscillator an octave up at full level.
    mModel.Change("Width1", 1.0f);
    mModel.Change("Octave2", 4.5f / 7.0f);
    mModel.Change("Volume2", 1.0f);
    oscillators = viewer.CurrentOscillators();
    EXPECT_NEAR(oscillators[0].pulseWidth, 0.975f, 1e-4f);
    EXPECT_EQ(oscillators[1].octave, 1);
    EXPECT_FLOAT_EQ(oscillators[1].volumeDb, 0.0f);
    EXPECT_NE(Drawn(), pulse);
}
} // namespace
} // namespace collectiontest
