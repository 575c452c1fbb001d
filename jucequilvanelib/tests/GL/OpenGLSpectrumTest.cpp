// The spectrum and the cut-off outline built from GUI XML over a fake
// stream, drawn with Mesa's software GL on a virtual X server: the filled
// spectrum's highest column stands at the display point of the sine's
// frequency, the outline's points and slopes stand where the two cut-off
// frequencies put them, a kept picture has the pixels of the direct
// drawing, and a curve's stroke drawn without its empty triangles has the
// pixels of its whole strip.

#include "GLTestSupport.h"

#include "../Widgets/StreamFixture.h"

#include "widgets/analysis/EQSpectrum.h"
#include "widgets/analysis/Spectrum.h"

#include "graphics/OpenGLGraphicalUtility.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace glspectrumtest
{
using namespace gltest;
using namespace juce::gl;
using Quilvane::JuceQuilvaneLib::EQSpectrum;
using Quilvane::JuceQuilvaneLib::Spectrum;

constexpr unsigned kStream = widgetstest::kFirstNumbered + 10;
constexpr unsigned kHighPass = widgetstest::kFirstNumbered + 11;
constexpr unsigned kLowPass = widgetstest::kFirstNumbered + 12;

class OpenGLSpectrumTest : public widgetstest::WidgetFixture
{
protected:
    OpenGLSpectrumTest() : mWindow(200, 100) {}
    void SetUp() override
    {
        mBuilder->mStreams[kStream] = &mStream.mFifo;
        ASSERT_TRUE(Build("spectra.xml")) << mBuilder->GetBuildError();
        ShowInWindow();
    }

    /** The widget drawn as the views' pass does, and every pixel of the window (rows from the bottom). */
    std::vector<Pixel> Render(Spectrum& widget)
    {
        widget.SetRenderingContext(&mWindow.GetRecord());
        std::vector<Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            widget.RenderOpenGLWithinParentContext();
            std::vector<unsigned char> rgba(200 * 100 * 4);
            glReadPixels(0, 0, 200, 100, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            for (std::size_t i = 0; i < rgba.size(); i += 4)
                pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }));
        if (const char* folder = std::getenv("ORVELLA_TEST_PNG_DIR"); folder != nullptr && pixels.size() == 200u * 100u)
        {
            juce::Image image(juce::Image::ARGB, 200, 100, true);
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x)
                {
                    const Pixel& p = pixels[static_cast<std::size_t>((99 - y) * 200 + x)];
                    image.setPixelAt(x, y,
                                     juce::Colour::fromRGBA(static_cast<juce::uint8>(p.r),
                                                            static_cast<juce::uint8>(p.g),
                                                            static_cast<juce::uint8>(p.b), 255));
                }
            juce::File file = juce::File(folder).getChildFile(widget.GetName() + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return pixels;
    }

    widgetstest::FakeStream mStream{48000.0f};
    GLWindow mWindow;
};

TEST_F(OpenGLSpectrumTest, TheHighestColumnStandsAtTheSinesFrequency)
{
    Spectrum& spectrum = BuiltAs<Spectrum>("Filled");
    ASSERT_EQ(spectrum.GetNbPoints(), 200u);
    ASSERT_TRUE(mStream.Play(1000.0f, 0.5f, 0.09f));
    ASSERT_TRUE(spectrum.PullStreams());
    const std::vector<Pixel> pixels = Render(spectrum);
    ASSERT_EQ(pixels.size(), 200u * 100u);
    // Each column's height: the highest green row.
    int best = -1;
    int bestHeight = -1;
    for (int x = 0; x < 200; ++x)
        for (int y = 99; y >= 0; --y)
        {
            const Pixel& p = pixels[static_cast<std::size_t>(y * 200 + x)];
            if (p.g > 128 && p.r < 64 && p.b < 64)
            {
                if (y > bestHeight)
                {
                    bestHeight = y;
                    best = x;
                }
                break;
            }
        }
    const std::vector<float>& frequencies = spectrum.GetPointFrequencies();
    ASSERT_GE(best, 0) << "the spectrum is drawn";
    EXPECT_NEAR(frequencies[static_cast<std::size_t>(best)], 1000.0f, 40.0f);
    // About -6 dB of a -120 to 0 dB range: near the top.
    EXPECT_GT(bestHeight, 85);
    const auto g = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 200 + x)].g; };
    EXPECT_GT(g(best, 2), 128) << "filled down to the bottom edge";
    EXPECT_LT(g(5, 90), 20) << "the lowest frequencies stay low";
}

TEST_F(OpenGLSpectrumTest, TheOutlinePointsStandAtTheCutOffs)
{
    EQSpectrum& cuts = BuiltAs<EQSpectrum>("Cuts");
    for (const unsigned id : {kHighPass, kLowPass})
        mBuilder->Controller(id)->mMapping.SetRange(20.0f, 20000.0f);
    mBuilder->Controller(kHighPass)->mValue = 0.01f;
    mBuilder->Controller(kLowPass)->mValue = 0.2f;
    mBuilder->Controller(kLowPass)->Change(0.2f);
    const juce::Point<float> high = cuts.GetControlPointPosition(0);
    const juce::Point<float> low = cuts.GetControlPointPosition(1);
    const std::vector<Pixel> pixels = Render(cuts);
    const auto at = [&](float x, float y) {
        return pixels[static_cast<std::size_t>(static_cast<int>(y) * 200 + static_cast<int>(x))];
    };
    for (const juce::Point<float> point : {high, low})
    {
        // The double-circle points: the inner ring of radius 8, white.
        const Pixel ring = at(point.x + 8.0f, point.y);
        EXPECT_GT(ring.r + ring.g + ring.b, 600) << point.x;
        const Pixel centre = at(point.x, point.y);
        EXPECT_LT(centre.g, 64) << "inside the ring the red outline shows";
    }
    // The flat top between the two points, in the filter's colour.
    const Pixel top = at((high.x + low.x) / 2.0f, high.y);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.g, 64);
    // Under the outline, nothing.
    const Pixel under = at((high.x + low.x) / 2.0f, high.y / 2.0f);
    EXPECT_EQ(under.r + under.g + under.b, 0);
}

/** The window's bytes after a frame as the views' pass draws the widget: its
    background filled over the viewport (unless the widget fills it), then
    the widget, inside a scissor box narrower than the viewport, over a
    window of another colour. */
std::vector<unsigned char> FrameOver(GLWindow& window, Spectrum& widget, bool keep)
{
    widget.SetKeepsPicture(keep);
    widget.SetRenderingContext(&window.GetRecord());
    std::vector<unsigned char> rgba(200 * 100 * 4);
    EXPECT_TRUE(window.Run([&] {
        glClearColor(0.1f, 0.5f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glViewport(0, 0, 200, 100);
        glEnable(GL_SCISSOR_TEST);
        glScissor(4, 3, 190, 94);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
        const juce::Colour background = widget.GetDrawable().GetBackground().GetColour();
        if (!widget.DrawsWithBackgroundColour())
            Quilvane::JuceQuilvaneLib::KeptPicture::FillViewport(background);
        widget.RenderOpenGLWithinParentContext();
        glDisable(GL_SCISSOR_TEST);
        glReadPixels(0, 0, 200, 100, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }));
    widget.SetRenderingContext(nullptr);
    return rgba;
}

/** How many bytes differ, with the first few (x, y from the bottom, channel, the two values). */
std::string Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::size_t count = 0;
    std::string first;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && ++count <= 6)
            first += " (" + std::to_string(i / 4 % 200) + ", " + std::to_string(i / 4 / 200) + ") " + "rgba"[i % 4] +
                     " " + std::to_string(a[i]) + "/" + std::to_string(b[i]);
    return count == 0 ? "" : std::to_string(count) + " bytes:" + first;
}

TEST_F(OpenGLSpectrumTest, AKeptPictureShowsEachSpectrumsPixelsAsDrawingItDirectly)
{
    EQSpectrum& cuts = BuiltAs<EQSpectrum>("Cuts");
    for (const unsigned id : {kHighPass, kLowPass})
        mBuilder->Controller(id)->mMapping.SetRange(20.0f, 20000.0f);
    mBuilder->Controller(kHighPass)->Change(0.01f);
    Spectrum* const widgets[] = {&BuiltAs<Spectrum>("Filled"), &BuiltAs<Spectrum>("Lines"), &cuts};
    for (Spectrum* widget : widgets)
        widget->GetDrawable().SetBackgroundColour(juce::Colour(0xFF202428u));
    std::vector<unsigned char> last[3];
    unsigned pictures[3] = {};
    // Each step changes what the widgets draw from (a new spectrum, or the
    // low pass) or nothing (too few samples for a new frame); each picture is
    // drawn directly, then kept and copied, then copied once more in a clean
    // frame.
    const struct
    {
        float frequency, seconds, lowPass;
        bool newSpectrum;
    } steps[] = {{1000.0f, 0.09f, 0.2f, true},
                 {1000.0f, 0.01f, 0.2f, false},
                 {3000.0f, 0.09f, 0.2f, true},
                 {3000.0f, 0.0f, 0.6f, false}};
    for (std::size_t s = 0; s < std::size(steps); ++s)
    {
        SCOPED_TRACE(s);
        if (steps[s].seconds > 0.0f)
        {
            ASSERT_TRUE(mStream.Play(steps[s].frequency, 0.5f, steps[s].seconds));
        }
        bool ran = false;
        for (Spectrum* widget : widgets)
            ran = widget->PullStreams() || ran;
        EXPECT_EQ(ran, steps[s].newSpectrum);
        const bool lowPassMoves = mBuilder->Controller(kLowPass)->mValue != steps[s].lowPass;
        if (lowPassMoves || s == 0)
            mBuilder->Controller(kLowPass)->Change(steps[s].lowPass);
        for (std::size_t w = 0; w < std::size(widgets); ++w)
        {
            SCOPED_TRACE(widgets[w]->GetName());
            Spectrum& widget = *widgets[w];
            const std::vector<unsigned char> direct = FrameOver(mWindow, widget, false);
            const std::vector<unsigned char> kept = FrameOver(mWindow, widget, true);
            const bool changed = s == 0 || steps[s].newSpectrum || (&widget == &cuts && lowPassMoves);
            EXPECT_EQ(widget.GetPictureCount(), pictures[w] + (changed ? 1u : 0u)) << "drawn again on a change only";
            pictures[w] = widget.GetPictureCount();
            const std::vector<unsigned char> clean = FrameOver(mWindow, widget, true);
            EXPECT_EQ(widget.GetPictureCount(), pictures[w]) << "a clean frame drew the picture again";
            EXPECT_EQ(Differences(direct, kept), "");
            EXPECT_EQ(Differences(direct, clean), "");
            // A change that shows (the outline's widget draws no spectrum of
            // its own) makes the picture differ from the last step's.
            const bool shows = &widget == &cuts ? lowPassMoves : steps[s].newSpectrum;
            if (s > 0)
            {
                EXPECT_EQ(Differences(last[w], direct).empty(), !shows);
            }
            last[w] = direct;
        }
    }
    // Without an opaque background nothing is kept.
    for (std::size_t w = 0; w < std::size(widgets); ++w)
    {
        widgets[w]->GetDrawable().SetBackgroundColour(juce::Colour(0x80202428u));
        EXPECT_FALSE(widgets[w]->DrawsWithBackgroundColour());
        FrameOver(mWindow, *widgets[w], true);
        EXPECT_EQ(widgets[w]->GetPictureCount(), pictures[w]);
    }
}

/** The window's bytes after the strip is drawn over a cleared window, either
    as the whole strip or through the stroke drawing of the widgets. */
std::vector<unsigned char> StrokeOver(GLWindow& window, const std::vector<float>& strip, juce::Colour colour,
                                      bool wholeStrip)
{
    std::vector<unsigned char> rgba(200 * 100 * 4);
    EXPECT_TRUE(window.Run([&] {
        glClearColor(0.1f, 0.5f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, 200, 100);
        Quilvane::JuceQuilvaneLib::OpenGLGraphicalUtility::SetPixelProjection(200.0f, 100.0f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (wholeStrip)
        {
            Quilvane::JuceQuilvaneLib::OpenGLGraphicalUtility::SetColour(colour);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(2, GL_FLOAT, 0, strip.data());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        else
            Quilvane::JuceQuilvaneLib::OpenGLGraphicalUtility::DrawStrip(strip, colour);
        glReadPixels(0, 0, 200, 100, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }));
    return rgba;
}

TEST_F(OpenGLSpectrumTest, AStrokeDrawnWithoutItsEmptyTrianglesHasThePixelsOfItsWholeStrip)
{
    namespace gl = Quilvane::JuceQuilvaneLib::OpenGLGraphicalUtility;
    // Curves as a spectrum's: many points to a pixel column, jagged, with
    // flat runs, spikes whose joints are bevelled, and a closed outline; the
    // strokes translucent, so that a triangle drawn twice shows too.
    std::mt19937 random(81);
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    const auto curve = [&](std::size_t count, float step, float amplitude) {
        gl::Points points;
        for (std::size_t i = 0; i < count; ++i)
        {
            const float x = 3.0f + step * static_cast<float>(i);
            float y = 50.0f + 30.0f * std::sin(x / 17.0f);
            if (i % 97 >= 80)
                y = 20.0f; // a flat run
            else if (i % 41 == 0)
                y = 95.0f; // a spike, bevelled on both sides
            else
                y += amplitude * jitter(random);
            points.emplace_back(x, y);
        }
        return points;
    };
    gl::Points closed = {{20.0f, 20.0f}, {180.0f, 30.0f}, {100.0f, 90.0f}, {60.0f, 25.0f}, {20.0f, 20.0f}};
    const struct
    {
        gl::Points points;
        float width;
        juce::uint32 colour;
    } cases[] = {{curve(1800, 0.105f, 6.0f), 1.0f, 0x9F40E0A0u},
                 {curve(1800, 0.105f, 0.4f), 2.0f, 0x80FFFFFFu},
                 {curve(400, 0.48f, 12.0f), 1.5f, 0xC0FF8000u},
                 {curve(90, 2.1f, 20.0f), 3.0f, 0x60FF00FFu},
                 {closed, 4.0f, 0xA0FFFF00u}};
    std::vector<float> strip;
    for (std::size_t c = 0; c < std::size(cases); ++c)
    {
        SCOPED_TRACE(c);
        gl::PathToVertices(cases[c].points, strip, cases[c].width);
        ASSERT_GT(strip.size(), 6u);
        const juce::Colour colour(cases[c].colour);
        const std::vector<unsigned char> whole = StrokeOver(mWindow, strip, colour, true);
        const std::vector<unsigned char> drawn = StrokeOver(mWindow, strip, colour, false);
        EXPECT_EQ(Differences(whole, drawn), "");
        // The stroke shows: the picture is not the cleared window alone.
        EXPECT_NE(Differences(whole, StrokeOver(mWindow, {}, colour, true)), "");
    }
}
} // namespace glspectrumtest
