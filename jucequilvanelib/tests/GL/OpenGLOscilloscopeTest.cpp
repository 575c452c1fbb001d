// The OpenGL scope built from GUI XML over a fake stream, drawn with Mesa's
// software GL on a virtual X server: its core line at the centre while
// silent, on the wave once the stream plays and on a square wave's tops and
// jumps, its soft glow, and nothing at all from a scope too narrow for its
// envelope blocks; drawn on the render thread while another thread feeds the
// stream and the message thread takes its samples and changes its
// frequencies, also for a whole second of frames drawn one after another
// while the scope's own timer steps (ThreadSanitizer runs these).

#include "GLTestSupport.h"

#include "../Widgets/StreamFixture.h"

#include "widgets/meters/Oscilloscope.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace glscopetest
{
using namespace gltest;
using namespace juce::gl;
using Quilvane::JuceQuilvaneLib::OpenGLOscilloscope;

constexpr unsigned kStream = widgetstest::kFirstNumbered + 7;
constexpr unsigned kFrequencies = widgetstest::kFirstData + 1;
constexpr juce::uint32 kCore = 0xff46ffc6u;

class OpenGLOscilloscopeTest : public widgetstest::WidgetFixture
{
protected:
    OpenGLOscilloscopeTest() : mWindow(150, 60) {}
    void SetUp() override
    {
        mBuilder->mStreams[kStream] = &mStream.mFifo;
        ASSERT_TRUE(Build("oscilloscopes.xml")) << mBuilder->GetBuildError();
        ShowInWindow();
    }
    OpenGLOscilloscope& Scope(const std::string& name) { return BuiltAs<OpenGLOscilloscope>(name); }

    /** Draws the scope as the views' pass does and reads the pixels at the
        points (counted from the bottom left). */
    std::vector<Pixel> Render(OpenGLOscilloscope& scope, const std::vector<juce::Point<int>>& points)
    {
        std::vector<Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            scope.RenderOpenGLWithinParentContext();
            for (const auto& point : points)
                pixels.push_back(GLWindow::ReadPixel(point.x, point.y));
        }));
        return pixels;
    }
    static bool Near(const Pixel& pixel, juce::uint32 rgb, int tolerance)
    {
        const juce::Colour expected(rgb);
        return std::abs(pixel.r - expected.getRed()) <= tolerance &&
               std::abs(pixel.g - expected.getGreen()) <= tolerance &&
               std::abs(pixel.b - expected.getBlue()) <= tolerance;
    }
    static int Brightness(const Pixel& pixel) { return pixel.r + pixel.g + pixel.b; }
    /** A thread that plays 5 ms of a 480 Hz sine into the stream every 5 ms until `stop`. */
    std::thread Feed(const std::atomic<bool>& stop)
    {
        return std::thread([this, &stop] {
            while (!stop.load())
            {
                mStream.Play(480.0f, 0.8f, 0.005f);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }

    GLWindow mWindow;
    widgetstest::FakeStream mStream{48000.0f};
};

TEST_F(OpenGLOscilloscopeTest, SilenceDrawsTheCoreAlongTheCentre)
{
    const std::vector<Pixel> pixels = Render(Scope("Glow"), {{20, 30}, {75, 30}, {130, 30}, {75, 55}, {75, 4}});
    ASSERT_EQ(pixels.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(pixels[static_cast<std::size_t>(i)], kCore, 40))
            << i << ": " << pixels[static_cast<std::size_t>(i)].r << "," << pixels[static_cast<std::size_t>(i)].g << ","
            << pixels[static_cast<std::size_t>(i)].b;
    EXPECT_LT(Brightness(pixels[3]), 60) << "far above the line";
    EXPECT_LT(Brightness(pixels[4]), 60) << "far below the line";
}

TEST_F(OpenGLOscilloscopeTest, TheCoreFollowsTheWaveOfTheStream)
{
    OpenGLOscilloscope& scope = Scope("Glow");
    widgetstest::SetFrequencies(*mBuilder, kFrequencies, {480.0f});
    for (int tick = 0; tick < 6; ++tick)
    {
        ASSERT_TRUE(mStream.Play(480.0f, 0.8f, 0.02f));
        scope.Tick();
    }
    // One period over 150 columns: the crest at column 37 (0.8 of the half
    // height above the centre), the trough at column 112.
    const std::vector<Pixel> pixels = Render(scope, {{37, 54}, {112, 6}, {37, 30}, {37, 6}});
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_TRUE(Near(pixels[0], kCore, 40)) << pixels[0].r << "," << pixels[0].g << "," << pixels[0].b;
    EXPECT_TRUE(Near(pixels[1], kCore, 40)) << pixels[1].r << "," << pixels[1].g << "," << pixels[1].b;
    EXPECT_LT(Brightness(pixels[2]), Brightness(pixels[0]) / 2) << "the centre line is left";
    EXPECT_LT(Brightness(pixels[3]), 60);
}

TEST_F(OpenGLOscilloscopeTest, ASquareWaveKeepsItsFlatTopsAndItsJumps)
{
    OpenGLOscilloscope& scope = Scope("Glow");
    widgetstest::SetFrequencies(*mBuilder, kFrequencies, {480.0f});
    // 480 Hz at 48 kHz: 50 samples up, 50 down; the window of one period
    // starts on the rising jump.
    std::vector<float> block(960);
    std::size_t written = 0;
    for (int tick = 0; tick < 6; ++tick)
    {
        for (float& sample : block)
            sample = (written++ / 50) % 2 == 0 ? -0.75f : 0.75f;
        ASSERT_EQ(mStream.mFifo.Write(block.data(), static_cast<std::uint32_t>(block.size())), block.size());
        scope.Tick();
    }
    // The tops at 0.75 of the half height above and below the centre (in
    // the middle of rows 52 and 7), the falling jump through the centre at
    // column 75.
    const std::vector<juce::Point<int>> points = {{20, 52}, {60, 52}, {75, 30}, {90, 7}, {130, 7}, {37, 30}, {112, 30}};
    const std::vector<Pixel> pixels = Render(scope, points);
    ASSERT_EQ(pixels.size(), points.size());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(Near(pixels[i], kCore, 40))
            << points[i].x << "," << points[i].y << ": " << pixels[i].r << "," << pixels[i].g << "," << pixels[i].b;
    for (std::size_t i = 5; i < points.size(); ++i)
        EXPECT_LT(Brightness(pixels[i]), 60) << points[i].x << "," << points[i].y << ": off the tops";
}

TEST_F(OpenGLOscilloscopeTest, AScopeNarrowerThanFifteenPixelsDrawsNothing)
{
    const std::vector<Pixel> pixels = Render(Scope("Narrow"), {{0, 30}, {7, 30}, {13, 30}, {7, 40}});
    for (const Pixel& pixel : pixels)
        EXPECT_EQ(pixel.r + pixel.g + pixel.b + pixel.a, 0);
}
TEST_F(OpenGLOscilloscopeTest, DrawsWhileTheStreamIsFedAndItsFrequenciesChange)
{
    OpenGLOscilloscope& scope = Scope("Glow");
    std::atomic<bool> stop{false};
    std::thread producer = Feed(stop);
    float highest = 0.0f;
    for (int frame = 0; frame < 60; ++frame)
    {
        widgetstest::SetFrequencies(*mBuilder, kFrequencies, {frame % 2 == 0 ? 480.0f : 240.0f});
        scope.Tick();
        for (const float pixel : scope.GetPixels())
            highest = std::max(highest, std::fabs(pixel));
        EXPECT_TRUE(mWindow.Run([&] { scope.RenderOpenGLWithinParentContext(); })) << frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop.store(true);
    producer.join();
    EXPECT_GT(highest, 0.5f) << "the wave reached the scope";
}

TEST_F(OpenGLOscilloscopeTest, FramesDrawnOneAfterAnotherMeetTheTimersStepsAndFrequencyChanges)
{
    OpenGLOscilloscope& scope = Scope("Glow");
    ASSERT_TRUE(RunMessageLoopUntil([&] { return scope.IsBound(); })) << "the stream was not bound";
    std::atomic<bool> stop{false};
    std::thread producer = Feed(stop);
    // While the render thread draws, the message thread changes the
    // frequencies every 7 ms and the scopes' shared timer steps every 20 ms:
    // neither waits for a frame.
    std::atomic<bool> drawing{false};
    struct Changer : juce::Timer
    {
        std::function<void()> mChange;
        void timerCallback() override { mChange(); }
    } changer;
    int changes = 0;
    std::vector<float> windows;
    changer.mChange = [&] {
        if (!drawing.load())
            return;
        widgetstest::SetFrequencies(*mBuilder, kFrequencies, {changes++ % 2 == 0 ? 480.0f : 240.0f});
        if (windows.empty() || windows.back() != scope.GetWindowSeconds())
            windows.push_back(scope.GetWindowSeconds());
    };
    changer.startTimer(7);
    int frames = 0;
    int offCentre = 0;
    EXPECT_TRUE(mWindow.Run([&] {
        drawing.store(true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end)
        {
            mWindow.Prepare();
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            scope.RenderOpenGLWithinParentContext();
            glFinish();
            ++frames;
        }
        drawing.store(false);
        // The last frame's core away from the centre line: the wave.
        for (int y = 0; y < 60; y += 2)
            for (int x = 0; x < 150; x += 3)
                if (std::abs(y - 30) > 15 && Near(GLWindow::ReadPixel(x, y), kCore, 40))
                    ++offCentre;
    }));
    changer.stopTimer();
    stop.store(true);
    producer.join();
    EXPECT_GT(frames, 20);
    EXPECT_GT(changes, 20) << "the frequencies changed while the frames were drawn";
    EXPECT_GE(windows.size(), 2u) << "the window followed them";
    EXPECT_GT(offCentre, 0) << "the wave reached the frame";
}
} // namespace glscopetest
