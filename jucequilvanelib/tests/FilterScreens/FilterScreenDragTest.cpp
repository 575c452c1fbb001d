// The filter screens' drags over the fixture's parameters: the dead zone,
// the axis that holds its drag, 750 pixels for the whole range, one edit
// step per drag; and the screens drawn with Mesa's software GL on a virtual X
// server, read back with glReadPixels.

#include "FilterScreensFixture.h"

#include "../GL/GLTestSupport.h"

#include "widgets/filterscreens/FilterModelScreens.h"
#include "widgets/filterscreens/LoFiFilterScreen.h"
#include "widgets/filterscreens/MultiModeBiquadScreen.h"

namespace filterscreenstest
{
using Quilvane::JuceQuilvaneLib::IFilterScreen;
using Quilvane::JuceQuilvaneLib::MultiModeBiquadScreen;
using Quilvane::JuceQuilvaneLib::SurgeonFilterScreen;
using namespace juce::gl;

class FilterScreenDragTest : public FilterScreensFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("filterscreens.xml")) << mBuilder->GetBuildError(); }
};

TEST_F(FilterScreenDragTest, AHorizontalDragOf750PixelsSweepsTheCutoff)
{
    MultiModeBiquadScreen& screen = BuiltAs<MultiModeBiquadScreen>("Multimode");
    Change(1, 0.0f);
    mCalls.clear();
    std::vector<juce::Point<float>> path = {{16.0f, 50.0f}, {26.0f, 50.0f}};
    for (int step = 1; step <= 10; ++step)
        path.push_back({26.0f + 75.0f * static_cast<float>(step), 50.0f + static_cast<float>(step % 2)});
    Drag(screen, {10.0f, 50.0f}, path);
    const std::vector<float> writes = Writes(1);
    // The first step stays inside the dead zone, the second picks the axis and writes the value back.
    ASSERT_EQ(writes.size(), 11u);
    EXPECT_FLOAT_EQ(writes[0], 0.0f);
    EXPECT_NEAR(writes[5], 0.5f, 1e-5);
    EXPECT_NEAR(writes.back(), 1.0f, 1e-5);
    EXPECT_TRUE(Writes(8).empty());
    // One host edit of the cutoff: its begin, its eleven writes, its end at the release.
    std::vector<std::string> kinds = {"begin"};
    kinds.insert(kinds.end(), 11, "perform");
    kinds.push_back("end");
    EXPECT_EQ(Kinds(1), kinds);
}

TEST_F(FilterScreenDragTest, ADragThatTurnsToTheOtherAxisEndsOneEditAndBeginsTheOther)
{
    MultiModeBiquadScreen& screen = BuiltAs<MultiModeBiquadScreen>("Multimode");
    Change(1, 0.0f);
    Change(8, 0.5f);
    mCalls.clear();
    // Across (out of the dead zone), on across, then up twice and across again.
    Drag(screen, {10.0f, 50.0f}, {{30.0f, 50.0f}, {60.0f, 50.0f}, {60.0f, 10.0f}, {60.0f, 0.0f}, {120.0f, 0.0f}});
    std::vector<std::pair<unsigned, std::string>> calls;
    for (const Call& call : mCalls)
        if (call.mWhat != "set" && (call.mParamId == kFirstNumbered + 1 || call.mParamId == kFirstNumbered + 8))
            calls.push_back({call.mParamId - kFirstNumbered, call.mWhat});
    const std::vector<std::pair<unsigned, std::string>> expected = {
        {1, "begin"},   {1, "perform"}, {1, "perform"}, {1, "end"},     {8, "begin"}, {8, "perform"},
        {8, "perform"}, {8, "end"},     {1, "begin"},   {1, "perform"}, {1, "end"}};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(std::none_of(mCalls.begin(), mCalls.end(), [](const Call& call) { return call.mWhat == "set"; }));
}

TEST_F(FilterScreenDragTest, TheDeadZoneAndTheAxisThatHolds)
{
    MultiModeBiquadScreen& screen = BuiltAs<MultiModeBiquadScreen>("Multimode");
    const struct
    {
        const char* mWhat;
        std::vector<juce::Point<float>> mPath;
        std::size_t mCutoffWrites, mQWrites;
    } cases[] = {
        {"10 right, 12 down: nothing", {{110.0f, 62.0f}}, 0, 0},
        {"then 16 right: horizontal", {{110.0f, 62.0f}, {116.0f, 62.0f}}, 1, 0},
        {"16 up: vertical", {{100.0f, 34.0f}, {100.0f, 24.0f}}, 0, 2},
        {"horizontal holds a 1-pixel lean", {{116.0f, 50.0f}, {119.0f, 47.0f}}, 2, 0},
        {"horizontal gives way at 2 pixels more", {{116.0f, 50.0f}, {117.0f, 47.0f}}, 1, 1},
        {"vertical holds until 2 pixels more", {{100.0f, 34.0f}, {103.0f, 32.0f}, {107.0f, 31.0f}}, 1, 2},
    };
    for (const auto& c : cases)
    {
        Change(1, 0.5f);
        Change(8, 0.5f);
        mCalls.clear();
        Drag(screen, {100.0f, 50.0f}, c.mPath);
        EXPECT_EQ(Writes(1).size(), c.mCutoffWrites) << c.mWhat;
        EXPECT_EQ(Writes(8).size(), c.mQWrites) << c.mWhat;
    }
    // Upwards raises the resonance's twin, 1/750 per pixel.
    Change(8, 0.5f);
    mCalls.clear();
    Drag(screen, {100.0f, 50.0f}, {{100.0f, 30.0f}, {100.0f, 0.0f}, {100.0f, -45.0f}});
    ASSERT_EQ(Writes(8).size(), 3u);
    EXPECT_NEAR(Writes(8).back(), 0.5f + 75.0f / 750.0f, 1e-5);
}

TEST_F(FilterScreenDragTest, TheSurgeonDragsItsWidthOnlyInTheNotchAndBandPassModes)
{
    const std::string error = BuildText(
        "<filterscreen_surgeon title=\"S\" w=\"200\" h=\"100\"><multiple_params param=\"Param1\" title=\"Cutoff\"/>"
        "<multiple_params param=\"Param7\" title=\"Mode\"/><multiple_params param=\"Param20\" title=\"Width\"/>"
        "<multiple_params param=\"Param20\" title=\"Width_Cont\"/></filterscreen_surgeon>");
    ASSERT_EQ(error, "");
    SurgeonFilterScreen& screen = BuiltAs<SurgeonFilterScreen>("S");
    EXPECT_EQ(screen.GetVerticalDragParam(), -1);
    Change(7, Step(2, 4));
    EXPECT_EQ(screen.GetVerticalDragParam(), SurgeonFilterScreen::kWidthCont);
    Change(20, 1.0f);
    EXPECT_FLOAT_EQ(screen.GetWidth(), 50.0f);
    // The band-pass mode takes the same position into its own range at once.
    Change(7, Step(3, 4));
    EXPECT_FLOAT_EQ(screen.GetWidth(), 200.0f);
}

class FilterScreenGLTest : public FilterScreensFixture
{
protected:
    FilterScreenGLTest() : mWindow(200, 100) {}
    void SetUp() override
    {
        ASSERT_TRUE(Build("filterscreens.xml")) << mBuilder->GetBuildError();
        ShowInWindow();
    }

    /** The screen drawn as the editor's pass does; every pixel, rows from the bottom. */
    std::vector<gltest::Pixel> Render(Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent& screen)
    {
        screen.SetRenderingContext(&mWindow.GetRecord());
        std::vector<gltest::Pixel> pixels;
        EXPECT_TRUE(mWindow.Run([&] {
            glViewport(0, 0, screen.getWidth(), screen.getHeight());
            screen.RenderOpenGLWithinParentContext();
            std::vector<unsigned char> rgba(static_cast<std::size_t>(screen.getWidth() * screen.getHeight() * 4));
            glReadPixels(0, 0, screen.getWidth(), screen.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            for (std::size_t i = 0; i < rgba.size(); i += 4)
                pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }));
        screen.SetRenderingContext(nullptr);
        if (pixels.size() == static_cast<std::size_t>(screen.getWidth() * screen.getHeight()))
        {
            juce::Image image(juce::Image::ARGB, screen.getWidth(), screen.getHeight(), true);
            for (int y = 0; y < screen.getHeight(); ++y)
                for (int x = 0; x < screen.getWidth(); ++x)
                {
                    const gltest::Pixel& p =
                        pixels[static_cast<std::size_t>((screen.getHeight() - 1 - y) * screen.getWidth() + x)];
                    image.setPixelAt(x, y,
                                     juce::Colour::fromRGB(static_cast<juce::uint8>(p.r), static_cast<juce::uint8>(p.g),
                                                           static_cast<juce::uint8>(p.b)));
                }
            const juce::File file(Scratch(screen.GetName() + ".png"));
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return pixels;
    }

    gltest::GLWindow mWindow;
};

TEST_F(FilterScreenGLTest, TheLowPassCurveStandsWhereItsLevelPutsIt)
{
    MultiModeBiquadScreen& screen = BuiltAs<MultiModeBiquadScreen>("Multimode");
    Change(3, 1.0f / 16.0f);
    Change(8, 0.7071f / 20.0f);
    Change(1, 0.6f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 200u * 100u);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 200 + x)]; };
    // Left of the cutoff the pass band (0 dB) is at 80/140 of the height: the
    // curve's green over the grey zero line; far right it has fallen by more than 20 pixels.
    const int passY = static_cast<int>(std::lround(100.0 * 80.0 / 140.0));
    int green = 0;
    for (int y = passY - 3; y <= passY + 3; ++y)
        green += at(10, y).g > 200 && at(10, y).r < 60 ? 1 : 0;
    EXPECT_GE(green, 1);
    int highestRight = -1;
    for (int y = 0; y < 100; ++y)
        if (at(199, y).g > 200 && at(199, y).r < 60)
            highestRight = y;
    EXPECT_GT(highestRight, 0);
    EXPECT_LT(highestRight, passY - 20);
    // Under the curve, above 0.15 of the height, the fill tints the screen green.
    EXPECT_GT(at(10, passY - 10).g, 0);
    EXPECT_EQ(at(10, 5).g, 0);
}

TEST_F(FilterScreenGLTest, TheModelsDrawDifferentCurves)
{
    std::vector<std::vector<gltest::Pixel>> drawn;
    Change(1, 0.5f);
    Change(8, 0.2f);
    for (const float type : {1.0f / 16.0f, 5.0f / 16.0f, 9.0f / 16.0f})
    {
        Change(3, type);
        drawn.push_back(Render(BuiltAs<MultiModeBiquadScreen>("Multimode")));
    }
    Change(4, 0.25f);
    Change(5, 0.7f);
    drawn.push_back(Render(BuiltAs<IFilterScreen>("Comb")));
    Change(7, 0.0f);
    drawn.push_back(Render(BuiltAs<IFilterScreen>("Surgeon")));
    for (std::size_t i = 0; i < drawn.size(); ++i)
    {
        ASSERT_FALSE(drawn[i].empty()) << i;
        for (std::size_t j = 0; j < i; ++j)
        {
            std::size_t differ = 0;
            for (std::size_t k = 0; k < std::min(drawn[i].size(), drawn[j].size()); ++k)
                differ +=
                    drawn[i][k].r != drawn[j][k].r || drawn[i][k].g != drawn[j][k].g || drawn[i][k].b != drawn[j][k].b
                        ? 1
                        : 0;
            EXPECT_GT(differ, 200u) << i << " against " << j;
        }
    }
}
TEST_F(FilterScreenGLTest, TheLoFiPostFilterCurveStandsAtNineTenthsInItsPassBand)
{
    ASSERT_EQ(BuildText(R"(<filterscreen_lofi title="LoFi" x="0" y="0" w="200" h="100" display-spectrum="0"
        display-vertical-lines="0" display-amplitude-labels="0" filter-curve-color="FF0000FF">
        <multiple_params param="Param20" title="audio-input"/><multiple_params param="Param21" title="audio-output"/>
        <multiple_params param="Param4" title="freq"/><multiple_params param="Param2" title="freq-cont"/>
        <multiple_params param="Param12" title="jitter"/><multiple_params param="Param6" title="pre-filter-on"/>
        <multiple_params param="Param15" title="pre-filter-freq"/><multiple_params param="Param13" title="post-filter-on"/>
        <multiple_params param="Param16" title="post-filter-freq"/></filterscreen_lofi>)"),
              "");
    auto& screen = BuiltAs<Quilvane::JuceQuilvaneLib::LoFiFilterScreen>("LoFi");
    screen.setSize(200, 100);
    screen.PrepareAnalysis(44100.0f);
    screen.Tick();
    Change(4, 1.0f);
    Change(16, 0.5f);
    Change(13, 1.0f);
    const std::vector<gltest::Pixel> pixels = Render(screen);
    ASSERT_EQ(pixels.size(), 200u * 100u);
    // Rows from the bottom: the pass band's outline at 0.9 of the height in the curve's blue, none above it.
    const auto blueRows = [&](int x) {
        std::vector<int> rows;
        for (int y = 0; y < 100; ++y)
        {
            const gltest::Pixel& p = pixels[static_cast<std::size_t>(y * 200 + x)];
            if (p.b > 200 && p.r < 60 && p.g < 60)
                rows.push_back(y);
        }
        return rows;
    };
    const std::vector<int> low = blueRows(20);
    ASSERT_FALSE(low.empty());
    EXPECT_NEAR(low.front(), 89, 2);
    EXPECT_NEAR(low.back(), 90, 2);
}
} // namespace filterscreenstest
