// The effect screens' render pass: their pixels in a window of its own (Mesa's
// software GL), and the multiband compressor's screen: its values, handles,
// zones and drags.

#include "EffectScreensSupport.h"

#include "widgets/filterscreens/IFilterScreen.h"

namespace collectiontest
{
namespace
{
using namespace effectscreens;

// ---------------------------------------------------------------- render pass

class ScreenPixelsTest : public ScreenTest
{
protected:
    ScreenPixelsTest() : mWindow(400, 200) {}

    /** The screen drawn as the views' pass does; every pixel, rows from the bottom. */
    std::vector<gltest::Pixel> Render(ui::SmartComponent& screen)
    {
        screen.SetRenderingContext(&mWindow.GetRecord());
        std::vector<gltest::Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            screen.RenderOpenGLWithinParentContext();
            std::vector<unsigned char> rgba(400 * 200 * 4);
            juce::gl::glReadPixels(0, 0, 400, 200, juce::gl::GL_RGBA, juce::gl::GL_UNSIGNED_BYTE, rgba.data());
            for (std::size_t i = 0; i < rgba.size(); i += 4)
                pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }));
        screen.SetRenderingContext(nullptr);
        if (const char* folder = std::getenv("ORVELLA_TEST_PNG_DIR"); folder != nullptr && pixels.size() == 400u * 200u)
        {
            juce::Image image(juce::Image::ARGB, 400, 200, true);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 400; ++x)
                {
                    const gltest::Pixel& p = pixels[static_cast<std::size_t>((199 - y) * 400 + x)];
                    image.setPixelAt(x, y,
                                     juce::Colour::fromRGB(static_cast<juce::uint8>(p.r), static_cast<juce::uint8>(p.g),
                                                           static_cast<juce::uint8>(p.b)));
                }
            juce::File file = juce::File(folder).getChildFile(screen.GetName() + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return pixels;
    }

    /** Pixels of about the colour in the rectangle (x, y from the bottom left). */
    static int Count(const std::vector<gltest::Pixel>& pixels, juce::Rectangle<int> area, int r, int g, int b)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const gltest::Pixel& p = pixels[static_cast<std::size_t>(y * 400 + x)];
                if (std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8)
                    ++count;
            }
        return count;
    }

    gltest::GLWindow mWindow;
};

TEST_F(ScreenPixelsTest, TheCompressorDrawsItsCurveAndShadesUnderIt)
{
    auto& screen = BuildScreen<qz::CompressorScreen>("compressorscreen", CompressorParams(), 400, 200,
                                                     "fg-color=\"FFFF0000\" pretty-alpha-amount=\"1\"");
    mModel.Change("Threshold", 0.5f);
    mModel.Change("Ratio", 0.5f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The curve at x 100 (input 100 / 296): y = 0.338 x 160 + 20, about 74.
    EXPECT_GT(Count(pixels, {99, 70, 3, 9}, 255, 0, 0), 0) << "no curve";
    // Nothing above the curve's end (0.75 of the inner height: y 140) on the right.
    EXPECT_EQ(Count(pixels, {280, 150, 15, 30}, 255, 0, 0), 0);
    // Under the curve the shade reddens towards the top.
    const gltest::Pixel shade = pixels[static_cast<std::size_t>(100 * 400 + 250)];
    EXPECT_GT(shade.r, 60);
    EXPECT_LT(shade.g, 10);
    // A clean frame rebuilds nothing.
    const unsigned rebuilds = screen.GetRebuildCount();
    Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds);
    mModel.Change("Threshold", 0.25f);
    Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds + 1);
}

TEST_F(ScreenPixelsTest, AFilterResponseCurveFadesAtItsEdgesInsteadOfSteppingFromRowToRow)
{
    // A low pass's gently falling skirt on a tall dB axis: without faded
    // edges its stroke moves down a whole row at a time, and the pixel just
    // above the stroke is the bare background in every column.
    auto& screen = BuildScreen<lib::IFilterScreen>(
        "filterscreen_multimode", Param("LowPass", "Cutoff") + Param("LowPass", "Cutoff_Cont"), 400, 200,
        "mode=\"eLP12\" default-cutoff-mapping=\"true\" fg-color=\"FFFF0000\" line-thickness=\"2\" "
        "dB-scale-min=\"-60\" dB-scale-max=\"30\" pretty-alpha-amount=\"0\"");
    mModel.Change("LowPass", 0.25f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    int stroked = 0;
    int faded = 0;
    for (int x = 20; x < 380; ++x)
    {
        // The stroke's top in this column (rows from the bottom), then the pixel over it.
        int top = -1;
        for (int y = 199; y >= 0 && top < 0; --y)
            if (pixels[static_cast<std::size_t>(y * 400 + x)].r > 200)
                top = y;
        if (top < 0 || top >= 199)
            continue;
        ++stroked;
        const int over = pixels[static_cast<std::size_t>((top + 1) * 400 + x)].r;
        faded += over > 16 && over <= 200 ? 1 : 0;
    }
    EXPECT_GT(stroked, 300) << "no curve";
    EXPECT_GT(faded, stroked * 3 / 4) << faded << " of " << stroked << " columns fade over the stroke";
}

TEST_F(ScreenPixelsTest, TheDelayDrawsItsBarsAboveAndBelowTheCentreLine)
{
    auto& screen = BuildScreen<qz::DelayScreen>("delayscreen", DelayParams(), 400, 200,
                                                "fg-color=\"FF00FF00\" bg-color=\"FF0000FF\"");
    mModel.Change("Feedback", 1.0f);
    mModel.Change("LowPass", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The centre line at y 99, in the background colour.
    EXPECT_GT(Count(pixels, {0, 99, 400, 1}, 0, 0, 255), 300);
    // The first bar's caps: 80 pixels above and below the centre.
    EXPECT_GT(Count(pixels, {0, 178, 16, 3}, 0, 255, 0), 0);
    EXPECT_GT(Count(pixels, {0, 19, 16, 3}, 0, 255, 0), 0);
    // Between the bars nothing is drawn.
    EXPECT_EQ(Count(pixels, {20, 110, 10, 60}, 0, 255, 0), 0);
}

TEST_F(ScreenPixelsTest, TheShifterDrawsItsDotsOnTheGridWithTheOffsetsEllipses)
{
    auto& screen = BuildScreen<qz::PitchShiftDelayScreen>("pitchshiftdelayscreen", ShifterParams(), 400, 200,
                                                          "fg-color=\"FF00FF00\" bg-color=\"FF0000FF\"");
    mModel.Change("Time", 0.75f);
    mModel.Change("Feedback", 1.0f);
    mModel.Change("Pitch", 0.5f);
    mModel.Change("Offset", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The base line across the middle (y 100) in the background colour,
    // a grid line on the inner area's bottom edge (y 19) and top (y 179).
    EXPECT_GT(Count(pixels, {0, 99, 400, 1}, 0, 0, 255), 300);
    EXPECT_GT(Count(pixels, {0, 19, 400, 1}, 0, 0, 255), 300);
    EXPECT_GT(Count(pixels, {0, 179, 400, 1}, 0, 0, 255), 300);
    // Four dots (unit 4.8): the first at x 7.2, the last at 395.2, opaque green.
    for (const int x : {7, 136, 266, 395})
        EXPECT_GT(Count(pixels, {x - 2, 98, 4, 4}, 0, 255, 0), 8) << "no dot at " << x;
    // Between the dots, on the base line, no green.
    EXPECT_EQ(Count(pixels, {60, 90, 20, 20}, 0, 255, 0), 0);
    // The ellipse reaches 19 pixels above the first dot, translucent over the background.
    const gltest::Pixel veil = pixels[static_cast<std::size_t>(115 * 400 + 7)];
    EXPECT_GT(veil.g, 40);
    EXPECT_LT(veil.g, 120);
    EXPECT_LT(pixels[static_cast<std::size_t>(123 * 400 + 7)].g, 20);
}

TEST_F(ScreenPixelsTest, TheFlangerDrawsTwoCopiesOfItsWaveAndShadesUnderTheSecond)
{
    auto& screen = BuildScreen<qz::FlangerScreen>("flangerscreen", FlangerParams(), 400, 200,
                                                  "fg-color=\"FFFF0000\" bg-color=\"FF0000FF\"");
    mModel.Change("Feedback", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // W 400: the wave is 280 long, peaking 160 above the bottom padding of 20 at x 70;
    // at no delay the copies start at 50 and 70, so their peaks stand at x 120 and 140.
    EXPECT_GT(Count(pixels, {118, 176, 5, 6}, 255, 0, 0), 0) << "no first copy";
    EXPECT_GT(Count(pixels, {138, 176, 5, 6}, 255, 0, 0), 0) << "no second copy";
    // Left of both copies nothing of the wave's colour is drawn at its peak height.
    EXPECT_EQ(Count(pixels, {0, 170, 40, 12}, 255, 0, 0), 0);
    // The centre line (y 99) in the background colour, left of the copies.
    EXPECT_GT(Count(pixels, {0, 99, 40, 1}, 0, 0, 255), 30);
    // Under the second copy's crest the shade reddens towards the top; none outside the wave.
    const gltest::Pixel shade = pixels[static_cast<std::size_t>(160 * 400 + 140)];
    EXPECT_GT(shade.r, 40);
    EXPECT_LT(shade.g, 10);
    const gltest::Pixel outside = pixels[static_cast<std::size_t>(160 * 400 + 300)];
    EXPECT_LT(outside.r, 10);
    // The delay and the feedback move the copies and the shade without a new wave.
    const unsigned rebuilds = screen.GetRebuildCount();
    mModel.Change("Time", 1.0f);
    mModel.Change("Feedback", 0.0f);
    const std::vector<gltest::Pixel> moved = Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds);
    // At full delay the copies start at 0 and 120: peaks at x 70 and 190.
    EXPECT_GT(Count(moved, {68, 176, 5, 6}, 255, 0, 0), 0);
    EXPECT_GT(Count(moved, {188, 176, 5, 6}, 255, 0, 0), 0);
    EXPECT_EQ(Count(moved, {115, 176, 30, 6}, 255, 0, 0), 0);
    EXPECT_LT(moved[static_cast<std::size_t>(160 * 400 + 190)].r, shade.r);
    // A new size builds the wave again.
    screen.setSize(300, 200);
    Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds + 1);
}

TEST_F(ScreenPixelsTest, TheEnsembleDrawsItsGhostsInTheDepthColourAroundTheShiftedWave)
{
    auto& screen = BuildScreen<qz::Jun6ChorusScreen>("jun6chorusscreen", EnsembleParams(), 400, 200,
                                                     "fg-color=\"FFFF0000\" depth-color=\"FF00FF00\"");
    // No depth: every ghost on the shifted copy (peak at 120 + 70), none beside it.
    const std::vector<gltest::Pixel> still = Render(screen);
    ASSERT_EQ(still.size(), 400u * 200u);
    EXPECT_EQ(Count(still, {210, 176, 40, 6}, 0, 255, 0), 0);
    // Full depth and rate: ghosts every 16.8 pixels; the farthest (5 x 16.8 right of
    // the shifted copy's peak, x 274) in the full depth colour.
    mModel.Change("Feedback", 1.0f);
    mModel.Change("Time", 1.0f);
    const std::vector<gltest::Pixel> spread = Render(screen);
    EXPECT_GT(Count(spread, {272, 176, 5, 6}, 0, 255, 0), 0) << "no farthest ghost";
    EXPECT_GT(Count(spread, {104, 176, 5, 6}, 0, 255, 0), 0) << "no farthest ghost on the left";
}

TEST_F(ScreenPixelsTest, TheStereoPanShadesItsFanTowardsTheArc)
{
    auto& screen = BuildScreen<qz::StereoPanScreen>("stereopanscreen", Param("Width", "View"), 400, 200,
                                                    "fg-color=\"FFFF0000\" bg-color=\"FF0000FF\"");
    mModel.Change("Width", 0.5f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The arc's top at the centre: y 40 + 120 = 160, in the foreground colour.
    EXPECT_GT(Count(pixels, {195, 158, 10, 4}, 255, 0, 0), 0) << "no arc";
    // The shade: stronger near the arc than near the apex, none outside the fan.
    const gltest::Pixel nearArc = pixels[static_cast<std::size_t>(150 * 400 + 210)];
    const gltest::Pixel nearApex = pixels[static_cast<std::size_t>(60 * 400 + 205)];
    EXPECT_GT(nearArc.r, nearApex.r);
    EXPECT_GT(nearArc.r, 40);
    EXPECT_LT(pixels[static_cast<std::size_t>(60 * 400 + 340)].r, 5);
    // The centre line in the background colour from the foot up.
    EXPECT_GT(Count(pixels, {199, 0, 1, 30}, 0, 0, 255), 25);
    // The same width again rebuilds nothing.
    const unsigned rebuilds = screen.GetRebuildCount();
    mModel.Change("Width", 0.5f);
    Render(screen);
    EXPECT_EQ(screen.GetRebuildCount(), rebuilds);
}

TEST_F(ScreenPixelsTest, TheUnisonBarsFadeFromTheirFootToTheirTop)
{
    mModel.Add("Voices", 4, 0.0f);
    auto& screen = BuildScreen<qz::UnisonScreen>("unison-screen", UnisonParams(), 400, 200, "fg-color=\"FFFF0000\"");
    mModel.Change("Spread", 1.0f);
    mModel.Change("Width", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // Three bars over the whole inner width (24 to 376): the centre one from x 198.5.
    const auto red = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 400 + x)].r; };
    EXPECT_GT(red(200, 18), 150);
    EXPECT_LT(red(200, 180), red(200, 18));
    EXPECT_GT(red(200, 180), 20);
    EXPECT_GT(red(24, 18), 150);
    EXPECT_GT(red(374, 18), 150);
    // Nothing between the bars nor under their foot.
    EXPECT_EQ(red(100, 18), 0);
    EXPECT_EQ(red(300, 100), 0);
    EXPECT_EQ(red(200, 10), 0);
}

TEST_F(ScreenPixelsTest, AFlangerFrameWithoutAWaveLeavesTheMatrixStackAsItFoundIt)
{
    for (const int width : {2, 400})
    {
        SCOPED_TRACE(width);
        auto& screen = BuildScreen<qz::Jun6ChorusScreen>("jun6chorusscreen", EnsembleParams(), width, 200);
        screen.SetRenderingContext(&mWindow.GetRecord());
        int depth = -1;
        EXPECT_TRUE(mWindow.Run([&] {
            juce::gl::glMatrixMode(juce::gl::GL_MODELVIEW);
            int before = -1;
            juce::gl::glGetIntegerv(juce::gl::GL_MODELVIEW_STACK_DEPTH, &before);
            screen.RenderOpenGLWithinParentContext();
            juce::gl::glGetIntegerv(juce::gl::GL_MODELVIEW_STACK_DEPTH, &depth);
            depth -= before;
        }));
        screen.SetRenderingContext(nullptr);
        EXPECT_EQ(depth, 0);
    }
    for (const int width : {2, 400})
    {
        SCOPED_TRACE(width);
        auto& screen = BuildScreen<qz::FlangerScreen>("flangerscreen", FlangerParams(), width, 200);
        screen.SetRenderingContext(&mWindow.GetRecord());
        int before = -1, after = -1;
        EXPECT_TRUE(mWindow.Run([&] {
            juce::gl::glMatrixMode(juce::gl::GL_MODELVIEW);
            juce::gl::glGetIntegerv(juce::gl::GL_MODELVIEW_STACK_DEPTH, &before);
            screen.RenderOpenGLWithinParentContext();
            juce::gl::glGetIntegerv(juce::gl::GL_MODELVIEW_STACK_DEPTH, &after);
        }));
        screen.SetRenderingContext(nullptr);
        EXPECT_EQ(after, before);
    }
}

/** The window's pixels after a frame as the views' pass draws it: the screen's
    opaque background filled over its viewport (unless the screen fills it),
    then the screen, inside a scissor box narrower than the viewport, over a
    window of another colour. */
template <class Screen>
std::vector<unsigned char> FrameOver(gltest::GLWindow& window, Screen& screen, juce::Rectangle<int> viewport,
                                     juce::Colour background, bool keep)
{
    namespace gl = juce::gl;
    screen.SetKeepsPicture(keep);
    screen.SetRenderingContext(&window.GetRecord());
    std::vector<unsigned char> rgba(400 * 200 * 4);
    EXPECT_TRUE(window.Run([&] {
        gl::glClearColor(0.1f, 0.5f, 0.9f, 1.0f);
        gl::glClear(gl::GL_COLOR_BUFFER_BIT | gl::GL_STENCIL_BUFFER_BIT);
        gl::glViewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
        gl::glEnable(gl::GL_SCISSOR_TEST);
        gl::glScissor(viewport.getX() + 5, viewport.getY() + 3, viewport.getWidth() - 10, viewport.getHeight() - 6);
        gl::glEnable(gl::GL_BLEND);
        gl::glBlendFuncSeparate(gl::GL_SRC_ALPHA, gl::GL_ONE_MINUS_SRC_ALPHA, gl::GL_ONE_MINUS_DST_ALPHA, gl::GL_ONE);
        // No fill under a screen that fills its own background.
        if (!screen.DrawsWithBackgroundColour())
            qz::IFXScreen::FillViewport(background);
        screen.RenderOpenGLWithinParentContext();
        gl::glDisable(gl::GL_SCISSOR_TEST);
        gl::glViewport(0, 0, 400, 200);
        gl::glReadPixels(0, 0, 400, 200, gl::GL_RGBA, gl::GL_UNSIGNED_BYTE, rgba.data());
    }));
    screen.SetRenderingContext(nullptr);
    return rgba;
}

/** The bytes in which two pictures of 400 x 200 differ by more than the
    tolerance, with the first few (x, y from the bottom, channel, the two
    values); and, in `differing`, how many differ at all. */
std::string Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance,
                        std::size_t& differing)
{
    differing = 0;
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::size_t count = 0;
    std::string first;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        differing += a[i] != b[i] ? 1u : 0u;
        if (std::abs(a[i] - b[i]) > tolerance && ++count <= 6)
            first += " (" + std::to_string(i / 4 % 400) + ", " + std::to_string(i / 4 / 400) + ") " + "rgba"[i % 4] +
                     " " + std::to_string(a[i]) + "/" + std::to_string(b[i]);
    }
    return count == 0 ? "" : std::to_string(count) + " bytes:" + first;
}

/** A view changed since its last frame, drawn directly, from its kept
    picture and once more clean: the picture is drawn again once, never in
    the clean frame, and both kept frames show the direct frame's pixels —
    exactly at the window's origin; away from it Mesa's interpolation may
    round a shade one step apart on a few pixels. The direct frame. */
template <class View>
std::vector<unsigned char> ExpectKeptFramesShowTheDirectOne(gltest::GLWindow& window, View& view,
                                                            juce::Rectangle<int> viewport, bool atOrigin,
                                                            juce::Colour background, unsigned& pictures)
{
    const std::vector<unsigned char> direct = FrameOver(window, view, viewport, background, false);
    const std::vector<unsigned char> kept = FrameOver(window, view, viewport, background, true);
    EXPECT_EQ(view.GetPictureCount(), pictures + 1) << "the picture was not drawn again";
    pictures = view.GetPictureCount();
    const std::vector<unsigned char> clean = FrameOver(window, view, viewport, background, true);
    EXPECT_EQ(view.GetPictureCount(), pictures) << "a clean frame drew the picture again";
    const int tolerance = atOrigin ? 0 : 1;
    std::size_t differing = 0;
    EXPECT_EQ(Differences(direct, kept, tolerance, differing), "");
    EXPECT_LE(differing, direct.size() / 1000);
    EXPECT_EQ(Differences(direct, clean, tolerance, differing), "");
    EXPECT_LE(differing, direct.size() / 1000);
    return direct;
}

TEST_F(ScreenPixelsTest, AKeptPictureShowsEveryScreensPixelsAsDrawingItDirectly)
{
    const struct
    {
        const std::string& tag;
        const std::vector<std::string>& roles;
    } screens[] = {
        {qz::CompressorScreen::kTag, qz::CompressorScreen::Roles()},
        {qz::DelayScreen::kTag, qz::DelayScreen::Roles()},
        {qz::PitchShiftDelayScreen::kTag, qz::PitchShiftDelayScreen::Roles()},
        {qz::DriveScreen::kTag, qz::DriveScreen::Roles()},
        {qz::BitCrusherScreen::kTag, qz::BitCrusherScreen::Roles()},
        {qz::MultiDistScreen::kTag, qz::MultiDistScreen::Roles()},
        {qz::WaveFolderScreen::kTag, qz::WaveFolderScreen::Roles()},
        {qz::ReverbScreen::kTag, qz::ReverbScreen::Roles()},
        {qz::FlangerScreen::kTag, qz::FlangerScreen::Roles()},
        {qz::Jun6ChorusScreen::kTag, qz::Jun6ChorusScreen::Roles()},
        {qz::StereoPanScreen::kTag, qz::StereoPanScreen::Roles()},
        {qz::UnisonScreen::kTag, qz::UnisonScreen::Roles()},
    };
    const juce::Colour background(0xFF202428u);
    const juce::Rectangle<int> whole(0, 0, 400, 200), inset(30, 20, 320, 150);
    for (const auto& entry : screens)
    {
        SCOPED_TRACE(entry.tag);
        std::vector<std::string> names;
        std::string params;
        for (const std::string& role : entry.roles)
        {
            names.push_back(entry.tag + " " + role);
            mModel.Add(names.back(), 0, 0.5f);
            params += Param(names.back(), role);
        }
        auto& screen = BuildScreen<qz::IFXScreen>(
            entry.tag, params, 400, 200, "fg-color=\"FFE0A030\" bg-color=\"FF202428\" pretty-alpha-amount=\"0.6\"");
        unsigned pictures = screen.GetPictureCount();
        // Each step changes every value (or, in step 3, only the alpha colour,
        // and in step 4 the viewport); each picture is drawn directly, then
        // kept and copied, then copied once more in a clean frame.
        for (int step = 0; step < 6; ++step)
        {
            SCOPED_TRACE(step);
            if (step == 3)
                screen.SetAlphaColour("A04080FF");
            else if (step != 4)
                for (std::size_t i = 0; i < names.size(); ++i)
                    mModel.Change(
                        names[i],
                        std::fmod(0.37f * static_cast<float>(step) + 0.23f * static_cast<float>(i) + 0.11f, 1.0f));
            const juce::Rectangle<int> viewport = step >= 4 ? inset : whole;
            const std::vector<unsigned char> direct =
                ExpectKeptFramesShowTheDirectOne(mWindow, screen, viewport, viewport == whole, background, pictures);
            // The screen drew something of its own over the background.
            std::size_t foreground = 0;
            for (std::size_t i = 0; i + 3 < direct.size(); i += 4)
                foreground += direct[i] > 0x60 && direct[i + 2] < 0x60 ? 1u : 0u;
            EXPECT_GT(foreground, 20u);
        }
        // Without an opaque background nothing is kept.
        screen.GetDrawable().SetBackgroundColour(juce::Colour(0x80202428u));
        FrameOver(mWindow, screen, whole, background, true);
        EXPECT_EQ(screen.GetPictureCount(), pictures);
    }
}

// ---------------------------------------------------------------- multiband compressor

/** The three-band compressor's fifteen values: thresholds over -60..0 dB
    (one decimal), ratios over 1..100, the two band switches and the mode. */
class MultiBandTest : public ScreenTest
{
protected:
    MultiBandTest()
    {
        for (const char* band : {"low-", "mid-", "high-"})
            for (const char* side : {"below-", "above-"})
            {
                const std::string name = std::string(band) + side;
                ModelParam& threshold = mModel.Add(name + "thresh", 0, 0.5f);
                threshold.mMapping.SetRange(-60.0f, 0.0f);
                threshold.mMapping.SetUserValues(1, 0);
                threshold.mDefault = std::string(side) == "below-" ? 0.25f : 0.75f;
                ModelParam& ratio = mModel.Add(name + "ratio", 0, 0.5f);
                ratio.mMapping.SetRange(1.0f, 100.0f);
                ratio.mDefault = 1.0f;
            }
        mModel.Add("low-onoff", 2, 1.0f);
        mModel.Add("high-onoff", 2, 1.0f);
        mModel.Add("mode", 2, 0.0f);
    }
    static std::string Params()
    {
        std::string params;
        for (const std::string& role : qz::MultiBandCompScreen::Roles())
            params += Param(role, role);
        return params;
    }
    qz::MultiBandCompScreen& Screen(int w = 300, int h = 100)
    {
        return BuildScreen<qz::MultiBandCompScreen>(
            "multibandcompscreen", Params(), w, h,
            R"(fg-color="FFFFC000" border-color="FF808080" bg-color="FF000000")");
    }
};

TEST_F(MultiBandTest, TheFactoryBindsTheFifteenValuesAndRefusesAnother)
{
    const std::vector<std::string>& roles = qz::MultiBandCompScreen::Roles();
    ASSERT_EQ(roles.size(), 15u);
    EXPECT_EQ(roles[0], "low-below-thresh");
    EXPECT_EQ(roles[3], "low-above-ratio");
    EXPECT_EQ(roles[5], "mid-below-ratio");
    EXPECT_EQ(roles[10], "high-above-thresh");
    EXPECT_EQ(roles[12], "low-onoff");
    EXPECT_EQ(roles[14], "mode");
    qz::MultiBandCompScreen& screen = Screen();
    for (std::size_t role = 0; role < roles.size(); ++role)
        EXPECT_EQ(screen.GetRoleParamId(role), static_cast<int>(mModel[roles[role]].mId)) << roles[role];
    XmlElement element("<multibandcompscreen>" + Param("low-below-thresh", "mid-onoff") + "</multibandcompscreen>");
    try
    {
        qz::CreateFXScreen(element.Node(), "Bands", Shared());
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Bands : unsupported parameter mid-onoff"), std::string::npos)
            << error.what();
    }
}

TEST_F(MultiBandTest, TheHandlesStandInTheirColumnsAndTheMidSpreadsOverHiddenNeighbours)
{
    const std::array<float, 6> f = {0.1f, 0.9f, 0.2f, 0.8f, 0.3f, 0.7f};
    const struct
    {
        bool mLow, mHigh, mMode;
        float mMidX, mMidW;
    } cases[] = {{true, true, false, 110.0f, 80.0f},
                 {false, true, false, 10.0f, 180.0f},
                 {false, false, false, 10.0f, 280.0f},
                 {true, false, false, 110.0f, 180.0f},
                 {true, true, true, 110.0f, 80.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mLow << c.mHigh << c.mMode);
        const qz::MultiBandCompScreen::Handles h =
            qz::MultiBandCompScreen::LayOut(300.0f, 100.0f, c.mLow, c.mHigh, c.mMode, f);
        EXPECT_EQ(h[0].isEmpty(), !c.mLow || c.mMode);
        EXPECT_EQ(h[1].isEmpty(), !c.mLow);
        EXPECT_EQ(h[2].isEmpty(), c.mMode);
        EXPECT_EQ(h[4].isEmpty(), !c.mHigh || c.mMode);
        EXPECT_EQ(h[5].isEmpty(), !c.mHigh);
        // Centred on the threshold's height, 8 % of the height high.
        EXPECT_FLOAT_EQ(h[3].getX(), c.mMidX);
        EXPECT_FLOAT_EQ(h[3].getWidth(), c.mMidW);
        EXPECT_NEAR(h[3].getY(), (0.96f - 0.8f) * 100.0f, 1e-4f);
        EXPECT_NEAR(h[3].getCentreY(), (1.0f - 0.8f) * 100.0f, 1e-4f);
        EXPECT_NEAR(h[3].getHeight(), 8.0f, 1e-4f);
        if (c.mLow)
        {
            EXPECT_FLOAT_EQ(h[1].getX(), 10.0f);
            EXPECT_FLOAT_EQ(h[1].getWidth(), 80.0f);
        }
        if (c.mHigh)
        {
            EXPECT_FLOAT_EQ(h[5].getX(), 210.0f);
        }
    }
}

TEST_F(MultiBandTest, TheLevelScaleWidensTheThresholdsRangeByFiveAndTheHandlesFollowTheirValues)
{
    qz::MultiBandCompScreen& screen = Screen();
    EXPECT_FLOAT_EQ(screen.GetLevelScale().GetMinimum(), -65.0f);
    EXPECT_FLOAT_EQ(screen.GetLevelScale().GetMaximum(), 5.0f);
    // -30 dB is 35 of 70 up the scale: the handle's centre at half the height.
    mModel.Change("mid-above-thresh", 0.5f);
    EXPECT_NEAR(screen.GetHandles()[3].getCentreY(), 50.0f, 1e-3f);
    // 0 dB, 65 of 70 up.
    mModel.Change("mid-above-thresh", 1.0f);
    EXPECT_NEAR(screen.GetHandles()[3].getCentreY(), 100.0f * 5.0f / 70.0f, 1e-3f);
    // Without the low band the mid one starts at the left; without below thresholds none of them shows.
    mModel.Change("low-onoff", 0.0f);
    EXPECT_TRUE(screen.GetHandles()[0].isEmpty());
    EXPECT_FLOAT_EQ(screen.GetHandles()[2].getX(), 10.0f);
    mModel.Change("mode", 1.0f);
    EXPECT_TRUE(screen.GetHandles()[2].isEmpty());
    // The value texts: the plain value with its mapping's precision.
    EXPECT_EQ(screen.GetValueText(6), "0.0");
    mModel.Change("mid-above-thresh", 0.7957f);
    EXPECT_EQ(screen.GetValueText(6), "-12.3");
}

TEST_F(MultiBandTest, EachZoneIsFoundByItsHandleOrTheSpaceBeyondIt)
{
    qz::MultiBandCompScreen& screen = Screen();
    mModel.Change("mid-below-thresh", 0.25f); // -45 dB
    mModel.Change("mid-above-thresh", 0.75f); // -15 dB
    const qz::MultiBandCompScreen::Handles& h = screen.GetHandles();
    const float below = h[2].getCentreY(), above = h[3].getCentreY();
    ASSERT_GT(below, above);
    const struct
    {
        float mX, mY;
        int mZone;
    } cases[] = {{150.0f, below, 4},
                 {150.0f, 98.0f, 5},
                 {150.0f, above, 6},
                 {150.0f, 2.0f, 7},
                 {150.0f, 0.5f * (below + above), 12},
                 {100.0f, 98.0f, 12}, // between the low and the mid columns' handles
                 {195.0f, 2.0f, 12},
                 {20.0f, 98.0f, 1},
                 {290.0f, 2.0f, 12}, // the right edge is outside
                 {280.0f, 2.0f, 11}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mX << "," << c.mY);
        screen.HoverAt({c.mX, c.mY});
        EXPECT_EQ(screen.GetHoverZone(), c.mZone);
        EXPECT_EQ(screen.GetTooltipFlag(), c.mZone != qz::MultiBandCompScreen::kNoZone);
        std::vector<lib::TooltipEntry> entries;
        screen.FillTooltipEntries(entries);
        ASSERT_EQ(entries.size(), c.mZone == qz::MultiBandCompScreen::kNoZone ? 0u : 1u);
        if (!entries.empty())
        {
            EXPECT_EQ(
                entries[0].mParamId,
                static_cast<int>(mModel[qz::MultiBandCompScreen::Roles()[static_cast<std::size_t>(c.mZone)]].mId));
        }
    }
    // Without below handles the space under the thresholds is no zone.
    mModel.Change("mode", 1.0f);
    screen.HoverAt({150.0f, 98.0f});
    EXPECT_EQ(screen.GetHoverZone(), qz::MultiBandCompScreen::kNoZone);
}

TEST_F(MultiBandTest, ThresholdsNeverCrossAndRatiosDragIncrementallyOver600Pixels)
{
    qz::MultiBandCompScreen& screen = Screen();
    mModel.Change("low-below-thresh", 0.25f);
    mModel.Change("low-above-thresh", 0.5f);
    // The below handle up by 40 of the 100 pixels: past the above threshold, which follows.
    const juce::Point<float> start = screen.GetHandles()[0].getCentre();
    screen.HoverAt(start);
    ASSERT_EQ(screen.GetHoverZone(), 0);
    screen.PressAt(start);
    screen.DragTo(start.translated(0.0f, -40.0f), false);
    EXPECT_NEAR(mModel["low-below-thresh"].mValue, 0.65f, 1e-5f);
    EXPECT_NEAR(mModel["low-above-thresh"].mValue, 0.65f, 1e-5f);
    // The above handle down under the below threshold pushes it down.
    mModel.Change("low-below-thresh", 0.4f);
    mModel.Change("low-above-thresh", 0.8f);
    const juce::Point<float> above = screen.GetHandles()[1].getCentre();
    screen.HoverAt(above);
    ASSERT_EQ(screen.GetHoverZone(), 2);
    screen.PressAt(above);
    screen.DragTo(above.translated(0.0f, 50.0f), false);
    EXPECT_NEAR(mModel["low-above-thresh"].mValue, 0.3f, 1e-5f);
    EXPECT_NEAR(mModel["low-below-thresh"].mValue, 0.3f, 1e-5f);
    // A double-click returns the threshold to its default; the other stays under it.
    screen.ResetHovered();
    EXPECT_FLOAT_EQ(mModel["low-above-thresh"].mValue, 0.75f);
    EXPECT_NEAR(mModel["low-below-thresh"].mValue, 0.3f, 1e-5f);
    // The ratio over the above handle: 60 pixels are a tenth, with ctrl a hundredth, step by step.
    screen.HoverAt({20.0f, 1.0f});
    ASSERT_EQ(screen.GetHoverZone(), 3);
    screen.PressAt({20.0f, 1.0f});
    screen.DragTo({20.0f, -29.0f}, false);
    screen.DragTo({20.0f, -59.0f}, false);
    EXPECT_NEAR(mModel["low-above-ratio"].mValue, 0.6f, 1e-5f);
    screen.DragTo({20.0f, 1.0f}, true);
    EXPECT_NEAR(mModel["low-above-ratio"].mValue, 0.59f, 1e-5f);
    screen.ResetHovered();
    EXPECT_FLOAT_EQ(mModel["low-above-ratio"].mValue, 1.0f);
    // Off every zone nothing is edited.
    int edits = 0;
    for (const std::string& role : qz::MultiBandCompScreen::Roles())
        edits += mModel[role].mEdits;
    screen.HoverAt({100.0f, 50.0f});
    screen.PressAt({100.0f, 50.0f});
    screen.DragTo({100.0f, 0.0f}, false);
    screen.ResetHovered();
    int after = 0;
    for (const std::string& role : qz::MultiBandCompScreen::Roles())
        after += mModel[role].mEdits;
    EXPECT_EQ(after, edits);
}

TEST_F(MultiBandTest, TheGridShowsOutsideTheZonesAndASqueezedZoneIsFilledInTheBlend)
{
    qz::MultiBandCompScreen& screen = Screen(300, 140);
    // The mid band alone, across the screen; its thresholds at -45 and -15 dB
    // (centre lines at 100 and 40), its ratios at 1: the zones' scales are
    // the level scale itself.
    mModel.Change("low-onoff", 0.0f);
    mModel.Change("high-onoff", 0.0f);
    mModel.Change("mid-below-thresh", 0.25f);
    mModel.Change("mid-above-thresh", 0.75f);
    mModel.Change("mid-below-ratio", 0.0f);
    mModel.Change("mid-above-ratio", 0.0f);
    const qz::MultiBandCompScreen::Handles& h = screen.GetHandles();
    ASSERT_NEAR(h[2].getCentreY(), 100.0f, 1e-3f);
    ASSERT_NEAR(h[3].getCentreY(), 40.0f, 1e-3f);
    int paints = 0;
    const auto paint = [&] {
        juce::Image image(juce::Image::ARGB, 300, 140, true);
        {
            juce::Graphics g(image);
            screen.PaintBackground(g);
        }
        // Each picture as a PNG, for a look, when a folder is given.
        if (const char* folder = std::getenv("ORVELLA_TEST_PNG_DIR"); folder != nullptr)
        {
            juce::File file = juce::File(folder).getChildFile("multibandcomp-" + std::to_string(++paints) + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return image;
    };
    const juce::Colour grey(0xFF808080u), amber(0xFFFFC000u);
    // The level scale's lines every 10 dB, at (5 - level) / 70 of the height from the top.
    const auto rowOf = [](float level) { return static_cast<int>(std::lround((5.0f - level) * 2.0f)); };
    juce::Image image = paint();
    for (const float level : {-60.0f, -30.0f, 0.0f})
    {
        EXPECT_EQ(image.getPixelAt(5, rowOf(level)), grey) << level;
        EXPECT_EQ(image.getPixelAt(5, rowOf(level) + 5).getAlpha(), 0) << level;
    }
    // Between the thresholds the column shows the grid; in the zones their own lines.
    EXPECT_EQ(image.getPixelAt(150, rowOf(-30.0f)), grey);
    EXPECT_EQ(image.getPixelAt(150, rowOf(-10.0f)), grey);
    EXPECT_EQ(image.getPixelAt(150, rowOf(-50.0f)), grey);
    EXPECT_EQ(image.getPixelAt(150, rowOf(-50.0f) + 5).getAlpha(), 0);
    // The zones' outlines in the foreground colour, the border lines across the top and bottom.
    EXPECT_EQ(image.getPixelAt(static_cast<int>(h[3].getX()) + 1, 20), amber);
    EXPECT_EQ(image.getPixelAt(static_cast<int>(h[2].getRight()) - 1, 120), amber);
    EXPECT_EQ(image.getPixelAt(150, 1), grey);
    EXPECT_EQ(image.getPixelAt(150, 138), grey);

    // A ratio of 100 puts 200 steps of 10 dB into the 40 pixels beyond the
    // above threshold, where 20 lines fit: the zone is filled, blended
    // (1 - 20/200)^5 of the way from the border colour to the foreground.
    mModel.Change("mid-above-ratio", 1.0f);
    image = paint();
    const float blend = std::pow(1.0f - 20.0f / 200.0f, 5.0f);
    EXPECT_EQ(image.getPixelAt(150, 20), grey.interpolatedWith(amber, blend));
    EXPECT_EQ(image.getPixelAt(150, rowOf(-30.0f)), grey);
    // The alpha colour, when set, is what the blend goes towards; a text that is no number keeps it.
    screen.SetAlphaColour("FF0000FF");
    screen.SetAlphaColour("no colour");
    EXPECT_EQ(screen.GetAlphaColour(), 0xFF0000FFu);
    mModel.Change("mid-below-ratio", 1.0f);
    image = paint();
    EXPECT_EQ(image.getPixelAt(150, 120), grey.interpolatedWith(juce::Colour(0xFF0000FFu), blend));
    EXPECT_EQ(image.getPixelAt(150, 20), grey.interpolatedWith(juce::Colour(0xFF0000FFu), blend));
}

// ---------------------------------------------------------------- wavetable frame view

/** A memory of two slots whose samples the test puts in as the decoder would. */
class FrameMemory : public ui::MultiSampleMemory
{
public:
    explicit FrameMemory(int index) : MultiSampleMemory("Tables", nullptr, {}, {9001, 9002}, index, 60000, nullptr) {}
    ~FrameMemory() override { StopDecoding(); }
    /** A table of `frames` frames, value(frame, i) at index i of a frame. */
    template <class F>
    void Put(std::int64_t slot, std::size_t frames, F value)
    {
        SampleData sample;
        sample.channels = 1;
        sample.frames = static_cast<std::int64_t>(frames * qz::WTFrameVisualizer::kFrameSize);
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t i = 0; i < qz::WTFrameVisualizer::kFrameSize; ++i)
                sample.left.push_back(value(f, i));
        TakeSample(slot, std::move(sample));
    }
    void Clear(std::int64_t slot) { TakeSample(slot, SampleData{}); }
};

class FrameViewTest : public ScreenPixelsTest
{
protected:
    FrameViewTest()
    {
        mModel.Add("Pos", 0, 0.0f);
        mModel.Add("PosControl", 0, 0.0f);
        mModel.Add("Morph", 2, 0.0f);
        mSampleMemories = {&mFirst, &mSecond};
        Shared().mSampleMemories = mSampleMemories;
    }
    // The memories go before the builder: it keeps none of them.
    ~FrameViewTest() override { Shared().mSampleMemories.clear(); }
    static std::string Params(bool control = true)
    {
        return Param("Pos", "wt-pos") + (control ? Param("PosControl", "wt-pos-cont") : "") + Param("Morph", "morph");
    }
    qz::WTFrameVisualizer& View(int w, int h, const std::string& extra = "", const std::string& params = Params())
    {
        return BuildScreen<qz::WTFrameVisualizer>("wt-frame-visualizer", params, w, h,
                                                  "memory-index=\"1\" listen-slot=\"0\" " + extra);
    }
    /** Each frame a level of its own across it: frame f at f / 8. */
    void PutLevels(std::size_t frames)
    {
        mSecond.Put(0, frames, [](std::size_t f, std::size_t) { return static_cast<float>(f) / 8.0f; });
    }
    FrameMemory mFirst{0}, mSecond{1};
};

TEST_F(FrameViewTest, TheFactoryFindsTheMemoryOfTheIndexAndRequiresIt)
{
    const struct
    {
        const char* mAttributes;
        const ui::MultiSampleMemory* mMemory;
    } cases[] = {{R"(memory-index="1" listen-slot="0")", &mSecond},
                 {R"(memory-index="0" listen-slot="0")", &mFirst},
                 {R"(memory-index="5" listen-slot="0")", nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        XmlElement element(std::string("<wt-frame-visualizer ") + c.mAttributes + "/>");
        auto made = qz::CreateFXScreen(element.Node(), "Frame", Shared());
        auto* view = dynamic_cast<qz::WTFrameVisualizer*>(made.get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->mMemory, c.mMemory);
        EXPECT_EQ(view->mSlot, 0);
    }
    XmlElement missing(R"(<wt-frame-visualizer listen-slot="0"/>)");
    try
    {
        qz::CreateFXScreen(missing.Node(), "Frame", Shared());
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("Attribute (memory-index) required not defined", 0), 0u)
            << error.what();
    }
    XmlElement wrong(R"(<wt-frame-visualizer memory-index="1" listen-slot="0">)" + Param("Pos", "position") +
                     "</wt-frame-visualizer>");
    try
    {
        qz::CreateFXScreen(wrong.Node(), "Frame", Shared());
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Frame : unsupported parameter position"), std::string::npos)
            << error.what();
    }
}

TEST_F(FrameViewTest, FramesAreResampledThroughTheirValuesAndTheFrameFollowsThePosition)
{
    std::vector<float> ramp(qz::WTFrameVisualizer::kFrameSize);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = std::sin(static_cast<float>(i) * 0.01f);
    // At whole read positions the interpolation gives the frame's own values.
    const std::vector<float> half = qz::WTFrameVisualizer::Resample(ramp.data(), 1024);
    ASSERT_EQ(half.size(), 1024u);
    for (const std::size_t i : {0u, 1u, 500u, 1023u})
        EXPECT_FLOAT_EQ(half[i], ramp[2 * i]) << i;
    // Between them a smooth curve through the neighbours.
    const std::vector<float> more = qz::WTFrameVisualizer::Resample(ramp.data(), 4096);
    EXPECT_NEAR(more[1001], std::sin(500.5f * 0.01f), 1e-4f);
    EXPECT_TRUE(qz::WTFrameVisualizer::Resample(ramp.data(), 0).empty());

    const struct
    {
        float mPosition;
        std::size_t mFrames, mShown;
    } frames[] = {{0.5f, 256, 128}, {1.0f, 256, 255}, {0.0f, 256, 0}, {0.999f, 2, 1}, {0.7f, 1, 0}, {2.0f, 4, 3}};
    for (const auto& c : frames)
        EXPECT_EQ(qz::WTFrameVisualizer::FrameIndex(c.mPosition, c.mFrames), c.mShown)
            << c.mPosition << " of " << c.mFrames;

    const std::vector<float> xs = qz::WTFrameVisualizer::XPositions(5);
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    // Levels 0, 1/8, 2/8 over three frames.
    const qz::WTFrameVisualizer::Frames levels = {std::vector<float>(5, 0.0f), std::vector<float>(5, 0.125f),
                                                  std::vector<float>(5, 0.25f)};
    const struct
    {
        float mPosition;
        bool mMorph;
        std::size_t mFrames;
        float mLevel;
    } curves[] = {{1.0f, true, 3, 0.25f},    // the last frame, no blend past it
                  {0.5f, true, 3, 0.125f},   // on the middle frame
                  {0.25f, true, 3, 0.0625f}, // half way between the first two
                  {0.25f, false, 3, 0.125f}, // without morphing frame trunc(0.25 x 4) = 1
                  {0.3f, true, 1, 0.0f},     // one frame: that frame
                  {0.9f, false, 1, 0.0f}};
    for (const auto& c : curves)
    {
        SCOPED_TRACE(testing::Message() << c.mPosition << " " << c.mMorph << " " << c.mFrames);
        std::vector<float> values;
        qz::WTFrameVisualizer::CurveValues(levels, c.mFrames, c.mPosition, c.mMorph, xs, values);
        ASSERT_EQ(values.size(), 5u);
        for (const float v : values)
            EXPECT_NEAR(v, c.mLevel, 1e-6f);
    }
    std::vector<float> none{1.0f};
    qz::WTFrameVisualizer::CurveValues(levels, 0, 0.5f, false, xs, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(FrameViewTest, TheViewReadsTheSlotsFramesAndSwapsInAFinishedSet)
{
    PutLevels(4);
    qz::WTFrameVisualizer& view = View(103, 100);
    // 103 pixels less the line's 3: 100 points per frame.
    EXPECT_EQ(view.GetState().mPointCount, 100u);
    ASSERT_EQ(view.GetState().mFrameCount, 4u);
    const std::shared_ptr<const qz::WTFrameVisualizer::Frames> before = view.GetState().mFrames;
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->size(), 4u);
    EXPECT_EQ((*before)[3].size(), 100u);
    EXPECT_NEAR((*before)[3][50], 3.0f / 8.0f, 1e-6f);
    // A new table is another set: the one the render thread may hold stays whole.
    PutLevels(2);
    EXPECT_EQ(view.GetState().mFrameCount, 2u);
    EXPECT_NE(view.GetState().mFrames, before);
    EXPECT_EQ(before->size(), 4u);
    EXPECT_NEAR((*before)[3][50], 3.0f / 8.0f, 1e-6f);
    // Another slot's table is not this view's.
    mSecond.Put(1, 3, [](std::size_t, std::size_t) { return 0.5f; });
    EXPECT_EQ(view.GetState().mFrameCount, 2u);

    // The curve: each point at its value of the height, less the line's width; the fill closes on the centre line.
    mModel.Change("Pos", 1.0f);
    std::vector<float> xs = qz::WTFrameVisualizer::XPositions(view.GetState().mPointCount), values, curve, fill;
    qz::WTFrameVisualizer::BuildVertices(view.GetState(), xs, values, curve, fill);
    ASSERT_EQ(values.size(), 100u);
    EXPECT_FALSE(curve.empty());
    ASSERT_EQ(fill.size(), 2u * 100u + 6u);
    EXPECT_FLOAT_EQ(fill[0], 1.5f);
    EXPECT_FLOAT_EQ(fill[1], 0.125f * 48.5f + 50.0f);
    EXPECT_FLOAT_EQ(fill[fill.size() - 5], 50.0f);
    EXPECT_FLOAT_EQ(fill[fill.size() - 1], fill[1]);
    // A narrower view than the line has no points and no curve.
    qz::WTFrameVisualizer& narrow = View(3, 100);
    EXPECT_EQ(narrow.GetState().mPointCount, 0u);
    qz::WTFrameVisualizer::BuildVertices(narrow.GetState(), {}, values, curve, fill);
    EXPECT_TRUE(curve.empty());
    EXPECT_TRUE(fill.empty());
}

TEST_F(FrameViewTest, TheAttributesSetTheFillAndABadFillModeIsRefused)
{
    qz::WTFrameVisualizer& view = View(100, 100, R"(curve-color="FF20C040" unipolar-fill="1" fill-mode="plain")");
    // The fill is the curve's colour at 30 % of its alpha: 76 of 255.
    EXPECT_EQ(view.GetState().mFillColour, 0x4C20C040u);
    EXPECT_EQ(view.GetState().mCurveColour, 0xFF20C040u);
    EXPECT_TRUE(view.GetState().mUnipolar);
    EXPECT_EQ(view.GetState().mFillMode, qz::WTFrameVisualizer::FillMode::kPlain);
    // Through the attributes map: the mode's texts, another text ignored.
    const ui::AttributesMap& map = view.GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "wt-frame-visualizer");
    const ui::AttributesMap::Entry& mode = map.FindAttribute("fill-mode");
    EXPECT_EQ(mode.mGetter(view).ToString(), "plain");
    mode.mSetter(view, ui::AttributeValue("none"));
    EXPECT_EQ(view.GetState().mFillMode, qz::WTFrameVisualizer::FillMode::kNone);
    mode.mSetter(view, ui::AttributeValue("stripes"));
    EXPECT_EQ(mode.mGetter(view).ToString(), "none");
    map.FindAttribute("unipolar-fill").mSetter(view, ui::AttributeValue(false));
    EXPECT_FALSE(view.GetState().mUnipolar);
    map.FindAttribute("curve-thickness").mSetter(view, ui::AttributeValue(5.0f));
    EXPECT_FLOAT_EQ(view.GetState().mThickness, 5.0f);
    map.FindAttribute("curve-color").mSetter(view, ui::AttributeValue(ui::AttributeValue::Colour{0xFF0000FFu}));
    EXPECT_EQ(view.GetState().mCurveColour, 0xFF0000FFu);
    EXPECT_EQ(map.FindAttribute("fill-color").mGetter(view).ToColour(), 0x4C20C040u);
    EXPECT_FALSE(Build(
        R"(<wt-frame-visualizer title="Bad" x="0" y="0" w="10" h="10" memory-index="1" listen-slot="0" fill-mode="stripes"/>)"));
    EXPECT_NE(BuildError().find("WTFrameVisualizer : invalid fill-mode stripes"), std::string::npos) << BuildError();
    // Without a "morph" parameter the attribute fixes the mode.
    qz::WTFrameVisualizer& fixed = View(100, 100, R"(morph="1")", Param("Pos", "wt-pos"));
    EXPECT_TRUE(fixed.GetState().mMorph);
}

TEST_F(FrameViewTest, TheThicknessAndTheFillsBaseSetThroughTheMapReshapeTheDrawnCurve)
{
    PutLevels(2);
    qz::WTFrameVisualizer& view = View(103, 100);
    mModel.Change("Pos", 1.0f);
    const std::vector<float>& fill = view.GetFillVertices();
    const auto lineWidth = [&view] {
        // The curve's strip over a level frame: its height is the line's width.
        const std::vector<float>& curve = view.GetCurveVertices();
        float low = 1e9f, high = -1e9f;
        for (std::size_t i = 1; i < curve.size(); i += 2)
        {
            low = std::min(low, curve[i]);
            high = std::max(high, curve[i]);
        }
        return high - low;
    };
    Render(view);
    ASSERT_EQ(fill.size(), 2u * 100u + 6u);
    EXPECT_FLOAT_EQ(fill[fill.size() - 5], 50.0f);
    EXPECT_NEAR(lineWidth(), 3.0f, 0.01f);
    // Unipolar: the fill closes on the bottom edge.
    const ui::AttributesMap& map = view.GetAttributesMap();
    map.FindAttribute("unipolar-fill").mSetter(view, ui::AttributeValue(true));
    Render(view);
    ASSERT_EQ(fill.size(), 2u * 100u + 6u);
    EXPECT_FLOAT_EQ(fill[fill.size() - 5], 0.0f);
    EXPECT_FLOAT_EQ(fill[fill.size() - 3], 0.0f);
    // A line of 7 pixels: 96 points from 3.5, the level of (100 - 7) / 2 over the centre.
    map.FindAttribute("curve-thickness").mSetter(view, ui::AttributeValue(7.0f));
    EXPECT_EQ(view.GetState().mPointCount, 96u);
    Render(view);
    ASSERT_EQ(fill.size(), 2u * 96u + 6u);
    EXPECT_FLOAT_EQ(fill[0], 3.5f);
    EXPECT_FLOAT_EQ(fill[1], 0.125f * 46.5f + 50.0f);
    EXPECT_NEAR(lineWidth(), 7.0f, 0.01f);
}

TEST_F(FrameViewTest, AnEmptiedSlotLeavesNoCurve)
{
    PutLevels(2);
    qz::WTFrameVisualizer& view = View(103, 100);
    Render(view);
    EXPECT_FALSE(view.GetCurveVertices().empty());
    mSecond.Clear(0);
    EXPECT_EQ(view.GetState().mFrames, nullptr);
    EXPECT_EQ(view.GetState().mFrameCount, 0u);
    Render(view);
    EXPECT_TRUE(view.GetCurveVertices().empty());
    EXPECT_TRUE(view.GetFillVertices().empty());
}

TEST_F(FrameViewTest, A600PixelDragUpMovesThePositionsControlAcrossItsRange)
{
    qz::WTFrameVisualizer& view = View(100, 100);
    view.BeginDragAt(700.0f);
    view.DragTo(400.0f);
    EXPECT_NEAR(mModel["PosControl"].mValue, 0.5f, 1e-6f);
    view.DragTo(100.0f);
    EXPECT_NEAR(mModel["PosControl"].mValue, 1.0f, 1e-6f);
    view.DragTo(-200.0f);
    EXPECT_FLOAT_EQ(mModel["PosControl"].mValue, 1.0f);
    // Without the control's parameter the mouse edits nothing.
    qz::WTFrameVisualizer& still = View(100, 100, "", Params(false));
    const int edits = mModel["Pos"].mEdits + mModel["Morph"].mEdits;
    still.BeginDragAt(700.0f);
    still.DragTo(100.0f);
    EXPECT_EQ(mModel["Pos"].mEdits + mModel["Morph"].mEdits, edits);
}

TEST_F(FrameViewTest, TheCurveIsDrawnAtTheFramesLevelAndFilledToTheCentreLine)
{
    // A table whose frame 1 stands at +0.5 over its whole width.
    mSecond.Put(0, 2, [](std::size_t f, std::size_t) { return f == 1 ? 0.5f : -0.5f; });
    qz::WTFrameVisualizer& view = View(400, 200, R"(curve-color="FFFF0000" fill-color="FF0000FF" fill-mode="plain")");
    mModel.Change("Pos", 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(view);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // The line at 0.5 x (200 - 3) / 2 + 100 = 149 from the bottom; the fill between it and the centre.
    EXPECT_GT(Count(pixels, {20, 147, 360, 5}, 255, 0, 0), 300);
    EXPECT_GT(Count(pixels, {20, 110, 360, 30}, 0, 0, 255), 5000);
    EXPECT_EQ(Count(pixels, {20, 20, 360, 60}, 0, 0, 255), 0);
    EXPECT_EQ(Count(pixels, {20, 20, 360, 60}, 255, 0, 0), 0);
    // Frame 0 under the centre line.
    mModel.Change("Pos", 0.0f);
    const std::vector<gltest::Pixel> low = Render(view);
    EXPECT_GT(Count(low, {20, 49, 360, 5}, 255, 0, 0), 300);
    EXPECT_GT(Count(low, {20, 60, 360, 30}, 0, 0, 255), 5000);
}

TEST_F(FrameViewTest, AKeptPictureShowsTheViewsPixelsAsDrawingItDirectly)
{
    PutLevels(8);
    const juce::Colour background(0xFF202428u);
    qz::WTFrameVisualizer& view =
        View(400, 200, R"(curve-color="FFE0A030" fill-color="C04080FF" bg-color="FF202428" curve-thickness="4")");
    const juce::Rectangle<int> whole(0, 0, 400, 200), inset(30, 20, 320, 150);
    unsigned pictures = view.GetPictureCount();
    // Each step moves the position or the morph (or, in step 3, only the
    // viewport); each picture is drawn directly, then kept and copied, then
    // copied once more in a clean frame.
    const struct
    {
        float position, morph;
    } steps[] = {{0.3f, 0.0f}, {0.8f, 0.0f}, {0.8f, 1.0f}, {0.8f, 1.0f}, {0.45f, 1.0f}};
    for (std::size_t step = 0; step < std::size(steps); ++step)
    {
        SCOPED_TRACE(step);
        mModel.Change("Pos", steps[step].position);
        mModel.Change("Morph", steps[step].morph);
        const juce::Rectangle<int> viewport = step >= 3 ? inset : whole;
        const std::vector<unsigned char> direct =
            ExpectKeptFramesShowTheDirectOne(mWindow, view, viewport, viewport == whole, background, pictures);
        // The curve's colour shows over the background.
        std::size_t curve = 0;
        for (std::size_t i = 0; i + 3 < direct.size(); i += 4)
            curve += direct[i] > 0xC0 && direct[i + 1] > 0x80 && direct[i + 2] < 0x60 ? 1u : 0u;
        EXPECT_GT(curve, 300u);
    }
    // Without an opaque background nothing is kept.
    view.GetDrawable().SetBackgroundColour(juce::Colour(0x80202428u));
    FrameOver(mWindow, view, whole, background, true);
    EXPECT_EQ(view.GetPictureCount(), pictures);
}

} // namespace
} // namespace collectiontest
