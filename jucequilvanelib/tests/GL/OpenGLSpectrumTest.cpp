// The spectrum and the cut-off outline built from GUI XML over a fake
// stream, drawn with Mesa's software GL on a virtual X server: the filled
// spectrum's highest column stands at the display point of the sine's
// frequency, and the outline's points and slopes stand where the two
// cut-off frequencies put them.

#include "GLTestSupport.h"

#include "../Widgets/StreamFixture.h"

#include "widgets/analysis/EQSpectrum.h"
#include "widgets/analysis/Spectrum.h"

#include <cmath>
#include <cstdlib>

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
} // namespace glspectrumtest
