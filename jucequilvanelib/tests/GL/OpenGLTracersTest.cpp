// The analysis views that the instrument does not place, built from GUI XML
// over fake streams and data parameters and drawn with Mesa's software GL on
// a virtual X server (the histogram with the toolkit's painter): pictures of
// each, read where the views put their curves, bands, bars and threshold.

#include "../Builder/JournalingUndo.h"
#include "GLTestSupport.h"

#include "../Widgets/StreamFixture.h"

#include "widgets/analysis/CircularBandsViewer.h"
#include "widgets/analysis/EnvFollowerVisualizer.h"
#include "widgets/analysis/FeedbackTracer.h"
#include "widgets/analysis/Histogram.h"
#include "widgets/analysis/StreamFeedbackTracer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace gltracerstest
{
using namespace gltest;
using namespace juce::gl;
using Quilvane::JuceQuilvaneLib::CircularBandsViewer;
using Quilvane::JuceQuilvaneLib::EnvFollowerVisualizer;
using Quilvane::JuceQuilvaneLib::FeedbackTracer;
using Quilvane::JuceQuilvaneLib::Histogram;
using Quilvane::JuceQuilvaneLib::StreamFeedbackTracer;

constexpr unsigned kAudio = widgetstest::kFirstNumbered + 10;
constexpr unsigned kValues = widgetstest::kFirstNumbered + 13;
constexpr unsigned kFollowerIn = widgetstest::kFirstNumbered + 14;
constexpr unsigned kFollowerOut = widgetstest::kFirstNumbered + 15;
constexpr unsigned kFirstBand = widgetstest::kFirstNumbered + 20;
constexpr unsigned kThreshold = widgetstest::kFirstNumbered + 30;
constexpr unsigned kFirstHarmonic = widgetstest::kFirstNumbered + 40;
constexpr int kW = 200;
constexpr int kH = 100;

/** Every pixel of a 200 x 100 picture, rows from the bottom. */
struct Picture
{
    std::vector<Pixel> mPixels;
    const Pixel& At(int x, int y) const { return mPixels[static_cast<std::size_t>(y * kW + x)]; }
};

/** Writes the picture (rows from the bottom) as a PNG when a folder for them is given. */
void Keep(const Picture& picture, const std::string& name)
{
    const char* folder = std::getenv("ORVELLA_TEST_PNG_DIR");
    if (folder == nullptr || picture.mPixels.size() != static_cast<std::size_t>(kW * kH))
        return;
    juce::Image image(juce::Image::ARGB, kW, kH, true);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            const Pixel& p = picture.At(x, kH - 1 - y);
            image.setPixelAt(x, y,
                             juce::Colour::fromRGBA(static_cast<juce::uint8>(p.r), static_cast<juce::uint8>(p.g),
                                                    static_cast<juce::uint8>(p.b), 255));
        }
    juce::File file = juce::File(folder).getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

class OpenGLTracersTest : public widgetstest::WidgetFixture
{
protected:
    OpenGLTracersTest() : mWindow(kW, kH) {}
    void SetUp() override
    {
        for (auto& [id, stream] : {std::pair<unsigned, widgetstest::FakeStream*>{kAudio, &mAudio},
                                   std::pair<unsigned, widgetstest::FakeStream*>{kValues, &mValues},
                                   std::pair<unsigned, widgetstest::FakeStream*>{kFollowerIn, &mFollowerIn},
                                   std::pair<unsigned, widgetstest::FakeStream*>{kFollowerOut, &mFollowerOut}})
            mBuilder->mStreams[id] = &stream->mFifo;
        ASSERT_TRUE(Build("tracers.xml")) << mBuilder->GetBuildError();
        UseBundleResources();
        ShowInWindow();
    }

    /** The widget drawn as the views' pass does. */
    Picture Render(Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent& widget)
    {
        widget.SetRenderingContext(&mWindow.GetRecord());
        Picture picture;
        EXPECT_TRUE(mWindow.Run([&] {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            widget.RenderOpenGLWithinParentContext();
            std::vector<unsigned char> rgba(kW * kH * 4);
            glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            for (std::size_t i = 0; i < rgba.size(); i += 4)
                picture.mPixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }));
        Keep(picture, widget.GetName());
        return picture;
    }

    /** A left-button pointer event on the component at `at`, pressed at `down`. */
    static juce::MouseEvent LeftEvent(juce::Component& c, juce::Point<float> at, juce::Point<float> down)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                juce::Time(), down, juce::Time(), 1, at != down);
    }
    /** A press at `from`, a drag through each point and the release at the last. */
    static void Stroke(juce::Component& c, juce::Point<float> from, const std::vector<juce::Point<float>>& through)
    {
        c.mouseDown(LeftEvent(c, from, from));
        for (const juce::Point<float>& point : through)
            c.mouseDrag(LeftEvent(c, point, from));
        c.mouseUp(LeftEvent(c, through.empty() ? from : through.back(), from));
    }

    /** A constant value written into the stream for `seconds`. */
    static void Hold(widgetstest::FakeStream& stream, float value, float seconds)
    {
        std::vector<float> block(static_cast<std::size_t>(seconds * stream.mRate), value);
        stream.mFifo.Write(block.data(), static_cast<std::uint32_t>(block.size()));
    }

    widgetstest::FakeStream mAudio{48000.0f};
    widgetstest::FakeStream mValues{48000.0f};
    widgetstest::FakeStream mFollowerIn{48000.0f};
    widgetstest::FakeStream mFollowerOut{48000.0f};
    GLWindow mWindow;
};

TEST_F(OpenGLTracersTest, TheFeedbackTracersCurveFollowsItsHistory)
{
    FeedbackTracer& tracer = BuiltAs<FeedbackTracer>("Tracer");
    ASSERT_EQ(tracer.GetHistorySize(), 200u);
    // What the block held at build is let go.
    tracer.ShowFeedback(false);
    tracer.ShowFeedback(true);
    ASSERT_EQ(tracer.GetSampleCount(), 0u);
    // 100 samples of a rising line from 0.2 to 0.8: half the history, drawn
    // from the middle of the width.
    std::vector<float> block(100);
    for (std::size_t n = 0; n < block.size(); ++n)
        block[n] = 0.2f + 0.6f * static_cast<float>(n) / 99.0f;
    widgetstest::FakeController* data = mBuilder->Controller(widgetstest::kFirstData);
    data->mData.assign(reinterpret_cast<const char*>(block.data()), block.size() * sizeof(float));
    data->Change(0.0f);
    ASSERT_EQ(tracer.GetSampleCount(), 100u);
    ASSERT_FALSE(tracer.GetVertices().empty());
    EXPECT_FLOAT_EQ(tracer.GetVertices().front().x, 100.0f);
    const Picture picture = Render(tracer);
    ASSERT_EQ(picture.mPixels.size(), static_cast<std::size_t>(kW * kH));
    // Unipolar values 0 .. 1 span the line thickness's margin to the top's.
    const auto expectedY = [](float v) { return 3.0f + v * (100.0f - 6.0f); };
    for (const int x : {110, 150, 190})
    {
        const float v = 0.2f + 0.6f * (static_cast<float>(x) - 100.0f) / 100.0f;
        int greenest = -1;
        for (int y = 0; y < kH; ++y)
            if (greenest < 0 || picture.At(x, y).g > picture.At(x, greenest).g)
                greenest = y;
        EXPECT_NEAR(greenest, expectedY(v), 3.0f) << "column " << x;
        EXPECT_GT(picture.At(x, greenest).g, 200) << "column " << x;
        // The fill under the curve with alpha, nothing above it.
        EXPECT_GT(picture.At(x, 5).g, 20) << "column " << x;
        EXPECT_EQ(picture.At(x, std::min(kH - 1, greenest + 8)).g, 0) << "column " << x;
    }
    EXPECT_EQ(picture.At(50, 50).g, 0) << "the history is right-aligned";
}

TEST_F(OpenGLTracersTest, TheCircularBandsFillTowardsTheirEdgeAndOutlineTheCurve)
{
    CircularBandsViewer& bands = BuiltAs<CircularBandsViewer>("Bands");
    for (unsigned k = 0; k < 4; ++k)
        mBuilder->Controller(kFirstBand + k)->Change(1.0f);
    ASSERT_EQ(bands.GetBandPoints().size(), 4u);
    EXPECT_FLOAT_EQ(bands.GetLevel(), 1.0f);
    const Picture full = Render(bands);
    Keep(full, "BandsAtOne");
    ASSERT_EQ(full.mPixels.size(), static_cast<std::size_t>(kW * kH));
    // Radius 0.46 of the height at 45 degrees from the top: the outline; the
    // fill from 0.1 alpha at the centre to 0.8 at half the height.
    const double r = 0.46 * kH;
    const double d = r / std::sqrt(2.0);
    const Pixel outline = full.At(static_cast<int>(std::lround(100 + d)), static_cast<int>(std::lround(50 - d)));
    EXPECT_GT(outline.b, 200);
    const Pixel centre = full.At(100, 50);
    EXPECT_NEAR(centre.b, 0.1 * 255, 12);
    const Pixel nearEdge = full.At(100 + 40, 50);
    EXPECT_NEAR(nearEdge.b, (0.1 + 0.7 * 40.0 / 50.0) * 255, 25);
    EXPECT_EQ(full.At(100 + 60, 50).b, 0) << "outside the curve";
    // One band down to 0 draws the curve into the centre on its side.
    mBuilder->Controller(kFirstBand)->Change(0.0f);
    const Picture dented = Render(bands);
    Keep(dented, "BandsDented");
    const Pixel dent =
        dented.At(static_cast<int>(std::lround(100 + d * 0.7)), static_cast<int>(std::lround(50 - d * 0.7)));
    EXPECT_EQ(dent.b, 0) << "the curve no longer reaches out towards the first band";
    // Every band at 0: the mean level 0 makes fill and outline transparent.
    for (unsigned k = 0; k < 4; ++k)
        mBuilder->Controller(kFirstBand + k)->Change(0.0f);
    const Picture empty = Render(bands);
    int lit = 0;
    for (const Pixel& p : empty.mPixels)
        lit += p.r + p.g + p.b > 0 ? 1 : 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(OpenGLTracersTest, TheStreamTracerDrawsItsAudioBandAndItsValueLine)
{
    StreamFeedbackTracer& streams = BuiltAs<StreamFeedbackTracer>("Streams");
    ASSERT_EQ(streams.GetStreamRate(), 48000.0f);
    ASSERT_EQ(streams.GetHistory(0).size(), 48000u);
    // A second of a sine of amplitude 0.8 and of a value of 0.5, a tenth at a time.
    for (int k = 0; k < 10; ++k)
    {
        ASSERT_TRUE(mAudio.Play(440.0f, 0.8f, 0.1f));
        Hold(mValues, 0.5f, 0.1f);
        streams.Fetch();
    }
    EXPECT_NEAR(streams.GetHistory(1).back(), 0.5f, 1e-6f);
    const Picture picture = Render(streams);
    Keep(picture, "StreamsBoth");
    ASSERT_EQ(picture.mPixels.size(), static_cast<std::size_t>(kW * kH));
    // Unipolar over the height less a twentieth each side: the band from the
    // bottom to 0.8 of it, the line at half of it.
    const float drawn = streams.GetDrawHeight();
    for (const int x : {60, 100, 180})
    {
        const Pixel band = picture.At(x, static_cast<int>(0.3f * drawn));
        EXPECT_GT(band.r, 200) << x;
        EXPECT_LT(band.b, 60) << x;
        const Pixel line = picture.At(x, static_cast<int>(std::lround(0.5f * drawn)));
        EXPECT_GT(line.g + line.b, 400) << x;
        const Pixel above = picture.At(x, static_cast<int>(0.8f * drawn) + 4);
        EXPECT_EQ(above.r + above.g + above.b, 0) << x;
    }
    // The second stream hidden: only the band is drawn.
    streams.ShowStream(1, 0);
    const Picture hidden = Render(streams);
    const Pixel where = hidden.At(100, static_cast<int>(std::lround(0.5f * drawn)));
    EXPECT_GT(where.r, 200);
    EXPECT_LT(where.b, 60) << "the line is hidden";
}

TEST_F(OpenGLTracersTest, TheEnvelopeFollowersThresholdBarStandsAtItsGain)
{
    EnvFollowerVisualizer& follower = BuiltAs<EnvFollowerVisualizer>("Follower");
    widgetstest::FakeController* threshold = mBuilder->Controller(kThreshold);
    threshold->mMapping.SetRange(-60.0f, 0.0f);
    threshold->Change(0.9f);
    EXPECT_NEAR(follower.GetThresholdGain(), 0.501f, 0.001f) << "-6 dB";
    for (int k = 0; k < 10; ++k)
    {
        ASSERT_TRUE(mFollowerIn.Play(220.0f, 0.3f, 0.1f));
        Hold(mFollowerOut, 0.25f, 0.1f);
        follower.Fetch();
    }
    const Picture picture = Render(follower);
    Keep(picture, "FollowerWithThreshold");
    ASSERT_EQ(picture.mPixels.size(), static_cast<std::size_t>(kW * kH));
    const int bar = static_cast<int>(0.501f * (kH - 2)) + 1;
    for (const int x : {10, 100, 190})
    {
        const Pixel p = picture.At(x, bar);
        EXPECT_GT(p.r + p.g + p.b, 740) << "the white bar at column " << x;
    }
    // Four seconds across the width: the second written fills the last quarter.
    for (const int x : {165, 180, 195})
    {
        const Pixel band = picture.At(x, static_cast<int>(0.15f * follower.GetDrawHeight()));
        EXPECT_GT(band.r, 200) << "the input's band at column " << x;
        const Pixel envelope = picture.At(x, static_cast<int>(0.25f * follower.GetDrawHeight()));
        EXPECT_GT(envelope.g + envelope.b, 400) << "the envelope's line at column " << x;
    }
    follower.DisplayThreshold(0);
    const Picture hidden = Render(follower);
    const Pixel gone = hidden.At(100, bar);
    EXPECT_LT(gone.r + gone.g + gone.b, 740) << "the bar is hidden";
}

TEST_F(OpenGLTracersTest, AHistogramStrokeWithTheLineToolSetsTheBarsBetweenItsEnds)
{
    Histogram& histogram = BuiltAs<Histogram>("Harmonics");
    histogram.SwitchTool(1);
    // Bars are 25 pixels wide: from bar 2 at 0.2 to bar 6 at 0.6.
    Stroke(histogram, {60.0f, 80.0f}, {{110.0f, 60.0f}, {160.0f, 40.0f}});
    const std::vector<float> expected = {0.0f, 0.0f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.0f};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(histogram.GetValues()[i], expected[i], 1e-5f) << i;
        EXPECT_NEAR(mBuilder->Controller(kFirstHarmonic + static_cast<unsigned>(i))->mValue, expected[i], 1e-5f) << i;
    }
    const juce::Image image = histogram.createComponentSnapshot(histogram.getLocalBounds(), true, 1.0f);
    if (const char* folder = std::getenv("ORVELLA_TEST_PNG_DIR"))
    {
        juce::File file = juce::File(folder).getChildFile("Harmonics.png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    for (std::size_t i = 2; i <= 6; ++i)
    {
        const int x = static_cast<int>(i) * 25 + 12;
        const int top = static_cast<int>(100.0f * (1.0f - expected[i]));
        EXPECT_EQ(image.getPixelAt(x, top + 2).getARGB(), 0xFFFFFF00u) << "bar " << i;
        const juce::Colour column = image.getPixelAt(x, top - 3);
        EXPECT_LT(column.getRed(), 60) << "bar " << i << " stops at its value";
        EXPECT_GT(column.getRed(), 5) << "its column is shaded faintly";
    }
    EXPECT_EQ(image.getPixelAt(12, 99).getARGB(), 0xFFFFFF00u) << "the baseline";
    EXPECT_LT(image.getPixelAt(12, 90).getRed(), 60) << "an empty bar";
}

TEST_F(OpenGLTracersTest, AHistogramStrokeARecipeAndADoubleClickResetAreEachOneStepOfTheEditHistory)
{
    buildertest::JournalingUndo undo;
    mPresets.mUndoSystem = &undo;
    Histogram& histogram = BuiltAs<Histogram>("Harmonics");
    const std::vector<std::string> oneStep = {"begin Harmonics", "end"};
    const struct
    {
        const char* what;
        std::function<void()> edit;
    } rows[] = {
        {"a line stroke over five bars",
         [&] {
             histogram.SwitchTool(1);
             Stroke(histogram, {60.0f, 80.0f}, {{110.0f, 60.0f}, {160.0f, 40.0f}});
         }},
        {"a pencil stroke across the bars",
         [&] {
             histogram.SwitchTool(0);
             std::vector<juce::Point<float>> across;
             for (float x = 20.0f; x < 200.0f; x += 15.0f)
                 across.push_back({x, 50.0f});
             Stroke(histogram, {10.0f, 50.0f}, across);
         }},
        {"a recipe",
         [&] {
             histogram.ApplyRecipe({1.0f, 0.5f, 0.25f, 0.125f, 0.0f, 0.0f, 0.0f, 0.0f});
         }},
        {"a double-click reset between its press and release",
         [&] {
             const juce::Point<float> at{30.0f, 50.0f};
             histogram.mouseDown(LeftEvent(histogram, at, at));
             histogram.mouseDoubleClick(LeftEvent(histogram, at, at));
             histogram.mouseUp(LeftEvent(histogram, at, at));
         }},
        {"a double-click reset alone",
         [&] {
             histogram.mouseDoubleClick(LeftEvent(histogram, {30.0f, 50.0f}, {30.0f, 50.0f}));
         }},
    };
    for (const auto& row : rows)
    {
        undo.mJournal.clear();
        mCalls.clear();
        row.edit();
        EXPECT_EQ(undo.mJournal, oneStep) << row.what;
        EXPECT_EQ(undo.mOpen, 0) << row.what;
        EXPECT_FALSE(mCalls.empty()) << row.what << " writes the parameters";
    }
    mPresets.mUndoSystem = nullptr;
}

TEST_F(OpenGLTracersTest, RenderingWhileStreamsAreFedAndParametersChangeKeepsTheThreadsApart)
{
    std::vector<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent*> views = {
        &BuiltAs<FeedbackTracer>("Tracer"), &BuiltAs<CircularBandsViewer>("Bands"),
        &BuiltAs<StreamFeedbackTracer>("Streams"), &BuiltAs<EnvFollowerVisualizer>("Follower")};
    for (auto* view : views)
        view->SetRenderingContext(&mWindow.GetRecord());
    auto& streams = BuiltAs<StreamFeedbackTracer>("Streams");
    auto& follower = BuiltAs<EnvFollowerVisualizer>("Follower");
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        std::vector<float> block(240, 0.5f);
        while (!stop)
        {
            mAudio.Play(330.0f, 0.7f, 0.005f);
            mFollowerIn.Play(110.0f, 0.4f, 0.005f);
            mValues.mFifo.Write(block.data(), static_cast<std::uint32_t>(block.size()));
            mFollowerOut.mFifo.Write(block.data(), static_cast<std::uint32_t>(block.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<float> feedback(20);
    // Every few milliseconds the bands, the threshold and the feedback block
    // change, and the stream tracers take their values.
    gltest::Ticker changes(3, [&](int tick) {
        const float v = static_cast<float>(tick % 10) / 10.0f;
        for (unsigned k = 0; k < 4; ++k)
            mBuilder->Controller(kFirstBand + k)->Change(k % 2 == 0 ? v : 1.0f - v);
        mBuilder->Controller(kThreshold)->Change(v);
        std::fill(feedback.begin(), feedback.end(), v);
        widgetstest::FakeController* data = mBuilder->Controller(widgetstest::kFirstData);
        data->mData.assign(reinterpret_cast<const char*>(feedback.data()), feedback.size() * sizeof(float));
        data->Change(0.0f);
        streams.Fetch();
        follower.Fetch();
        if (tick % 7 == 0)
            streams.ShowStream(1, tick % 2);
    });
    int drawn = 0;
    EXPECT_EQ(gltest::DrawFrames(mWindow, 30,
                                 [&] {
                                     for (int pass = 0; pass < 4; ++pass)
                                         for (auto* view : views)
                                         {
                                             view->RenderOpenGLWithinParentContext();
                                             ++drawn;
                                         }
                                 }),
              30);
    stop = true;
    producer.join();
    EXPECT_EQ(drawn, 30 * 4 * 4);
    EXPECT_GT(streams.GetHistory(0).back() != 0.0f || streams.GetHistory(1).back() != 0.0f, 0)
        << "the streams were taken while the views drew";
}
} // namespace gltracerstest
